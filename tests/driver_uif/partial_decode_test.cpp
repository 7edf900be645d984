// Reads inside large compressed blocks, which the driver decodes only as far
// as the bytes asked for: every read returns the source's bytes whatever the
// order (a block's start, middle and end, across block boundaries,
// sequential and random), for zlib and both LZMA methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/driver_uif/uif_sources_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::uif_test {
namespace {

using corv::testing::TempDir;

constexpr uint32_t kUnitsPerBlock = 512;  // 1 MiB blocks
constexpr uint64_t kBlock = uint64_t{kUnitsPerBlock} * kUnit;

struct Read {
  uint64_t offset;
  uint32_t length;
};

void expect_reads(ImageSource& source, const Bytes& stream, const std::vector<Read>& reads) {
  for (const Read& r : reads) {
    SCOPED_TRACE("offset " + std::to_string(r.offset) + ", " + std::to_string(r.length) + " bytes");
    std::vector<uint8_t> got(r.length, 0xEE);
    uint32_t bytes = 0;
    ASSERT_EQ(source.read_bytes(int64_t(r.offset), got.data(), r.length, &bytes), 0u);
    const uint32_t expected = uint32_t(std::min<uint64_t>(r.length, stream.size() - r.offset));
    ASSERT_EQ(bytes, expected);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + bytes, stream.begin() + int64_t(r.offset)));
  }
}

class PartialDecode : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override {
    // Two and a half blocks, so that the last block is short.
    stream_ = dense_bytes(2 * kBlock + kBlock / 2, 31 + GetParam());
    UifFileOptions options;
    options.method = GetParam();
    options.key_index = GetParam() == 2 ? 7 : 0;  // method 2 enciphers with the cascade
    options.units_per_block = kUnitsPerBlock;
    path_ = dir_.file("large-blocks.uif");
    ASSERT_TRUE(write_uif(path_, stream_, options));
  }
  // A freshly opened source: nothing of any block decoded yet.
  ImageSource* open() { return open_uif(8, path_); }

  TempDir dir_;
  std::string path_;
  Bytes stream_;
};

TEST_P(PartialDecode, ReadsAtTheStartMiddleAndEndOfBlocks) {
  const std::vector<std::vector<Read>> orders = {
      // End of a block first (decoding it all), then its start and middle.
      {{kBlock - kUnit, kUnit}, {0, kUnit}, {kBlock / 2, 2 * kUnit}},
      // Middle first, then further on, then back before it.
      {{kBlock / 2, kUnit}, {kBlock - 3 * kUnit, 3 * kUnit}, {kUnit, kUnit}},
      // Across block boundaries, into the short last block and past the end.
      {{kBlock - kUnit, 2 * kUnit}, {2 * kBlock - 100, 300}, {2 * kBlock + kBlock / 2 - kUnit, 4 * kUnit}},
      // From one block's middle to the next, then back to the first's start.
      {{kBlock + 5 * kUnit, kUnit}, {kBlock / 4, kUnit}, {kBlock + kUnit, kUnit}},
  };
  for (const auto& order : orders) {
    ImageSource* source = open();
    ASSERT_NE(source, nullptr);
    expect_reads(*source, stream_, order);
    release(source);
  }
}

TEST_P(PartialDecode, SequentialAndRandomOrdersDeliverTheWholeStream) {
  std::vector<Read> sequential;
  for (uint64_t at = 0; at < stream_.size(); at += 2 * kUnit) sequential.push_back({at, 2 * kUnit});
  std::vector<Read> shuffled = sequential;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(GetParam() + 5));
  for (const auto* order : {&sequential, &shuffled}) {
    ImageSource* source = open();
    ASSERT_NE(source, nullptr);
    expect_reads(*source, stream_, *order);
    release(source);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, PartialDecode, ::testing::Values(0, 1, 2),
                         [](const auto& param_info) { return "method" + std::to_string(param_info.param); });

}  // namespace
}  // namespace ondrel::uif_test
