/*
 * Builds complete 2352-byte raw sectors in caller-owned buffers. Sync, header, any subheader and
 * the user data are written first; a finish step then adds the EDC and, for Mode 1 and Mode 2 Form
 * 1, the P/Q parity through write_ecc. The EDC must be stored before the parity is computed,
 * because the parity covers bytes 12..2075 and both EDC positions lie inside that range.
 */
#include "shared/cdsector/raw_sector.h"

#include <cstring>

#include "shared/records/endian.h"

namespace corv::cdsector {

void write_sync(uint8_t* out) {
  out[0] = 0x00;
  std::memset(out + 1, 0xFF, 10);
  out[11] = 0x00;
}

void write_header_frames(uint8_t* out, uint32_t frames, uint8_t mode) {
  // There are 4500 frames per minute and 75 per second; for example, frames 150 gives MIN 0, SEC
  // 2, FRAME 0.
  out[0] = to_bcd(frames / 4500);
  out[1] = to_bcd((frames % 4500) / 75);
  out[2] = to_bcd(frames % 75);
  out[3] = mode;
}

void write_header(uint8_t* out, int32_t lba, uint8_t mode) {
  // Widening to 64 bits keeps lba + 150 from overflowing near INT32_MAX; for example, lba -1 gives
  // frame 149, which is 00:01:74.
  write_header_frames(out, uint32_t(int64_t(lba) + kLbaToFrames), mode);
}

void finish_mode1(uint8_t* sector) {
  // The Mode 1 EDC covers the sync and the header as well, from byte 0 on.
  store_le32(sector + kMode1EdcOffset, compute_edc(sector, kMode1EdcOffset));
  // These zero bytes are covered by the parity, so they must be cleared before write_ecc.
  std::memset(sector + kMode1EdcOffset + kEdcSize, 0, 8);
  write_ecc(sector);
}

void finish_mode2_form1(uint8_t* sector) {
  // The Form 1 EDC starts at the subheader and leaves out the sync and the header.
  store_le32(sector + kForm1EdcOffset, compute_edc(sector + kSubheaderOffset, kForm1EdcOffset - kSubheaderOffset));
  // The parity of Mode 2 sectors does not cover the address: it is computed
  // as if the header were zero, so a sector can move without new parity.
  uint8_t header[kHeaderSize];
  std::memcpy(header, sector + kHeaderOffset, kHeaderSize);
  std::memset(sector + kHeaderOffset, 0, kHeaderSize);
  write_ecc(sector);
  // The real header is put back only after the parity has been computed over zeros.
  std::memcpy(sector + kHeaderOffset, header, kHeaderSize);
}

void finish_mode2_form2(uint8_t* sector) {
  store_le32(sector + kForm2EdcOffset, compute_edc(sector + kSubheaderOffset, kForm2EdcOffset - kSubheaderOffset));
}

void encode_mode1(uint8_t* out, int32_t lba, const uint8_t* user) {
  write_sync(out);
  write_header(out + kHeaderOffset, lba, 1);
  std::memcpy(out + kMode1UserOffset, user, kUserDataSize);
  finish_mode1(out);
}

void encode_mode2_form1(uint8_t* out, int32_t lba, const uint8_t* subheader, const uint8_t* user) {
  write_sync(out);
  write_header(out + kHeaderOffset, lba, 2);
  // A null subheader selects the default subheader for the form.
  std::memcpy(out + kSubheaderOffset, subheader != nullptr ? subheader : kDefaultForm1Subheader, kSubheaderSize);
  std::memcpy(out + kMode2UserOffset, user, kUserDataSize);
  finish_mode2_form1(out);
}

void encode_mode2_form2(uint8_t* out, int32_t lba, const uint8_t* subheader, const uint8_t* user) {
  write_sync(out);
  write_header(out + kHeaderOffset, lba, 2);
  std::memcpy(out + kSubheaderOffset, subheader != nullptr ? subheader : kDefaultForm2Subheader, kSubheaderSize);
  std::memcpy(out + kMode2UserOffset, user, kForm2UserDataSize);
  finish_mode2_form2(out);
}

}  // namespace corv::cdsector
