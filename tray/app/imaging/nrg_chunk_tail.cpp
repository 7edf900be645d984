/*
 * Builds the NRG chunk tail from the disc layout's entries. build_nrg_chunk_tail groups the
 * entries by session number, keeping each session's track points and its first lead-out entry. It
 * then emits CUEX and DAOX for each usable session, followed by every SINF, then the fixed MTYP,
 * END! and NER5 chunks. All appends go through the put_ helpers, which write big-endian values to
 * the end of `out`, so the chunk order is simply the call order.
 */
#include "tray/app/imaging/nrg_chunk_tail.h"

#include <cstring>

#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"

namespace corv::app {
namespace {

constexpr uint8_t kPointLeadOut = 0xA2;
constexpr uint8_t kLeadOutTrack = 0xAA;
// [bytes] per cue point: control, track, index, a zero byte and a 32-bit address.
constexpr std::size_t kCuePoint = 8;
// [bytes] of the DAOX body before its entries: the repeated size, 16 zeros, and the first and last
// point.
constexpr std::size_t kDaoxHead = 22;
// [bytes] per DAOX entry: 12 zeros, the sector size, mode, 0, 0, 1, and three 64-bit offsets (18 +
// 24).
constexpr std::size_t kDaoxEntry = 42;
// Cue addresses are written relative to logical block 0; for example, a track with start_frames
// 150 and a pregap of 150 gets index 0 at -150 and index 1 at 0.
constexpr int32_t kLbaToFrames = 150;

struct Session {
  std::vector<ZELL_TRACK_STRUCTURE> tracks;
  // Points into the caller's `entries`, so it is valid only during build_nrg_chunk_tail.
  const ZELL_TRACK_STRUCTURE* lead_out = nullptr;
};

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  store_be32(b, v);
  out.insert(out.end(), b, b + 4);
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  store_be64(b, v);
  out.insert(out.end(), b, b + 8);
}
void put_id(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The control/ADR byte of a cue point: the entry's nibbles exchanged.
uint8_t cue_control(const ZELL_TRACK_STRUCTURE& e) { return uint8_t(e.adr_control << 4 | e.adr_control >> 4); }

void put_cue_point(std::vector<uint8_t>& out, uint8_t control, uint8_t track, uint8_t index, int32_t address) {
  out.push_back(control);
  out.push_back(track);
  out.push_back(index);
  out.push_back(0);
  put_u32(out, uint32_t(address));
}

void put_cuex(std::vector<uint8_t>& out, const Session& s) {
  const std::size_t g = s.tracks.size();
  put_id(out, "CUEX");
  // One leading point, an index 0 and an index 1 per track, and one lead-out point; with 2 tracks
  // that is 8 x 6 = 48 bytes.
  put_u32(out, uint32_t(kCuePoint * (2 * g + 2)));
  const ZELL_TRACK_STRUCTURE& first = s.tracks.front();
  // The leading point (track 0, index 0) sits at the start of the first track's pregap.
  put_cue_point(out, cue_control(first), 0, 0, first.start_frames - int32_t(first.pregap) - kLbaToFrames);
  for (const ZELL_TRACK_STRUCTURE& t : s.tracks) {
    // Track numbers go out in BCD; for example, track 10 becomes 0x10.
    const uint8_t number = cdsector::to_bcd(t.point);
    put_cue_point(out, cue_control(t), number, 0, t.start_frames - int32_t(t.pregap) - kLbaToFrames);
    put_cue_point(out, cue_control(t), number, 1, t.start_frames - kLbaToFrames);
  }
  put_cue_point(out, cue_control(*s.lead_out), kLeadOutTrack, 1, s.lead_out->start_frames - kLbaToFrames);
}

uint8_t sector_mode(const ZELL_TRACK_STRUCTURE& t, uint32_t bytes_per_sector) {
  // A 2048-byte image always uses mode 0; among raw images, audio uses 7, data mode 2 uses 3, and
  // other data uses 0.
  if (bytes_per_sector == 2048) return 0;
  if (!t.is_data()) return 7;
  return t.track_mode == 2 ? 3 : 0;
}

void put_daox(std::vector<uint8_t>& out, const Session& s, uint32_t bps) {
  const uint8_t first = s.tracks.front().point, last = s.tracks.back().point;
  // The entry count comes from the first and last point numbers, not from the tracks vector.
  const uint32_t m = uint32_t(last - first + 1);
  const uint32_t size = uint32_t(kDaoxEntry) * m + uint32_t(kDaoxHead);
  put_id(out, "DAOX");
  put_u32(out, size);
  put_u32(out, size);
  out.insert(out.end(), 16, 0);
  out.push_back(first);
  out.push_back(last);
  for (const ZELL_TRACK_STRUCTURE& t : s.tracks) {
    out.insert(out.end(), 12, 0);
    out.push_back(uint8_t(bps >> 8));
    out.push_back(uint8_t(bps));
    out.push_back(sector_mode(t, bps));
    out.push_back(0);
    out.push_back(0);
    out.push_back(1);
    // Offsets are absolute frames times the sector size; for example, start 150, pregap 150 and
    // 2352 bytes give 0 for index 0 and 352800 for index 1.
    const uint64_t start = uint64_t(uint32_t(t.start_frames));
    put_u64(out, (start - t.pregap) * bps);
    put_u64(out, start * bps);
    put_u64(out, (start + t.length) * bps);
  }
}

uint32_t sinf_value(const Session& s) {
  const uint8_t mode = s.tracks.front().track_mode;
  // The first track's mode when it is 1 or 2, else 15.
  return mode == 1 || mode == 2 ? mode : 15;
}

}  // namespace

std::vector<uint8_t> build_nrg_chunk_tail(const std::vector<ZELL_TRACK_STRUCTURE>& entries,
                                          uint32_t bytes_per_sector, uint64_t chunk_offset) {
  // Sessions counted up one by one from 1, as the layout numbers them.
  std::vector<Session> sessions;
  for (uint8_t number = 1;; ++number) {
    Session s;
    bool any = false;
    for (const ZELL_TRACK_STRUCTURE& e : entries) {
      if (e.session != number) continue;
      any = true;
      if (e.is_track_point()) s.tracks.push_back(e);
      if (e.point == kPointLeadOut && s.lead_out == nullptr) s.lead_out = &e;
    }
    // Counting stops at the first session number without entries; the 0xFF check keeps the 8-bit
    // counter from wrapping to 0 and looping forever.
    if (!any || number == 0xFF) break;
    // A session lacking tracks or a lead-out is skipped, but later sessions are still looked for.
    if (!s.tracks.empty() && s.lead_out != nullptr) sessions.push_back(std::move(s));
  }
  std::vector<uint8_t> out;
  for (const Session& s : sessions) {
    put_cuex(out, s);
    put_daox(out, s, bytes_per_sector);
  }
  for (const Session& s : sessions) {
    put_id(out, "SINF");
    put_u32(out, 4);
    put_u32(out, sinf_value(s));
  }
  put_id(out, "MTYP");
  put_u32(out, 4);
  put_u32(out, 1);
  put_id(out, "END!");
  put_u32(out, 0);
  put_id(out, "NER5");
  // The offset where the chunk tail begins, that is, where the image data ends.
  put_u64(out, chunk_offset);
  return out;
}

}  // namespace corv::app
