// READ TOC, READ DISC INFORMATION, READ TRACK INFORMATION and READ CAPACITY
// for the track-table model: the entries of the adopted table in table order,
// the lead-out and track-1 start derived at adoption.
#include <cstring>
#include <new>
#include <vector>

#include "driver/image/mmc/answer_bytes.h"
#include "driver/image/track_table/track_table_source.h"
#include "shared/records/endian.h"

namespace ondrel {

namespace zt = corv::zvx_track;

namespace {

constexpr uint8_t kAdrControlData = 0x14;
constexpr std::size_t kTocHeader = 4;
constexpr std::size_t kTocDescriptor = 8;
constexpr std::size_t kFullTocEntry = 11;

// Address of absolute frame address `frames` in MSF form or as an LBA.
void put_address(uint8_t* out, bool msf, int64_t frames, uint32_t track1_frames) {
  if (msf) {
    mmc::store_msf(out, uint32_t(frames));
  } else {
    corv::store_be32(out, uint32_t(frames - int64_t(track1_frames)));
  }
}

void put_descriptor(uint8_t* out, uint8_t adr_control, uint8_t track, bool msf, int64_t frames,
                    uint32_t track1_frames) {
  out[0] = 0;
  out[1] = adr_control;
  out[2] = track;
  out[3] = 0;
  put_address(out + 4, msf, frames, track1_frames);
}

// Format 0: one descriptor per track entry from the starting track on, then
// the lead-out.
std::vector<uint8_t> toc_answer(const AdoptedTrackTable& t, bool msf, uint8_t start) {
  std::vector<uint8_t> a(kTocHeader);
  uint8_t first = 0, last = 0;
  uint8_t lead_out_adr_control = kAdrControlData;
  for (const auto& e : t.entries) {
    if (!e.is_track_point()) continue;
    if (e.point < start) {
      lead_out_adr_control = e.adr_control;  // the last skipped track's
      continue;
    }
    if (first == 0) first = e.point;
    last = e.point;
    const std::size_t at = a.size();
    a.resize(at + kTocDescriptor);
    put_descriptor(a.data() + at, e.adr_control, e.point, msf, e.start_frames, t.track1_frames);
  }
  if (start <= mmc::kLeadOutTrack) {
    const std::size_t at = a.size();
    a.resize(at + kTocDescriptor);
    put_descriptor(a.data() + at, lead_out_adr_control, mmc::kLeadOutTrack, msf, t.lead_out_frames,
                   t.track1_frames);
  }
  corv::store_be16(a.data(), uint16_t(a.size() - 2));
  a[2] = first;
  a[3] = last;
  return a;
}

// Format 1: the first track of the last session.
std::vector<uint8_t> session_info_answer(const AdoptedTrackTable& t, bool msf) {
  std::vector<uint8_t> a(kTocHeader + kTocDescriptor, 0);
  corv::store_be16(a.data(), 10);
  a[2] = 1;
  a[3] = uint8_t(t.session_count);
  for (const auto& e : t.entries) {
    if (e.is_track_point() && e.session == t.session_count) {
      put_descriptor(a.data() + kTocHeader, e.adr_control, e.point, msf, e.start_frames, t.track1_frames);
      break;
    }
  }
  return a;
}

// Format 2: every entry from the requested session on, as the Q entry it carries.
std::vector<uint8_t> full_toc_answer(const AdoptedTrackTable& t, uint8_t session) {
  std::vector<uint8_t> a(kTocHeader);
  uint8_t first = 0, last = 0;
  bool any = false;
  for (std::size_t i = 0; i < t.entries.size(); ++i) {
    const auto& e = t.entries[i];
    if (e.session < session) continue;
    if (!any) first = e.session;
    any = true;
    last = e.session;
    // Session byte and bytes 1..10 of the entry as adopted.
    const uint8_t* raw = t.bytes.data() + corv::load_le32(t.bytes.data() + corv::track_table::kEntriesOffset.offset) +
                         zt::kSize * i;
    a.insert(a.end(), raw, raw + kFullTocEntry);
  }
  corv::store_be16(a.data(), uint16_t(a.size() - 2));
  a[2] = first;
  a[3] = last;
  return a;
}

// Fills the 34-byte track information answer from entry `e`.
void put_track_info(const AdoptedTrackTable& t, const corv::ZVX_TRACK_STRUCTURE& e, uint8_t* out) {
  std::memset(out, 0, mmc::kInfoAnswerSize);
  corv::store_be16(out, 32);
  out[2] = e.point;
  out[3] = e.session;
  out[5] = e.control();
  out[6] = uint8_t(e.track_mode & 0x0F);
  corv::store_be32(out + 8, uint32_t(t.lba_of(e)));
  corv::store_be32(out + 24, e.length);
}

}  // namespace

uint32_t TrackTableSource::read_toc(bool msf, uint8_t start, uint8_t format, uint8_t* buffer, uint32_t length,
                                    uint32_t* out_length) {
  *out_length = 0;
  if (!is_open()) return 1;
  const AdoptedTrackTable& t = *table_;
  std::vector<uint8_t> answer;
  try {
    switch (format) {
      case mmc::kTocFormatToc: answer = toc_answer(t, msf, start); break;
      case mmc::kTocFormatSessionInfo: answer = session_info_answer(t, msf); break;
      case mmc::kTocFormatFullToc: answer = full_toc_answer(t, start); break;
      case mmc::kTocFormatCdText: answer = {0x00, 0x02, 0x01, 0x01}; break;
      default: return 3;
    }
  } catch (const std::bad_alloc&) {
    return 2;  // no memory for the answer
  }
  mmc::copy_answer(answer.data(), uint32_t(answer.size()), buffer, length, out_length);
  return 0;
}

uint32_t TrackTableSource::read_capacity(uint8_t* buffer, uint32_t length) {
  if (length < 8 || !is_open()) return 1;
  corv::store_be32(buffer, uint32_t(table_->lead_out_lba() - 1));  // last LBA
  corv::store_be32(buffer + 4, 2048);
  return 0;
}

uint32_t TrackTableSource::read_disc_info(uint8_t* buffer, uint32_t length, uint32_t* out_length) {
  *out_length = 0;
  if (length < mmc::kInfoAnswerSize || !is_open()) return 1;
  const AdoptedTrackTable& t = *table_;
  uint8_t first_in_last = 0, last_in_last = 0;
  for (const auto& e : t.entries) {
    if (!e.is_track_point() || e.session != t.session_count) continue;
    if (first_in_last == 0) first_in_last = e.point;
    last_in_last = e.point;
  }
  std::memset(buffer, 0, mmc::kInfoAnswerSize);
  corv::store_be16(buffer, 32);
  buffer[2] = 0x0E;  // not erasable, last session complete, disc complete
  buffer[3] = 1;     // first track on disc
  buffer[4] = uint8_t(t.session_count);
  buffer[5] = first_in_last;
  buffer[6] = last_in_last;
  buffer[7] = 0x20;  // unrestricted use; no disc ID, no bar code
  buffer[8] = large_image_ ? 0xFF : 0x00;
  const uint32_t no_address = large_image_ ? 0 : 0xFFFFFFFFu;
  corv::store_be32(buffer + 16, no_address);
  corv::store_be32(buffer + 20, no_address);
  *out_length = mmc::kInfoAnswerSize;
  return 0;
}

uint32_t TrackTableSource::read_track_info(uint8_t address_type, uint32_t address, uint8_t* buffer,
                                           uint32_t length, uint32_t* out_length) {
  *out_length = 0;
  if (length < mmc::kInfoAnswerSize || !is_open()) return 1;
  const AdoptedTrackTable& t = *table_;
  int found = -1;
  switch (address_type) {
    case 0: found = t.find_track_info_by_lba(address); break;
    case 1: found = t.find_track_info_by_number(address); break;
    case 2: found = t.find_track_info_by_session(address); break;
    default: return 1;
  }
  if (found < 0) return 1;
  put_track_info(t, t.entries[std::size_t(found)], buffer);
  *out_length = mmc::kInfoAnswerSize;
  return 0;
}

}  // namespace ondrel
