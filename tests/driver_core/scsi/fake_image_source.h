#pragma once
// A test double of ImageSource for the executor's tests: a single-track disc of
// `sectors` 2048-byte sectors whose byte k of sector a is (a + k) mod 256. It
// records the arguments of every operation the executor calls, answers the
// disc information operations with bytes the test sets, and can be told to
// fail or to run a hook inside read_sectors.
//
// Heap-allocate it: the last release deletes it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "driver/image/image_source.h"

namespace ondrel::scsi_test {

class FakeImageSource : public ImageSource {
 public:
  // Large-image flag as the sources set it: more than 359999 sectors.
  explicit FakeImageSource(uint32_t sectors);
  ~FakeImageSource() override;

  bool is_open() const override { return open; }
  void close() override { open = false; }
  uint32_t read_sectors(uint32_t expected_type, uint8_t flags, uint32_t lba, uint32_t count, uint8_t* buffer,
                        uint32_t buffer_length, uint32_t* sectors_done, uint32_t* bytes) override;
  uint32_t read_toc(bool msf, uint8_t start, uint8_t format, uint8_t* buffer, uint32_t length,
                    uint32_t* out_length) override;
  uint32_t read_capacity(uint8_t* buffer, uint32_t length) override;
  uint32_t read_disc_info(uint8_t* buffer, uint32_t length, uint32_t* out_length) override;
  uint32_t read_track_info(uint8_t address_type, uint32_t address, uint8_t* buffer, uint32_t length,
                           uint32_t* out_length) override;

  static uint8_t pattern_byte(uint32_t lba, uint32_t k) { return uint8_t(lba + k); }

  // --- controls ---
  bool open = true;
  uint32_t sectors;
  uint32_t read_result = 0;      // nonzero: read_sectors fails with it
  uint32_t capacity_result = 0;  // nonzero: read_capacity fails with it
  uint32_t info_result = 0;      // nonzero: read_toc / disc / track information fail with it
  std::vector<uint8_t> info_answer;  // the answer of read_toc / disc / track information
  std::function<void()> during_read;  // runs inside read_sectors
  std::atomic<bool>* destroyed = nullptr;  // set by the destructor

  // --- recorded calls ---
  struct SectorCall {
    uint32_t expected_type, lba, count, buffer_length;
    uint8_t flags;
  };
  std::vector<SectorCall> sector_calls;
  struct TocCall {
    bool msf;
    uint8_t start, format;
    uint32_t length;
  };
  std::vector<TocCall> toc_calls;
  struct TrackCall {
    uint8_t address_type;
    uint32_t address, length;
  };
  std::vector<TrackCall> track_calls;
  int disc_info_calls = 0;

 private:
  uint32_t answer(uint8_t* buffer, uint32_t length, uint32_t* out_length);
};

}  // namespace ondrel::scsi_test
