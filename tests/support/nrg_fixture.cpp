/*
 * Builds NRG images in memory. BuildDaoNrg first writes each track's stored sectors from index 00,
 * track 1's 150 pregap sectors included, and records where each track's index 00, index 01 and end
 * lie. For each session it then appends a CUEX chunk of cue points, a DAOX chunk of those spans
 * and a SINF chunk. MTYP and END! come last, and a footer gives the offset of the first chunk.
 * BuildEtn2Nrg writes a one-track image described by a single ETN2 entry.
 */
#include "tests/support/nrg_fixture.h"

#include <cstring>

#include "shared/records/endian.h"

namespace corv::testing {

namespace {

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Chunk header: the 4-byte id, then the length of the data alone as a big-endian 32-bit value.
void AppendChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
  uint8_t header[8];
  std::memcpy(header, id, 4);
  store_be32(header + 4, uint32_t(data.size()));
  out.insert(out.end(), header, header + 8);
  Append(out, data);
}

// The 12-byte footer holds a 64-bit offset so that readers can find the chain from the end of the
// file.
void AppendFooter(std::vector<uint8_t>& out, uint64_t first_chunk) {
  uint8_t footer[12];
  std::memcpy(footer, "NER5", 4);
  store_be64(footer + 4, first_chunk);
  out.insert(out.end(), footer, footer + 12);
}

uint8_t Bcd(uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// Eight bytes: CONTROL/ADR, BCD track, index, then either a big-endian LBA in bytes 4..7 or
// minutes, seconds and frames in bytes 5..7. Example: index 1 with as_time set becomes 0x11.
std::vector<uint8_t> CuePoint(uint8_t control_adr, uint8_t track_bcd, uint8_t index, int32_t lba, bool as_time) {
  std::vector<uint8_t> p(8, 0);
  p[0] = control_adr;
  p[1] = track_bcd;
  p[2] = index;
  if (as_time) {
    p[2] |= 0x10;
    const Msf t = LbaToMsf(lba);
    p[5] = t.m;
    p[6] = t.s;
    p[7] = t.f;
  } else {
    store_be32(p.data() + 4, uint32_t(lba));
  }
  return p;
}

// Audio tracks are always stored at 2352, whatever the option says.
uint32_t SectorSizeOf(const PlacedTrack& t, const NrgOptions& options) {
  return t.is_data() ? options.data_sector_size : 2352;
}

}  // namespace

// Mode 1 at 2448 (and any other size but 2048 and 2352) gives 0x0F; Mode 2 Form 1 at any size but
// 2048 gives 0x06.
uint8_t NrgSectorMode(TrackKind kind, uint32_t sector_size) {
  if (kind == TrackKind::kAudio) return 0x07;
  if (kind == TrackKind::kMode1) return sector_size == 2048 ? 0x00 : sector_size == 2352 ? 0x05 : 0x0F;
  return sector_size == 2048 ? 0x02 : 0x06;
}

NrgImage BuildDaoNrg(const FixtureDisc& disc, const NrgOptions& options) {
  NrgImage image;
  const std::vector<PlacedSession> sessions = disc.Place();
  struct Span {
    uint64_t index0, index1, end;
  };
  std::vector<Span> spans;
  for (const PlacedSession& s : sessions) {
    for (const PlacedTrack& t : s.tracks) {
      const uint32_t size = SectorSizeOf(t, options);
      // Example with MixedModeDisc at 2048: track 1's index0 offset is 0, index1 is 150 * 2048 =
      // 307200 and end is 348160.
      Span span{image.bytes.size(), 0, 0};
      for (int32_t lba = t.index0; lba < t.end(); ++lba) {
        if (lba == t.start) span.index1 = image.bytes.size();
        Append(image.bytes, StoredSector(t, lba, size));
      }
      span.end = image.bytes.size();
      spans.push_back(span);
      image.track_offsets.push_back(span.index1);
    }
  }

  // The chunk chain starts right after the sector data.
  image.first_chunk = image.bytes.size();
  std::size_t span_at = 0;
  for (const PlacedSession& s : sessions) {
    const bool as_time = options.times_in_cue_points;
    std::vector<uint8_t> cues;
    const PlacedTrack& first = s.tracks.front();
    const uint8_t first_ca = first.is_data() ? 0x41 : 0x01;
    // The leading point for track 0 is always given as an LBA, even when times_in_cue_points is
    // set.
    Append(cues, CuePoint(first_ca, 0x00, 0x00, first.index0, false));
    for (const PlacedTrack& t : s.tracks) {
      const uint8_t ca = t.is_data() ? 0x41 : 0x01;
      Append(cues, CuePoint(ca, Bcd(t.number), 0x00, t.index0, as_time));
      Append(cues, CuePoint(ca, Bcd(t.number), 0x01, t.start, as_time));
    }
    const uint8_t last_ca = s.tracks.back().is_data() ? 0x41 : 0x01;
    // Point 0xAA marks the lead-out, with the CONTROL/ADR of the session's last track.
    Append(cues, CuePoint(last_ca, 0xAA, 0x01, s.lead_out, as_time));
    AppendChunk(image.bytes, "CUEX", cues);

    // A 22-byte header holding the first and last track numbers in bytes 20 and 21; the total size
    // goes into bytes 0..3 only once all 42-byte entries are appended, 148 for three tracks.
    std::vector<uint8_t> dao(22, 0);
    dao[20] = uint8_t(first.number);
    dao[21] = uint8_t(s.tracks.back().number);
    for (const PlacedTrack& t : s.tracks) {
      // span_at keeps counting across sessions because spans were pushed in the same session and
      // track order.
      const Span& span = spans[span_at++];
      std::vector<uint8_t> e(42, 0);
      store_be16(e.data() + 12, uint16_t(SectorSizeOf(t, options)));
      e[14] = NrgSectorMode(t.track.kind, SectorSizeOf(t, options));
      store_be64(e.data() + 18, span.index0);
      store_be64(e.data() + 26, span.index1);
      store_be64(e.data() + 34, span.end);
      Append(dao, e);
    }
    store_be32(dao.data(), uint32_t(dao.size()));
    AppendChunk(image.bytes, "DAOX", dao);
    // The last byte of SINF holds the session's track count.
    AppendChunk(image.bytes, "SINF", {0, 0, 0, uint8_t(s.tracks.size())});
  }
  AppendChunk(image.bytes, "MTYP", {0, 0, 0, 1});
  AppendChunk(image.bytes, "END!", {});
  AppendFooter(image.bytes, image.first_chunk);
  return image;
}

// Example: 10 sectors give 20480 bytes of user data (LBA 0, 1, ... in turn), so the chunks start
// at 20480, and the ETN2 entry covers offset 0 to 20480.
NrgImage BuildEtn2Nrg(uint32_t sectors) {
  NrgImage image;
  for (uint32_t lba = 0; lba < sectors; ++lba) Append(image.bytes, UserData(int32_t(lba)));
  image.track_offsets.push_back(0);
  image.first_chunk = image.bytes.size();
  std::vector<uint8_t> entry(32, 0);
  store_be64(entry.data() + 0, 0);                         // offset
  store_be64(entry.data() + 8, uint64_t(sectors) * 2048);  // size
  store_be32(entry.data() + 16, 0);                        // mode: Mode 1 / 2048
  store_be32(entry.data() + 20, 0);                        // start LBA
  AppendChunk(image.bytes, "ETN2", entry);
  AppendChunk(image.bytes, "SINF", {0, 0, 0, 1});
  AppendChunk(image.bytes, "END!", {});
  AppendFooter(image.bytes, image.first_chunk);
  return image;
}

}  // namespace corv::testing
