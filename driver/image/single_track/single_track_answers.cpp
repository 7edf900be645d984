// READ TOC, READ DISC INFORMATION, READ TRACK INFORMATION and READ CAPACITY
// for the single-track model: one session, track 1 (data, ADR 1, CONTROL 4)
// at LBA 0 = absolute frame 150, lead-out at LBA n = frame n + 150.
#include <cstring>

#include "driver/image/mmc/answer_bytes.h"
#include "driver/image/single_track/single_track_source.h"
#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"

namespace ondrel {

namespace {

constexpr uint8_t kAdrControlData = 0x14;  // ADR 1, CONTROL 4 (data track)

// One 8-byte READ TOC track descriptor.
void put_toc_descriptor(uint8_t* out, uint8_t track, bool msf, uint32_t lba) {
  out[0] = 0;
  out[1] = kAdrControlData;
  out[2] = track;
  out[3] = 0;
  if (msf) {
    mmc::store_msf(out + 4, lba + corv::cdsector::kLbaToFrames);
  } else {
    corv::store_be32(out + 4, lba);
  }
}

}  // namespace

uint32_t SingleTrackSource::read_toc(bool msf, uint8_t start, uint8_t format, uint8_t* buffer, uint32_t length,
                                     uint32_t* out_length) {
  *out_length = 0;
  if (!is_open()) return 1;
  const uint32_t n = sector_count_;
  uint8_t answer[48] = {};
  uint32_t size = 0;
  switch (format) {
    case mmc::kTocFormatToc: {
      answer[2] = 1;  // first track
      answer[3] = 1;  // last track
      size = 4;
      if (start <= 1) {
        put_toc_descriptor(answer + size, 1, msf, 0);
        size += 8;
      }
      if (start <= mmc::kLeadOutTrack) {
        put_toc_descriptor(answer + size, mmc::kLeadOutTrack, msf, n);
        size += 8;
      }
      corv::store_be16(answer, uint16_t(size - 2));
      break;
    }
    case mmc::kTocFormatSessionInfo:
      corv::store_be16(answer, 10);
      answer[2] = 1;  // first session
      answer[3] = 1;  // last session
      put_toc_descriptor(answer + 4, 1, msf, 0);
      size = 12;
      break;
    case mmc::kTocFormatFullToc: {
      if (large_image_) return 3;
      corv::store_be16(answer, 46);
      answer[2] = 1;
      answer[3] = 1;
      // session, ADR/CONTROL, TNO, POINT, MIN, SEC, FRAME, ZERO, PMIN, PSEC, PFRAME
      static constexpr uint8_t kEntries[4][11] = {
          {1, kAdrControlData, 0, 0xA0, 0, 0, 0, 0, 1, 0, 0},  // first track 1, disc type 0
          {1, kAdrControlData, 0, 0xA1, 0, 0, 0, 0, 1, 0, 0},  // last track 1
          {1, kAdrControlData, 0, 0xA2, 0, 0, 0, 0, 0, 0, 0},  // lead-out, address below
          {1, kAdrControlData, 0, 0x01, 0, 0, 0, 0, 0, 2, 0},  // track 1 at 00:02:00
      };
      std::memcpy(answer + 4, kEntries, sizeof kEntries);
      uint8_t lead_out[4];
      mmc::store_msf(lead_out, n + corv::cdsector::kLbaToFrames);
      std::memcpy(answer + 4 + 2 * 11 + 8, lead_out + 1, 3);
      size = 48;
      break;
    }
    case mmc::kTocFormatCdText:
      answer[1] = 2;
      answer[2] = 1;
      answer[3] = 1;
      size = 4;
      break;
    default:
      return 3;
  }
  mmc::copy_answer(answer, size, buffer, length, out_length);
  return 0;
}

uint32_t SingleTrackSource::read_capacity(uint8_t* buffer, uint32_t length) {
  if (length < 8 || !is_open()) return 1;
  corv::store_be32(buffer, sector_count_ - 1);  // last LBA
  corv::store_be32(buffer + 4, kSectorSize);
  return 0;
}

uint32_t SingleTrackSource::read_disc_info(uint8_t* buffer, uint32_t length, uint32_t* out_length) {
  *out_length = 0;
  if (length < mmc::kInfoAnswerSize || !is_open()) return 1;
  std::memset(buffer, 0, mmc::kInfoAnswerSize);
  corv::store_be16(buffer, 32);
  buffer[2] = 0x0E;  // not erasable, last session complete, disc complete
  buffer[3] = 1;     // first track on disc
  buffer[4] = 1;     // sessions
  buffer[5] = 1;     // first track of the last session
  buffer[6] = 1;     // last track of the last session
  buffer[7] = 0x20;  // unrestricted use; no disc ID, no bar code
  buffer[8] = large_image_ ? 0xFF : 0x00;
  const uint32_t no_address = large_image_ ? 0 : 0xFFFFFFFFu;
  corv::store_be32(buffer + 16, no_address);  // last session lead-in start
  corv::store_be32(buffer + 20, no_address);  // last possible lead-out start
  *out_length = mmc::kInfoAnswerSize;
  return 0;
}

uint32_t SingleTrackSource::read_track_info(uint8_t address_type, uint32_t address, uint8_t* buffer,
                                            uint32_t length, uint32_t* out_length) {
  *out_length = 0;
  if (length < mmc::kInfoAnswerSize || !is_open()) return 1;
  switch (address_type) {
    case 0:  // LBA
      if (address >= sector_count_) return 1;
      break;
    case 1:  // track number
    case 2:  // session number
      if (address != 1) return 1;
      break;
    default:
      return 1;
  }
  std::memset(buffer, 0, mmc::kInfoAnswerSize);
  corv::store_be16(buffer, 32);
  buffer[2] = 1;     // track
  buffer[3] = 1;     // session
  buffer[5] = 0x04;  // track mode: data
  buffer[6] = 0x01;  // data mode 1
  corv::store_be32(buffer + 24, sector_count_);  // track size
  *out_length = mmc::kInfoAnswerSize;
  return 0;
}

}  // namespace ondrel
