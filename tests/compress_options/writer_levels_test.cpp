// The writer with a chosen method, level and block size: the file is the
// same for any number of threads, carries the version of its method, reads
// back as the stream it was made of, keeps its records within the blocks,
// and the level reaches the codec.
#include <gtest/gtest.h>

#include <memory>

#include "shared/uif/byte_source.h"
#include "shared/uif/uif_image.h"
#include "tests/compress_options/sample_image.h"
#include "tests/containers/memory_io.h"
#include "tray/containers/uif/uif_format_writer.h"
#include "tray/imagelib/uif/block_size_inference.h"

namespace corv {
namespace {

using containers_test::Bytes;
using containers_test::MemorySource;
using containers_test::MemoryTarget;

constexpr uint32_t kUnit = 2048;

Bytes write(const Bytes& stream, uint8_t method, int level, uint32_t block_size, unsigned threads) {
  UifFormatWriteParams params;
  params.method = method;
  params.compression_level = level;
  params.units_per_block = static_cast<int32_t>(block_size / kUnit);
  params.threads = threads;
  MemorySource source(stream);
  MemoryTarget target;
  EXPECT_EQ(write_uif_container(source, target, params), UifWriteResult::kOk);
  return target.bytes;
}

TEST(WriterLevels, EveryMethodLevelAndBlockSizeWritesAReadableFileIndependentOfThreads) {
  const Bytes stream = compress_testing::sample_image_bytes();
  struct Case {
    uint8_t method;
    int level;
    uint32_t block_size;
  };
  std::vector<Case> cases;
  // Every level of both methods, and every block size, without running the
  // whole product (LZMA 9 at 4 MiB blocks takes a while under the sanitizers).
  for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
    for (int level = -1; level <= 9; ++level) {
      if (level == 0) continue;
      const uint32_t block_size = (32u << 10) << ((level + 1 + method * 3) % 8);  // 32 KiB .. 4 MiB
      cases.push_back({method, level, block_size});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "method " << int(c.method) << " level " << c.level << " block "
                                      << c.block_size);
    const Bytes one = write(stream, c.method, c.level, c.block_size, 1);
    const Bytes three = write(stream, c.method, c.level, c.block_size, 3);
    EXPECT_TRUE(one == three) << "the file depends on the thread count";

    MemoryByteSource source(one);
    std::unique_ptr<UifImage> image;
    ASSERT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk);
    EXPECT_EQ(image->header().trailer.version, c.method == 0 ? 1 : 3);
    EXPECT_EQ(image->header().method, c.method);
    Bytes back(stream.size());
    size_t done = 0;
    ASSERT_EQ(image->read(0, back.data(), back.size(), &done), UifStatus::kOk);
    ASSERT_EQ(done, stream.size());
    EXPECT_TRUE(back == stream) << "read back differs";

    const uint32_t block_units = c.block_size / kUnit;
    for (const UifBlockRecord& r : image->blocks().records()) {
      ASSERT_EQ(r.first_unit / block_units, (r.end_unit() - 1) / block_units) << "a record crosses a block";
    }
    const BlockSizeRange range = InferBlockSizeUnits(image->blocks().records());
    EXPECT_LE(range.at_least, block_units);
    if (range.at_most != 0) {
      EXPECT_GE(range.at_most, block_units);
    }
    // The sample spans several blocks up to 128 KiB, and those show exactly.
    if (c.block_size <= (128u << 10)) {
      EXPECT_TRUE(range.exact());
    }
  }
}

TEST(WriterLevels, TheLevelReachesTheCodec) {
  const Bytes stream = compress_testing::sample_image_bytes();
  constexpr uint32_t kBlock = 64u << 10;
  for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(int(method));
    const Bytes fast = write(stream, method, 1, kBlock, 1);
    const Bytes best = write(stream, method, 9, kBlock, 1);
    const Bytes standard = write(stream, method, -1, kBlock, 1);
    EXPECT_LT(best.size(), fast.size());
    // Without a level: zlib's default is its level 6, the LZMA methods' preset 5.
    EXPECT_TRUE(standard == write(stream, method, method == 0 ? 6 : 5, kBlock, 1));
    EXPECT_TRUE(standard == write(stream, method, 0, kBlock, 1)) << "0 is the default too";
  }
}

TEST(WriterLevels, LevelsOutsideTheRangeAreRefused) {
  const Bytes stream = compress_testing::sample_image_bytes();
  for (int level : {-2, 10, 100}) {
    UifFormatWriteParams params;
    params.method = 1;
    params.compression_level = level;
    MemorySource source(stream);
    MemoryTarget target;
    EXPECT_EQ(write_uif_container(source, target, params), UifWriteResult::kBadOptions) << level;
    EXPECT_TRUE(target.bytes.empty());
  }
}

}  // namespace
}  // namespace corv
