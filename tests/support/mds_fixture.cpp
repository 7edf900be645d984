/*
 * Builds an MDS descriptor and its MDF data file in memory from a FixtureDisc. The MDF is written
 * first, as each track's stored sectors in LBA order, with the byte offset of each index 01
 * recorded. Entry blocks are then gathered per session: optional A0/A1/A2 lead-in entries,
 * optional B0/C0 in session 1, then one per track. From their counts the section offsets are fixed
 * and the zero-filled descriptor is filled in. Offsets of single fields are returned so tests can
 * damage them.
 */
#include "tests/support/mds_fixture.h"

#include <cstring>

#include "shared/records/endian.h"

namespace corv::testing {

namespace {

// Section sizes; the layout of the whole MDS follows from these and the counts of sessions,
// entries and tracks.
constexpr uint32_t kHeaderSize = 88;
constexpr uint32_t kSessionSize = 24;
constexpr uint32_t kEntrySize = 80;
constexpr uint32_t kExtraSize = 8;
constexpr uint32_t kNameBlockSize = 16;

// q is copied to bytes 2..11 of an entry block. A non-null track marks a track entry; it points
// into BuildMds's local `sessions` and is only used inside that call.
struct Block {
  uint8_t q[10] = {};  // ADR/CONTROL, TNO, POINT, MIN, SEC, FRAME, ZERO, PMIN, PSEC, PFRAME
  const PlacedTrack* track = nullptr;
};

// TNO and the MIN, SEC, FRAME and ZERO bytes stay zero.
Block LeadIn(uint8_t adr_control, uint8_t point, uint8_t pmin, uint8_t psec, uint8_t pframe) {
  Block b;
  b.q[0] = adr_control;
  b.q[2] = point;
  b.q[7] = pmin;
  b.q[8] = psec;
  b.q[9] = pframe;
  return b;
}

}  // namespace

MdsImage BuildMds(const FixtureDisc& disc, const MdsOptions& options) {
  MdsImage image;
  const std::vector<PlacedSession> sessions = disc.Place();

  // The MDF: every track's pregap (track 1's lies before LBA 0) and sectors.
  for (const PlacedSession& s : sessions) {
    for (const PlacedTrack& t : s.tracks) {
      const uint32_t size = t.is_data() ? options.data_sector_size : 2352;
      // Track 1 starts at index 01 because its pregap lies before LBA 0; the other tracks store
      // their pregap. Example with MixedModeDisc at 2048: track 2's offset is 20 * 2048 + 2 * 2352
      // = 45664.
      for (int32_t lba = t.number == 1 ? t.start : t.index0; lba < t.end(); ++lba) {
        if (lba == t.start) image.track_offsets.push_back(image.mdf.size());
        const std::vector<uint8_t> sector = StoredSector(t, lba, size);
        image.mdf.insert(image.mdf.end(), sector.begin(), sector.end());
      }
    }
  }

  std::vector<std::vector<Block>> blocks(sessions.size());
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    const PlacedSession& session = sessions[s];
    // CONTROL/ADR 0x14 for data and 0x10 for audio. A0 takes the first track's value; A1 and A2
    // take the last track's.
    const uint8_t first_ca = session.tracks.front().is_data() ? 0x14 : 0x10;
    const uint8_t last_ca = session.tracks.back().is_data() ? 0x14 : 0x10;
    if (options.lead_in_entries) {
      const Msf lead_out = LbaToMsf(session.lead_out);
      blocks[s].push_back(LeadIn(first_ca, 0xA0, uint8_t(session.tracks.front().number), 0, 0));
      blocks[s].push_back(LeadIn(last_ca, 0xA1, uint8_t(session.tracks.back().number), 0, 0));
      blocks[s].push_back(LeadIn(last_ca, 0xA2, lead_out.m, lead_out.s, lead_out.f));
    }
    // B0 and C0 entries are written only into session 1.
    if (s == 0 && options.adr5_entries) {
      Block b0, c0;
      std::memcpy(b0.q, kB0Entry, 10);
      std::memcpy(c0.q, kC0Entry, 10);
      blocks[s].push_back(b0);
      blocks[s].push_back(c0);
    }
    for (const PlacedTrack& t : session.tracks) {
      Block b;
      b.q[0] = t.is_data() ? 0x14 : 0x10;
      b.q[2] = uint8_t(t.number);
      // Without lead-in entries the times count from LBA 0.
      const Msf at = LbaToMsf(options.lead_in_entries ? t.start : t.start - 150);
      b.q[7] = at.m;
      b.q[8] = at.s;
      b.q[9] = at.f;
      b.track = &t;
      blocks[s].push_back(b);
    }
  }

  // track_count ends as one per track over all sessions, because only track blocks carry a track
  // pointer.
  std::size_t block_count = 0, track_count = 0;
  for (const auto& list : blocks) {
    block_count += list.size();
    for (const Block& b : list) track_count += b.track != nullptr;
  }
  // Example, MixedModeDisc with lead-in entries: sessions at 88, entries at 112, extras at 592 (6
  // blocks), name block at 616 (3 tracks), name at 632, file size 638 with "*.mdf".
  const uint32_t sessions_at = kHeaderSize;
  const uint32_t entries_at = sessions_at + kSessionSize * uint32_t(sessions.size());
  const uint32_t extras_at = entries_at + kEntrySize * uint32_t(block_count);
  const uint32_t name_block_at = extras_at + kExtraSize * uint32_t(track_count);
  const uint32_t name_at = name_block_at + kNameBlockSize;
  std::vector<uint8_t>& mds = image.mds;
  // The extra byte stays zero and ends the name.
  mds.assign(name_at + options.data_file_name.size() + 1, 0);

  std::memcpy(mds.data(), "MEDIA DESCRIPTOR", 16);
  mds[16] = 1;  // version 1.3
  mds[17] = 3;
  store_le16(mds.data() + 20, uint16_t(sessions.size()));
  store_le32(mds.data() + 80, sessions_at);
  image.sessions_offset = sessions_at;
  image.entries_offset = entries_at;

  uint32_t entry_at = entries_at, extra_at = extras_at, track_index = 0;
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    uint8_t* sb = mds.data() + sessions_at + kSessionSize * s;
    const PlacedSession& session = sessions[s];
    // Session 1's start is the first track's index 00 (-150), stored as a 32-bit two's-complement
    // value.
    store_le32(sb + 0, uint32_t(session.tracks.front().index0));
    store_le32(sb + 4, uint32_t(session.lead_out));
    store_le16(sb + 8, uint16_t(session.number));
    // Byte 10 counts all entries of the session and byte 11 those that are not tracks; session 1
    // with lead-in and ADR-5 entries gives 3 + 2 = 5 in byte 11.
    sb[10] = uint8_t(blocks[s].size());
    sb[11] = uint8_t(blocks[s].size() - session.tracks.size());
    store_le16(sb + 12, uint16_t(session.tracks.front().number));
    store_le16(sb + 14, uint16_t(session.tracks.back().number));
    // Points the session at its own first entry block, since entry_at carries on from the session
    // before.
    store_le32(sb + 20, entry_at);
    for (const Block& b : blocks[s]) {
      uint8_t* eb = mds.data() + entry_at;
      std::memcpy(eb + 2, b.q, 10);
      if (b.track != nullptr) {
        const PlacedTrack& t = *b.track;
        eb[0] = t.is_data() ? (t.track.kind == TrackKind::kMode1 ? 0xAA : 0xAC) : 0xA9;  // mode (not read)
        store_le16(eb + 16, uint16_t(t.is_data() ? options.data_sector_size : 2352));
        store_le32(eb + 36, uint32_t(t.start));
        // track_index walks track_offsets in the same order the MDF was written.
        store_le64(eb + 40, image.track_offsets[track_index]);
        store_le32(eb + 48, 1);  // number of file names
        store_le32(eb + 52, name_block_at);
        // With lead-in entries the extra block holds the pregap (150 for track 1) and the length.
        // Without them the length sits in the offset field, and the reserved extra blocks stay
        // zero.
        if (options.lead_in_entries) {
          store_le32(eb + 12, extra_at);
          store_le32(mds.data() + extra_at, t.number == 1 ? 150 : t.track.pregap);
          store_le32(mds.data() + extra_at + 4, t.track.sectors);
        } else {
          store_le32(eb + 12, t.track.sectors);
        }
        image.track_block_offsets.push_back(entry_at);
        extra_at += kExtraSize;
        ++track_index;
      }
      entry_at += kEntrySize;
    }
  }
  // Every track entry points at this one name block, whose first word gives the name's offset.
  store_le32(mds.data() + name_block_at, name_at);
  std::memcpy(mds.data() + name_at, options.data_file_name.data(), options.data_file_name.size());
  return image;
}

}  // namespace corv::testing
