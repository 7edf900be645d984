// Bounds on the block size that a block table shows (info's "UIF block size").
#include <gtest/gtest.h>

#include "tray/imagelib/uif/block_size_inference.h"

namespace corv {
namespace {

// These are short names for the record flags, so that the table rows below stay readable.
constexpr uint32_t D = uif_block::kCompressedData;
constexpr uint32_t Z = uif_block::kZeroRun;

// Records are laid end to end, each starting where the previous one ended. For example, {{128, D},
// {128, D}, {40, D}} gives first units 0, 128 and 256.
std::vector<UifBlockRecord> table(std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
  // (unit count, flags), back to back from unit 0.
  std::vector<UifBlockRecord> out;
  uint32_t unit = 0;
  for (const auto& [count, flags] : runs) {
    UifBlockRecord r;
    r.first_unit = unit;
    r.unit_count = count;
    r.flags = flags;
    out.push_back(r);
    unit += count;
  }
  return out;
}

TEST(BlockSizeInference, BoundsFromTheTable) {
  struct Case {
    const char* name;
    std::vector<UifBlockRecord> records;
    uint64_t at_least, at_most;
  };
  // An at_most of 0 means no upper bound was found, and 0 for both means nothing could be
  // inferred. In the third case the records cover units 0–6, 6–14, 14–16, 16–24, 24–30, 30–32 and
  // 32–36, so the record 6–14 spans unit 8.
  const Case cases[] = {
      {"dense data in blocks of 128", table({{128, D}, {128, D}, {40, D}}), 128, 128},
      {"a block boundary between two zero runs", table({{100, D}, {28, Z}, {64, Z}, {64, D}, {10, D}}), 128, 128},
      {"a run crossing unit 8, a boundary at 32", table({{6, Z}, {8, D}, {2, Z}, {8, D}, {6, Z}, {2, D}, {4, D}}), 16,
       32},
      {"one short block: only a lower bound", table({{3, D}, {2, Z}, {1, D}}), 8, 0},
      {"every boundary between kinds", table({{100, D}, {28, Z}, {128, D}, {5, Z}}), 128, 0},
      {"blocks of 96 units are not a power of two", table({{96, D}, {96, D}, {96, D}}), 0, 0},
      {"no records", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockSizeRange range = InferBlockSizeUnits(c.records);
    EXPECT_EQ(range.at_least, c.at_least);
    EXPECT_EQ(range.at_most, c.at_most);
  }
}

}  // namespace
}  // namespace corv
