#pragma once
// The block size a UIF file was written with, as far as its block table
// shows it. The file does not record it; the table bounds it because the
// writer cuts the stream into blocks of K units (K a power of two here) and
//   - no record crosses a block boundary, so K is at least the smallest power
//     of two whose multiples no record crosses;
//   - inside a block, data runs and zero runs alternate (each is maximal), so
//     two adjacent records of the same kind meet at a block boundary, and K
//     divides every such unit index.
// A stream of a single block, or one whose blocks all meet records of the
// other kind, gives only the lower bound.
#include <cstdint>
#include <vector>

#include "shared/uif/block_record.h"

namespace corv {

struct BlockSizeRange {
  uint64_t at_least = 0;  // [units]; 0: the table bounds nothing (empty, or not power-of-two blocks)
  uint64_t at_most = 0;   // [units]; 0: no upper bound shown
  bool exact() const { return at_least != 0 && at_least == at_most; }
};

// `records` sorted by first unit (as UifBlockTable holds them).
BlockSizeRange InferBlockSizeUnits(const std::vector<UifBlockRecord>& records);

}  // namespace corv
