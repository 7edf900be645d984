#pragma once
// Kind 1: an image of one data track of 2048-byte sectors. Logical block a is
// logical bytes a*2048 .. a*2048+2047 of read_bytes; the disc is one session
// with track 1 at LBA 0 and the lead-out at LBA n (the sector count). The MMC
// answers of this single-track model live in single_track_answers.cpp and
// single_track_sectors.cpp. Kinds 3 and 4 derive from this one and change only
// how the logical bytes are found in the file.
#include "driver/image/image_source.h"

namespace ondrel {

class SingleTrackSource : public ImageSource {
 public:
  // Base open, then n = size / 2048 (remainder ignored) and the large-image flag.
  uint32_t open(const char* path) override;
  void close() override;

  uint32_t read_sectors(uint32_t expected_type, uint8_t flags, uint32_t lba, uint32_t count, uint8_t* buffer,
                        uint32_t buffer_length, uint32_t* sectors_done, uint32_t* bytes) override;
  uint32_t read_toc(bool msf, uint8_t start, uint8_t format, uint8_t* buffer, uint32_t length,
                    uint32_t* out_length) override;
  uint32_t read_capacity(uint8_t* buffer, uint32_t length) override;
  uint32_t read_disc_info(uint8_t* buffer, uint32_t length, uint32_t* out_length) override;
  uint32_t read_track_info(uint8_t address_type, uint32_t address, uint8_t* buffer, uint32_t length,
                           uint32_t* out_length) override;

  // Sectors of the track (n); 0 while closed.
  uint32_t sector_count() const { return sector_count_; }

  static constexpr uint32_t kSectorSize = 2048;
  // Output limit of one read_sectors call, bytes.
  static constexpr uint32_t kMaxReadBytes = 65536;

 protected:
  explicit SingleTrackSource(ImageKind kind) : ImageSource(kind) {}
  // Sets the sector count from a logical size in bytes, and the large-image flag.
  void set_logical_size(int64_t bytes);

  uint32_t sector_count_ = 0;
};

}  // namespace ondrel
