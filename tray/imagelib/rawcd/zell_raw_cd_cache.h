#pragma once
// ZellRAWCDCache: runs of consecutive sectors read from a drive, newest
// first, within a byte capacity (8 MiB) and a run count (1024). Hits do not
// make a run newer (first in, first out). Sectors the cache lacks come from
// the fill callback, one call per missing run.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace corv {

class ZellRAWCDCache {
 public:
  static constexpr std::size_t kCapacity = 0x800000;  // [bytes]
  static constexpr uint32_t kSectorSize = 2352;      // [bytes]
  static constexpr std::size_t kMaxRuns = 1024;

  // Reads `count` sectors from `first` into `out` (count x 2352 bytes);
  // true when all were delivered.
  using Fill = std::function<bool(uint32_t first, uint32_t count, uint8_t* out)>;

  explicit ZellRAWCDCache(Fill fill) : fill_(std::move(fill)) {}

  // Copies sectors [first, first + count) into `buffer` (count x 2352
  // bytes): what the cache holds from it, the rest through the fill callback.
  // Returns count, or 0 when a fill failed.
  uint32_t Get(uint32_t first, uint32_t count, uint8_t* buffer);
  // Inserts a run (not when it is as large as the capacity or larger).
  void Insert(uint32_t first, std::vector<uint8_t> data);
  void Clear();

  std::size_t RunCount() const { return runs_.size(); }
  std::size_t BytesInUse() const { return bytes_; }
  // The first sector of each run, newest first.
  std::vector<uint32_t> RunStarts() const;

 private:
  struct Run {
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<uint8_t> data;
  };
  Fill fill_;
  std::deque<Run> runs_;  // newest at the front
  std::size_t bytes_ = 0;
};

}  // namespace corv
