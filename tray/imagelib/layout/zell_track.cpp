#include "tray/imagelib/layout/zell_track.h"

#include <cstring>

#include "shared/records/endian.h"

namespace corv {

using namespace zell_track;

void ZELL_TRACK_STRUCTURE::set_address_frames(uint32_t frames) {
  const uint32_t minutes = frames / 4500;
  pmin_high = uint8_t(minutes / 256);
  pmin = uint8_t(minutes % 256);
  psec = uint8_t((frames % 4500) / 75);
  pframe = uint8_t(frames % 75);
}

ZELL_TRACK_STRUCTURE decode_zell_track(const uint8_t* b) {
  ZELL_TRACK_STRUCTURE t;
  t.session = b[kSession.offset];
  t.adr_control = b[kAdrControl.offset];
  t.tno = b[kTno.offset];
  t.point = b[kPoint.offset];
  t.min = b[kMin.offset];
  t.sec = b[kSec.offset];
  t.frame = b[kFrame.offset];
  t.pmin_high = b[kPminHigh.offset];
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
  t.pregap = load_le32(b + kPregap.offset);
  return t;
}

void encode_zell_track(const ZELL_TRACK_STRUCTURE& t, uint8_t* b) {
  b[kSession.offset] = t.session;
  b[kAdrControl.offset] = t.adr_control;
  b[kTno.offset] = t.tno;
  b[kPoint.offset] = t.point;
  b[kMin.offset] = t.min;
  b[kSec.offset] = t.sec;
  b[kFrame.offset] = t.frame;
  b[kPminHigh.offset] = t.pmin_high;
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
  store_le32(b + kPregap.offset, t.pregap);
  std::memset(b + kReserved.offset, 0, kReserved.width);
}

}  // namespace corv
