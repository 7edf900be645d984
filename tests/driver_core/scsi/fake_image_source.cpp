/*
 * Implements the fake disc: reads fill buffers from the pattern, read_capacity reports the last
 * LBA and 2048-byte blocks, and the three disc information operations share one answer routine
 * copying info_answer. Each operation first records its arguments and then applies the failure
 * controls the test set. The size and the large-image flag are fixed at construction from the
 * sector count, while sectors itself may still be changed.
 */
#include "tests/driver_core/scsi/fake_image_source.h"

#include <algorithm>
#include <cstring>

#include "shared/records/endian.h"

namespace ondrel::scsi_test {

FakeImageSource::FakeImageSource(uint32_t sector_count) : ImageSource(ImageKind::kSingleTrack), sectors(sector_count) {
  // Same threshold as the drive's CD/DVD switch: 360000 sectors and more count as large.
  large_image_ = sector_count > 359999;
  // Widened to 64 bits so the byte size cannot wrap for sector counts at or above 2^21.
  size_ = int64_t(sector_count) * 2048;
}

FakeImageSource::~FakeImageSource() {
  // Lets a test see when the drive releases and deletes the source.
  if (destroyed != nullptr) destroyed->store(true);
}

uint32_t FakeImageSource::read_sectors(uint32_t expected_type, uint8_t flags, uint32_t lba, uint32_t count,
                                       uint8_t* buffer, uint32_t buffer_length, uint32_t* sectors_done,
                                       uint32_t* bytes) {
  // The call is recorded before any check, so failing reads appear in sector_calls too.
  sector_calls.push_back({expected_type, lba, count, buffer_length, flags});
  *sectors_done = 0;
  *bytes = 0;
  // The hook runs before the result and range checks, with both outputs already zero.
  if (during_read) during_read();
  if (read_result != 0) return read_result;
  // The sum is taken in 64 bits so a large lba cannot wrap; lba 999 with count 2 on 1000 sectors
  // fails with kRange.
  if (uint64_t(lba) + count > sectors) return read_code::kRange;
  // Only whole sectors that fit the buffer are filled: count 4 with a 5000-byte buffer fills 2
  // sectors, 4096 bytes, and still returns 0.
  const uint32_t fit = std::min<uint64_t>(count, buffer_length / 2048);
  for (uint32_t s = 0; s < fit; ++s)
    for (uint32_t k = 0; k < 2048; ++k) buffer[s * 2048 + k] = pattern_byte(lba + s, k);
  *sectors_done = fit;
  *bytes = fit * 2048;
  return 0;
}

uint32_t FakeImageSource::answer(uint8_t* buffer, uint32_t length, uint32_t* out_length) {
  *out_length = 0;
  // On failure out_length stays 0 and the buffer is untouched.
  if (info_result != 0) return info_result;
  *out_length = std::min<uint32_t>(length, uint32_t(info_answer.size()));
  // The answer is cut to length, and a zero-length copy is skipped so a null buffer is never
  // handed to memcpy.
  if (*out_length != 0) std::memcpy(buffer, info_answer.data(), *out_length);
  return 0;
}

uint32_t FakeImageSource::read_toc(bool msf, uint8_t start, uint8_t format, uint8_t* buffer, uint32_t length,
                                   uint32_t* out_length) {
  toc_calls.push_back({msf, start, format, length});
  return answer(buffer, length, out_length);
}

uint32_t FakeImageSource::read_capacity(uint8_t* buffer, uint32_t length) {
  if (capacity_result != 0) return capacity_result;
  // A buffer under 8 bytes fails with 1; otherwise the last LBA and the 2048-byte block size are
  // stored big-endian.
  if (length < 8) return 1;
  corv::store_be32(buffer, sectors - 1);
  corv::store_be32(buffer + 4, 2048);
  return 0;
}

uint32_t FakeImageSource::read_disc_info(uint8_t* buffer, uint32_t length, uint32_t* out_length) {
  ++disc_info_calls;
  return answer(buffer, length, out_length);
}

uint32_t FakeImageSource::read_track_info(uint8_t address_type, uint32_t address, uint8_t* buffer, uint32_t length,
                                          uint32_t* out_length) {
  track_calls.push_back({address_type, address, length});
  return answer(buffer, length, out_length);
}

}  // namespace ondrel::scsi_test
