#pragma once
// ZellCacheArray: a small cache of blocks of consecutive raw sectors, oldest
// first. Insertion drops the oldest blocks to respect the budget (when one is
// set) and the maximum block count; a hit does not make a block newer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corv {

struct ZELL_CACHE_BLOCK {
  uint64_t first = 0;  // first sector held
  uint64_t last = 0;   // last sector held (inclusive)
  std::vector<uint8_t> data;
};

class ZellCacheArray {
 public:
  // `sector_size` [bytes] per sector of the blocks; `budget` in sectors, 0 = none.
  ZellCacheArray(std::size_t max_blocks, std::size_t sector_size, uint64_t budget_sectors = 0);

  // The newest block that holds every sector of [first, last], or nullptr.
  const ZELL_CACHE_BLOCK* Find(uint64_t first, uint64_t last) const;
  // Adds a block of last - first + 1 sectors as the newest. A block larger
  // than the budget is not cached.
  void Insert(uint64_t first, uint64_t last, std::vector<uint8_t> data);
  void Clear() { blocks_.clear(); }

  std::size_t BlockCount() const { return blocks_.size(); }
  const ZELL_CACHE_BLOCK& Block(std::size_t i) const { return blocks_[i]; }  // 0 = oldest

 private:
  uint64_t SectorsHeld() const;

  std::vector<ZELL_CACHE_BLOCK> blocks_;  // oldest first
  std::size_t max_blocks_;
  std::size_t sector_size_;
  uint64_t budget_;
};

}  // namespace corv
