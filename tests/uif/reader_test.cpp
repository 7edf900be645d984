// Reading the logical stream: block decoding, the one-block cache, and
// damaged or truncated files.
#include <gtest/gtest.h>

#include "shared/uif/block_decode.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/uif_image.h"
#include "tests/uif/counting_source.h"
#include "tests/uif/uif_fixture.h"

namespace corv {
namespace {

using uif_test::Bytes;

// Opens with default options; a failing status records a test failure but still returns the
// pointer, which may be null, so callers assert on it.
std::unique_ptr<UifImage> open_image(UifByteSource& source) {
  std::unique_ptr<UifImage> image;
  EXPECT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk);
  return image;
}

// Method 0 stores the compressed block with zlib and method 1 with lzma86, as the fixture builds
// it.
TEST(UifReader, ReadsTheWholeStreamForBothCodecs) {
  for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
    uif_test::StreamFixture f = uif_test::make_stream_fixture(method);
    uif_test::add_block_table(f.file, f.records, true);
    const Bytes source_bytes = f.file.build();
    MemoryByteSource source(source_bytes);
    auto image = open_image(source);
    ASSERT_TRUE(image);
    // 2660 is 5 full units of 512 plus the 100-byte last unit.
    EXPECT_EQ(image->size(), 2660u);
    // The buffer is larger than the stream and prefilled with 0xEE, so the read must stop at 2660
    // bytes and report that count.
    Bytes out(4000, 0xEE);
    size_t done = 0;
    ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
    ASSERT_EQ(done, f.stream.size());  // cut at the stream end
    EXPECT_TRUE(std::equal(f.stream.begin(), f.stream.end(), out.begin())) << "method " << int(method);
  }
}

// The offsets sit on and beside unit edges: 511 and 512 span units 0 and 1, 1536 starts the raw
// block, 2559 and 2560 span units 4 and 5, 2659 is the last byte, and 2660 and 5000 are at or past
// the end. Length 513 always crosses a unit edge, and 3000 outruns the stream.
TEST(UifReader, ReadsAtEveryOffsetAndLength) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  uif_test::add_block_table(f.file, f.records, true);
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  auto image = open_image(source);
  ASSERT_TRUE(image);
  for (uint64_t offset : {0u, 1u, 511u, 512u, 1000u, 1536u, 2559u, 2560u, 2659u, 2660u, 5000u}) {
    for (size_t length : {1u, 100u, 513u, 3000u}) {
      Bytes out(length, 0xEE);
      size_t done = 0;
      ASSERT_EQ(image->read(offset, out.data(), length, &done), UifStatus::kOk);
      // Example: offset 2659 with length 100 gives min(100, 1) = 1 byte; any offset at or beyond
      // 2660 gives 0.
      const size_t expected = offset >= 2660 ? 0 : std::min<size_t>(length, 2660 - offset);
      ASSERT_EQ(done, expected) << offset << "+" << length;
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + done, f.stream.begin() + offset)) << offset << "+" << length;
    }
  }
}

TEST(UifReader, ZeroRunsNeedNoFileAccessAndCachedBlocksDecodeOnce) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  uif_test::add_block_table(f.file, f.records, true);
  const Bytes bytes = f.file.build();
  uif_test::CountingSource source(bytes);
  auto image = open_image(source);
  ASSERT_TRUE(image);

  // Unit 2 (bytes 1024 to 1535) is a zero run, so this read must succeed while every source read
  // fails.
  source.fail_reads = true;  // any file access from here on fails
  Bytes out(512, 0xEE);
  size_t done = 0;
  ASSERT_EQ(image->read(1024, out.data(), 512, &done), UifStatus::kOk);
  EXPECT_EQ(done, 512u);
  EXPECT_EQ(out, Bytes(512, 0));

  source.fail_reads = false;
  // Reading offset 0 decodes the compressed block of units 0 and 1. Offset 600 falls in unit 1 of
  // the same block, so neither the source read count nor the decode count may change.
  ASSERT_EQ(image->read(0, out.data(), 100, &done), UifStatus::kOk);
  const int reads = source.reads;
  const uint64_t decoded = image->blocks_decoded();
  ASSERT_EQ(image->read(600, out.data(), 100, &done), UifStatus::kOk);  // same block, units 0-1
  EXPECT_EQ(source.reads, reads);
  EXPECT_EQ(image->blocks_decoded(), decoded);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, f.stream.begin() + 600));
}

TEST(UifReader, BlockDecodingRules) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  const Bytes bytes = f.file.build();  // no table needed for direct decoding
  MemoryByteSource source(bytes);
  // The header is filled by hand with only the file size and unit size, since decode_uif_block is
  // called directly rather than through an opened image.
  UifHeader header;
  header.file_size = bytes.size();
  header.trailer.unit_size = 512;
  UifCipher none;
  UifDecodedBlock block;

  // Raw stored shorter than its units: zero-filled.
  ASSERT_EQ(decode_uif_block(source, header, none, {f.records[3].offset, 100, 5, 1, 1}, 3, &block), UifStatus::kOk);
  // The record covers one 512-byte unit but only 100 bytes are stored, so the block is a full unit
  // whose bytes 100 to 511 are zero.
  EXPECT_EQ(block.length, 512u);
  Bytes out(512);
  block.copy_out(0, out.data(), 512);
  EXPECT_TRUE(std::equal(f.stream.begin() + 2560, f.stream.end(), out.begin()));
  EXPECT_EQ(Bytes(out.begin() + 100, out.end()), Bytes(412, 0));

  // Raw stored longer than its units: only the units count.
  ASSERT_EQ(decode_uif_block(source, header, none, {f.records[2].offset, 1024, 3, 1, 1}, 2, &block), UifStatus::kOk);
  // The record stores 1024 raw bytes but claims one unit, so only 512 bytes are kept.
  EXPECT_EQ(block.bytes.size(), 512u);

  // A zero run of an enormous unit count costs no memory.
  ASSERT_EQ(decode_uif_block(source, header, none, {0, 0, 0, 0xFFFFFFFF, 3}, 0, &block), UifStatus::kOk);
  // 0xFFFFFFFF units of 512 bytes give a length of about 2^41, held only as a number while the
  // byte buffer stays empty.
  EXPECT_EQ(block.length, 0xFFFFFFFFull * 512);
  EXPECT_TRUE(block.bytes.empty());

  struct Case {
    const char* name;
    UifBlockRecord record;
    UifStatus expected;
  };
  // Flags 4 is none of the known kinds. The past-the-end offset plus 100 does not fit in 64 bits,
  // yet it must still give kReadFailed. At exactly the limit's unit count the size check passes,
  // and the block then fails because it decodes to only 2 units. One unit more is refused as
  // kTooLarge, for compressed and raw blocks alike.
  const Case failures[] = {
      {"neither stored nor zero", {f.records[2].offset, 1024, 3, 2, 4}, UifStatus::kBlockNotStored},
      {"stored past the end", {bytes.size() - 10, 100, 3, 2, 1}, UifStatus::kReadFailed},
      {"offset past the end", {~uint64_t{0} - 5, 100, 3, 2, 1}, UifStatus::kReadFailed},
      {"raw bytes marked compressed", {f.records[2].offset, 1024, 3, 2, 5}, UifStatus::kBlockCorrupt},
      {"compressed block truncated", {f.records[0].offset, f.records[0].stored_size / 2, 0, 2, 5},
       UifStatus::kBlockCorrupt},
      {"compressed block claims more units", {f.records[0].offset, f.records[0].stored_size, 0, 3, 5},
       UifStatus::kBlockCorrupt},
      // The decode limit is inclusive; above it nothing is read or decoded.
      {"compressed block of exactly the decode limit", {f.records[0].offset, f.records[0].stored_size, 0,
       uint32_t(kUifMaxBlockBytes / 512), 5}, UifStatus::kBlockCorrupt},
      {"compressed block above the decode limit", {f.records[0].offset, f.records[0].stored_size, 0,
       uint32_t(kUifMaxBlockBytes / 512 + 1), 5}, UifStatus::kTooLarge},
      {"raw block above the decode limit", {f.records[2].offset, 1024, 0, uint32_t(kUifMaxBlockBytes / 512 + 1), 1},
       UifStatus::kTooLarge},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(decode_uif_block(source, header, none, c.record, 0, &block), c.expected) << c.name;
  }
}

TEST(UifReader, UnitWithoutRecordEndsTheReadEarly) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  // Units 3 and 4 have no record, so units 0 to 2 (1536 bytes) are read and the read then stops
  // with kNoRecord.
  uif_test::add_block_table(f.file, {f.records[0], f.records[1], f.records[3]}, true);  // units 3-4 missing
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  auto image = open_image(source);
  ASSERT_TRUE(image);
  Bytes out(2660);
  size_t done = 0;
  EXPECT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kNoRecord);
  // Bytes read before the missing record are kept and counted, not discarded.
  EXPECT_EQ(done, 1536u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1536, f.stream.begin()));
}

TEST(UifReader, TenByteImage) {
  uif_test::UifFixture file;
  file.unit_count = 1;
  file.last_unit_bytes = 10;
  // The single unit is compressed at full size 2048, holding ten digits and then zeros; only
  // last_unit_bytes of it belong to the stream.
  Bytes unit(2048, 0);
  for (int i = 0; i < 10; ++i) unit[i] = static_cast<uint8_t>('0' + i);
  const Bytes packed = uif_test::zlib_bytes(unit);
  const uint64_t at = file.add_stored(packed);
  uif_test::add_block_table(file, {{at, static_cast<uint32_t>(packed.size()), 0, 1, 5}}, true);
  const Bytes source_bytes = file.build();
  MemoryByteSource source(source_bytes);
  auto image = open_image(source);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), 10u);
  Bytes out(2048, 0xEE);
  size_t done = 0;
  ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), Bytes(unit.begin(), unit.begin() + 10));
}

// Damage anywhere gives a status, never undefined behaviour (this test is
// meant for the sanitizer build): truncation at every length and a flipped
// byte at every position of a small file.
TEST(UifReader, TruncatedAndDamagedFilesGiveDefinedResults) {
  // Each codec gets a file with a block table and a "blms" tag: a compressed flag of 1, a raw size
  // of 64, then 64 bytes of 7 compressed with the file's codec. The intact file can therefore open
  // with require_track_table set.
  for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
    uif_test::StreamFixture f = uif_test::make_stream_fixture(method);
    uif_test::add_block_table(f.file, f.records, true);
    f.file.image_type = 9;
    f.file.add_tag("blms", uif_test::concat({uif_test::le32(1), uif_test::le32(64),
                                             method == 0 ? uif_test::zlib_bytes(Bytes(64, 7))
                                                         : uif_test::lzma86_bytes(Bytes(64, 7))}));
    const Bytes good = f.file.build();
    // A file that fails to open is an accepted result; when it does open, the read status is
    // ignored and only the byte count must stay within the stream size.
    auto exercise = [&](const Bytes& file) {
      MemoryByteSource source(file);
      UifOpenOptions options;
      options.require_track_table = true;
      std::unique_ptr<UifImage> image;
      if (UifImage::open(source, options, &image) != UifStatus::kOk) return;
      Bytes out(3000);
      size_t done = 0;
      (void)image->read(0, out.data(), out.size(), &done);
      EXPECT_LE(done, image->size());
    };
    // Every proper prefix, from the empty file to one byte short.
    for (size_t cut = 0; cut < good.size(); ++cut) exercise(Bytes(good.begin(), good.begin() + cut));
    for (size_t at = 0; at < good.size(); ++at) {
      // At each byte: the low bit, the high bit and all eight bits are flipped.
      for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        Bytes damaged = good;
        damaged[at] ^= flip;
        exercise(damaged);
      }
    }
  }
}

}  // namespace
}  // namespace corv
