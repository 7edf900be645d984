#pragma once
// The 64 bytes that the driver's track entry (ZVX_TRACK_STRUCTURE) and the
// image library's (ZELL_TRACK_STRUCTURE) share, byte 7 aside (zero in the
// one, the high byte of the minutes in the other): one codec for both, over
// any record with these field names. Each entry's own codec adds byte 7 and
// whatever follows the prefix.
#include <cstdint>
#include <cstring>

#include "shared/records/endian.h"
#include "shared/records/zvx_track.h"

namespace corv::track_entry_prefix {

// REQUIRES: `b` holds at least zvx_track::kSize bytes.
template <class Track>
void decode(const uint8_t* b, Track& t) {
  using namespace zvx_track;
  t.session = b[kSession.offset];
  t.adr_control = b[kAdrControl.offset];
  t.tno = b[kTno.offset];
  t.point = b[kPoint.offset];
  t.min = b[kMin.offset];
  t.sec = b[kSec.offset];
  t.frame = b[kFrame.offset];
  t.pmin = b[kPmin.offset];
  t.psec = b[kPsec.offset];
  t.pframe = b[kPframe.offset];
  t.track_mode = b[kTrackMode.offset];
  t.length = load_le32(b + kLength.offset);
  t.file_offset = load_le64(b + kFileOffset.offset);
  t.stride = load_le32(b + kStride.offset);
  t.main_sector_size = load_le32(b + kMainSectorSize.offset);
  t.sync_stored = load_le32s(b + kSyncStored.offset);
  t.header_stored = load_le32s(b + kHeaderStored.offset);
  t.subheader_stored = load_le32s(b + kSubheaderStored.offset);
  t.user_data_stored = load_le32s(b + kUserDataStored.offset);
  t.edc_ecc_stored = load_le32s(b + kEdcEccStored.offset);
  std::memcpy(t.header_template.data(), b + kHeaderTemplate.offset, kHeaderTemplate.width);
  std::memcpy(t.subheader_template.data(), b + kSubheaderTemplate.offset, kSubheaderTemplate.width);
  t.start_frames = load_le32s(b + kStartFrames.offset);
}

// REQUIRES: `b` has room for zvx_track::kSize bytes. Byte 7 is left alone.
template <class Track>
void encode(const Track& t, uint8_t* b) {
  using namespace zvx_track;
  b[kSession.offset] = t.session;
  b[kAdrControl.offset] = t.adr_control;
  b[kTno.offset] = t.tno;
  b[kPoint.offset] = t.point;
  b[kMin.offset] = t.min;
  b[kSec.offset] = t.sec;
  b[kFrame.offset] = t.frame;
  b[kPmin.offset] = t.pmin;
  b[kPsec.offset] = t.psec;
  b[kPframe.offset] = t.pframe;
  b[kTrackMode.offset] = t.track_mode;
  store_le32(b + kLength.offset, t.length);
  store_le64(b + kFileOffset.offset, t.file_offset);
  store_le32(b + kStride.offset, t.stride);
  store_le32(b + kMainSectorSize.offset, t.main_sector_size);
  store_le32(b + kSyncStored.offset, uint32_t(t.sync_stored));
  store_le32(b + kHeaderStored.offset, uint32_t(t.header_stored));
  store_le32(b + kSubheaderStored.offset, uint32_t(t.subheader_stored));
  store_le32(b + kUserDataStored.offset, uint32_t(t.user_data_stored));
  store_le32(b + kEdcEccStored.offset, uint32_t(t.edc_ecc_stored));
  std::memcpy(b + kHeaderTemplate.offset, t.header_template.data(), kHeaderTemplate.width);
  std::memcpy(b + kSubheaderTemplate.offset, t.subheader_template.data(), kSubheaderTemplate.width);
  store_le32(b + kStartFrames.offset, uint32_t(t.start_frames));
}

}  // namespace corv::track_entry_prefix
