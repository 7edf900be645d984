#include "tray/imagelib/uif/block_size_inference.h"

#include <bit>

namespace corv {
namespace {

bool is_zero_run(const UifBlockRecord& r) { return (r.flags & uif_block::kFlagZeroRun) != 0; }

// True when some record spans units on both sides of a multiple of `p`.
bool some_record_crosses(const std::vector<UifBlockRecord>& records, uint64_t p) {
  for (const UifBlockRecord& r : records) {
    if (r.unit_count != 0 && r.first_unit / p != (r.end_unit() - 1) / p) return true;
  }
  return false;
}

}  // namespace

BlockSizeRange InferBlockSizeUnits(const std::vector<UifBlockRecord>& records) {
  BlockSizeRange range;
  if (records.empty()) return range;
  uint64_t longest = 1;
  for (const UifBlockRecord& r : records) longest = std::max<uint64_t>(longest, r.unit_count);
  uint64_t lower = std::bit_ceil(longest);
  while (some_record_crosses(records, lower)) lower <<= 1;  // ends: one block of 2^32 units crosses nothing

  // The largest power of two dividing every boundary that adjacent records
  // of the same kind show.
  uint64_t upper = 0;
  for (size_t i = 1; i < records.size(); ++i) {
    const UifBlockRecord& a = records[i - 1];
    const UifBlockRecord& b = records[i];
    if (a.end_unit() != b.first_unit || is_zero_run(a) != is_zero_run(b) || b.first_unit == 0) continue;
    const uint64_t divides = uint64_t{1} << std::countr_zero(uint64_t{b.first_unit});
    upper = upper == 0 ? divides : std::min(upper, divides);
  }
  if (upper != 0 && upper < lower) return range;  // not blocks of a power of two units
  range.at_least = lower;
  range.at_most = upper;
  return range;
}

}  // namespace corv
