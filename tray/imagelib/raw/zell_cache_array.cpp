/*
 * Keeps blocks of consecutive sectors in a vector with the oldest at the front. Find scans from
 * the newest end for a block covering a whole range. Insert evicts from the front until the new
 * block fits both the sector budget and the block count, then appends it.
 */
#include "tray/imagelib/raw/zell_cache_array.h"

#include <utility>

namespace corv {

ZellCacheArray::ZellCacheArray(std::size_t max_blocks, std::size_t sector_size, uint64_t budget_sectors)
    : max_blocks_(max_blocks), sector_size_(sector_size), budget_(budget_sectors) {}

const ZELL_CACHE_BLOCK* ZellCacheArray::Find(uint64_t first, uint64_t last) const {
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
    // Only full containment counts; a range split over two blocks misses even when both are held.
    if (it->first <= first && last <= it->last) return &*it;
  }
  return nullptr;
}

uint64_t ZellCacheArray::SectorsHeld() const {
  uint64_t n = 0;
  for (const ZELL_CACHE_BLOCK& b : blocks_) n += b.last - b.first + 1;
  return n;
}

void ZellCacheArray::Insert(uint64_t first, uint64_t last, std::vector<uint8_t> data) {
  // Silently rejected: an inverted range, data shorter than the sectors it claims, or a cache
  // allowed no blocks.
  if (last < first || data.size() < (last - first + 1) * sector_size_ || max_blocks_ == 0) return;
  const uint64_t sectors = last - first + 1;
  if (budget_ != 0) {
    // Example with budget 100 and 80 sectors held: inserting 40 drops the oldest blocks until at
    // most 60 remain.
    if (sectors > budget_) return;
    while (!blocks_.empty() && SectorsHeld() + sectors > budget_) blocks_.erase(blocks_.begin());
  }
  while (blocks_.size() >= max_blocks_) blocks_.erase(blocks_.begin());
  blocks_.push_back(ZELL_CACHE_BLOCK{first, last, std::move(data)});
}

}  // namespace corv
