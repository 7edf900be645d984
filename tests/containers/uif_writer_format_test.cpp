// What the UIF format writer puts into the file: records, versions, tags,
// trailer; the same bytes for any number of threads; progress and failures.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/records/endian.h"
#include "shared/uif/block_table.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/digest.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/tag.h"
#include "shared/uif/uif_header.h"
#include "shared/uif/uif_image.h"
#include "tests/containers/memory_io.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace corv {
namespace {

using containers_test::Bytes;
using containers_test::MemorySource;
using containers_test::MemoryTarget;

// Checks the bytes the UIF format writer produces, read back through the block table, the header
// trailer, the tags and the digest. write_uif writes a stream into memory, records_of lists the
// block records of the result, and tag_names lists its tags in file order. The tests cover how
// zero and data runs are split into records, raw storage of incompressible data, the trailer
// fields for each method, key and password, the tags of a type 9 file, identical output for any
// thread count, the progress calls, and the result code of each failure.
constexpr size_t kUnit = 2048;
// One chunk is 128 units of 2048 bytes, 262144 bytes; this matches the writer's default chunk,
// since the tests pass no unit or block size and still expect records to break at unit 128.
constexpr size_t kChunk = 128 * kUnit;

// The target's bytes are copied into *file even when the write fails, so a caller can check what
// was left behind. A caller may pass its own source, such as one set up to fail; stream then only
// feeds the unused local source.
UifWriteResult write_uif(const Bytes& stream, UifFormatWriteParams params, Bytes* file, MemorySource* source = nullptr) {
  MemorySource own(stream);
  MemoryTarget target;
  const UifWriteResult result = write_uif_container(source ? *source : own, target, params);
  *file = target.bytes;
  return result;
}

// The EXPECT records a failed open, and the function then returns an empty list instead of
// stopping the test.
std::vector<UifBlockRecord> records_of(const Bytes& file) {
  MemoryByteSource source(file);
  std::unique_ptr<UifImage> image;
  EXPECT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk);
  return image ? image->blocks().records() : std::vector<UifBlockRecord>{};
}

// Tag names are four bytes with no terminator, so each is copied with an explicit length of 4. The
// callback returns true to keep walking to the last tag.
std::vector<std::string> tag_names(const Bytes& file) {
  MemoryByteSource source(file);
  UifHeader header;
  EXPECT_EQ(read_uif_header(source, 0, &header), UifStatus::kOk);
  std::vector<std::string> names;
  walk_uif_tags(source, header, [&](const UifTag& tag) {
    names.emplace_back(tag.name, 4);
    return true;
  });
  return names;
}

TEST(UifWriterFormat, RecordsFollowZeroAndDataRunsWithinChunks) {
  // Chunk 0: units 0-9 data, 10-19 zero, 20-127 data. Chunk 1: data that runs
  // on from chunk 0 without a break, then zeros to the end (one unit and 5 bytes).
  Bytes stream = containers_test::image_bytes(kChunk + 2 * kUnit + 5, 8);
  for (size_t b = 0; b < 10 * kUnit; ++b) stream[b] |= 1;  // no accidental zero unit
  std::fill(stream.begin() + 10 * kUnit, stream.begin() + 20 * kUnit, 0);
  for (size_t b = 20 * kUnit; b < kChunk + kUnit; ++b) stream[b] |= 1;
  std::fill(stream.begin() + kChunk + kUnit, stream.end(), 0);
  Bytes file;
  ASSERT_EQ(write_uif(stream, {}, &file), UifWriteResult::kOk);
  const auto records = records_of(file);
  struct Expected {
    uint32_t first, count, flags;
  };
  // Runs break where the data changes kind and at every chunk edge. Units 20 to 127 and unit 128
  // are both data, yet they form two records, {20, 108} and {128, 1}, because unit 128 starts
  // chunk 1. Data records carry flags 5 and zero records flags 3.
  const Expected expected[] = {{0, 10, 5}, {10, 10, 3}, {20, 108, 5}, {128, 1, 5}, {129, 2, 3}};
  ASSERT_EQ(records.size(), std::size(expected));
  uint64_t offset = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].first_unit, expected[i].first) << i;
    EXPECT_EQ(records[i].unit_count, expected[i].count) << i;
    EXPECT_EQ(records[i].flags, expected[i].flags) << i;
    // Zero runs take no space in the data area; only data records move the running offset forward.
    if (records[i].flags == 3) {
      EXPECT_EQ(records[i].offset, 0u);
      EXPECT_EQ(records[i].stored_size, 0u);
    } else {
      EXPECT_EQ(records[i].offset, offset) << "blocks are stored back to back from offset 0";
      offset += records[i].stored_size;
    }
  }
  MemoryByteSource source(file);
  UifHeader header;
  ASSERT_EQ(read_uif_header(source, 0, &header), UifStatus::kOk);
  // The tag area begins where the last stored block ends, so its offset equals the sum of the
  // stored sizes.
  EXPECT_EQ(header.trailer.tag_area_offset, offset);
  // 262144 + 4096 + 5 bytes are 131 units: 128 + 2 full units and one more holding only 5 bytes.
  EXPECT_EQ(header.trailer.unit_count, 131u);
  EXPECT_EQ(header.trailer.last_unit_bytes, 5u);
}

TEST(UifWriterFormat, IncompressibleRunIsStoredRaw) {
  // The stream is exactly one chunk, so each method is expected to give a single record.
  Bytes stream(kChunk);
  uint64_t x = 88172645463325252ull;
  for (auto& b : stream) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    b = static_cast<uint8_t>(x >> 32);  // full entropy: no all-zero unit in practice
  }
  for (uint8_t method : {0, 1}) {
    UifFormatWriteParams params;
    params.method = method;
    Bytes file;
    ASSERT_EQ(write_uif(stream, params, &file), UifWriteResult::kOk);
    const auto records = records_of(file);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].flags, 1u) << "method " << int(method);
    // The block is stored raw, flags 1, at its full chunk size and at offset 0, so the file begins
    // with the stream's own bytes.
    EXPECT_EQ(records[0].stored_size, kChunk);
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), file.begin()));
  }
}

TEST(UifWriterFormat, AllZeroImageHasOnlyZeroRunsAndACompressedTable) {
  Bytes file;
  ASSERT_EQ(write_uif(Bytes(2 * kChunk + 3 * kUnit, 0), {}, &file), UifWriteResult::kOk);
  const auto records = records_of(file);
  // 2 * kChunk + 3 * kUnit splits into chunks of 128, 128 and 3 units, one zero record each, and
  // no data is stored at all.
  ASSERT_EQ(records.size(), 3u);  // one per chunk
  for (const auto& r : records) EXPECT_EQ(r.flags, 3u);
  MemoryByteSource source(file);
  UifHeader header;
  ASSERT_EQ(read_uif_header(source, 0, &header), UifStatus::kOk);
  EXPECT_EQ(header.trailer.tag_area_offset, 0u);  // empty data area
  UifTag tag;
  ASSERT_TRUE(find_uif_tag(source, header, kUifTagBlockTable, &tag));
  uint8_t flag[4];
  ASSERT_TRUE(source.read_at(tag.content_offset, flag, 4));
  // The first four bytes of the block table tag's content are expected to read 1, the value this
  // test takes as a compressed table.
  EXPECT_EQ(load_le32(flag), 1u);
  EXPECT_EQ(verify_uif_digest(source, nullptr), UifStatus::kOk);
}

TEST(UifWriterFormat, TrailerVersionKeysAndTags) {
  struct Case {
    uint8_t method;
    uint32_t key_index;
    bool password;
    uint16_t version;
    uint8_t stored_key;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {0, 0, false, 1, 0, {"blhr"}},
      {0, 3, false, 2, 3, {"blhr"}},
      {0, 20, false, 1, 0, {"blhr"}},  // dropped
      {0, 3, true, 1, 0, {"bsdr", "blhr"}},
      {1, 0, false, 3, 0, {"blhr"}},
      {1, 16, false, 3, 16, {"blhr"}},
      {2, 20, false, 4, 20, {"blhr"}},
      {2, 0x1FF, false, 4, 0xFF, {"blhr"}},  // the mask is 8 bits
      {2, 7, true, 4, 0, {"bsdr", "blhr"}},
  };
  // 5000 bytes make 3 units, since 5000 / 2048 rounds up to 3, and the last unit holds 5000 - 4096
  // = 904 bytes, as the checks at offsets 16 and 24 expect.
  const Bytes stream = containers_test::image_bytes(5000, 9);
  for (const Case& c : cases) {
    UifFormatWriteParams params;
    params.method = c.method;
    params.key_index = c.key_index;
    params.key_selector = 0x21;
    if (c.password) {
      // A password sets flags 1, which shows at trailer offset 12, adds a "bsdr" tag ahead of
      // "blhr", and leaves the stored key byte at 0.
      params.flags = 1;
      params.password_key = des_schedules_for_phrase("pw");
    }
    Bytes file;
    ASSERT_EQ(write_uif(stream, params, &file), UifWriteResult::kOk);
    // The trailer is the last 64 bytes of the file, and each field is read at a fixed offset from
    // its start.
    const uint8_t* t = file.data() + file.size() - 64;
    EXPECT_EQ(std::memcmp(t, "bbis", 4), 0);
    EXPECT_EQ(load_le32(t + 4), 64u);
    EXPECT_EQ(load_le16(t + 8), c.version) << int(c.method) << "/" << c.key_index;
    EXPECT_EQ(load_le16(t + 10), 8);
    EXPECT_EQ(load_le32(t + 12), c.password ? 1u : 0u);
    EXPECT_EQ(load_le32(t + 16), 3u);
    EXPECT_EQ(load_le32(t + 20), 2048u);
    EXPECT_EQ(load_le32(t + 24), 5000u - 4096u);
    // The tag area's offset plus its length reach the end of the file, so nothing follows the
    // tags.
    EXPECT_EQ(load_le64(t + 28) + load_le32(t + 36), file.size());  // tag area runs to the end
    EXPECT_EQ(t[56], c.stored_key) << int(c.method) << "/" << c.key_index;
    EXPECT_EQ(t[57], c.method);
    // The key selector byte is written only for method 2; the other methods leave it 0 although
    // 0x21 is passed every time.
    EXPECT_EQ(t[58], c.method == 2 ? 0x21 : 0);
    EXPECT_EQ(Bytes(t + 59, t + 64), Bytes(5, 0));
    EXPECT_EQ(tag_names(file), c.tags);
  }
}

TEST(UifWriterFormat, TagsOfATypeNineFile) {
  MemorySource source(containers_test::image_bytes(10000, 10));
  source.table = Bytes(64 + 68, 0x42);
  // The table begins with its own length, 132, as a little-endian 32-bit value; the rest is
  // filler.
  store_le32(source.table.data(), static_cast<uint32_t>(source.table.size()));
  source.descriptor_kind = 3;
  source.descriptor_bytes = containers_test::image_bytes(3000, 11);
  MemoryTarget target;
  ASSERT_EQ(write_uif_container(source, target, {}), UifWriteResult::kOk);
  // A track table and a descriptor add the "blms" and "blss" tags after "blhr".
  EXPECT_EQ(tag_names(target.bytes), (std::vector<std::string>{"blhr", "blms", "blss"}));
  MemoryByteSource file(target.bytes);
  UifOpenOptions options;
  options.image_type = 9;
  // Opening as type 9 with a required track table fails unless the file carries the table, so a
  // successful open shows the tag was written.
  options.require_track_table = true;
  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(file, options, &image), UifStatus::kOk);
  EXPECT_EQ(image->track_table(), source.table);
  uint32_t kind = 0;
  Bytes descriptor;
  ASSERT_EQ(image->read_descriptor(&kind, &descriptor), UifStatus::kOk);
  EXPECT_EQ(kind, 3u);
  EXPECT_EQ(descriptor, source.descriptor_bytes);

  // NRG: kind 4 without bytes.
  MemorySource nrg(containers_test::image_bytes(3000, 12));
  // The same options are reused, so this file is also opened as type 9 with a required track
  // table.
  nrg.table = source.table;
  nrg.descriptor_kind = 4;
  MemoryTarget nrg_target;
  ASSERT_EQ(write_uif_container(nrg, nrg_target, {}), UifWriteResult::kOk);
  MemoryByteSource nrg_file(nrg_target.bytes);
  ASSERT_EQ(UifImage::open(nrg_file, options, &image), UifStatus::kOk);
  ASSERT_EQ(image->read_descriptor(&kind, &descriptor), UifStatus::kOk);
  EXPECT_EQ(kind, 4u);
  EXPECT_TRUE(descriptor.empty());
}

TEST(UifWriterFormat, OutputDoesNotDependOnTheThreadCount) {
  // Six full chunks and a 1234-byte tail give seven chunks, enough to spread work over two and
  // four threads.
  const Bytes stream = containers_test::image_bytes(6 * kChunk + 1234, 13);
  for (uint8_t method : {0, 2}) {
    UifFormatWriteParams params;
    params.method = method;
    params.key_index = method == 2 ? 0x0C : 5;
    params.threads = 1;
    Bytes one;
    ASSERT_EQ(write_uif(stream, params, &one), UifWriteResult::kOk);
    for (unsigned threads : {2u, 4u}) {
      params.threads = threads;
      Bytes many;
      ASSERT_EQ(write_uif(stream, params, &many), UifWriteResult::kOk);
      // Whatever the thread count, blocks and records are expected in stream order, so the files
      // must match byte for byte.
      EXPECT_TRUE(many == one) << "method " << int(method) << ", " << threads << " threads";
    }
  }
}

TEST(UifWriterFormat, ProgressReportsBothPhasesAndCanStop) {
  const Bytes stream = containers_test::image_bytes(3 * kChunk + 10, 14);
  std::vector<std::tuple<UifWritePhase, uint64_t, uint64_t>> calls;
  UifFormatWriteParams params;
  params.progress = [&](UifWritePhase phase, uint64_t total, uint64_t done) {
    calls.emplace_back(phase, total, done);
    return true;
  };
  Bytes file;
  ASSERT_EQ(write_uif(stream, params, &file), UifWriteResult::kOk);
  const uint64_t size = stream.size();
  // Compression reports once before the first chunk and once after each of the four chunks (three
  // full, one of 10 bytes), giving calls 0 to 4; digest calls follow from index 5.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], std::make_tuple(UifWritePhase::kCompressing, size, uint64_t{0}));
  EXPECT_EQ(calls[1], std::make_tuple(UifWritePhase::kCompressing, size, uint64_t{kChunk}));
  EXPECT_EQ(calls[3], std::make_tuple(UifWritePhase::kCompressing, size, uint64_t{3 * kChunk}));
  EXPECT_EQ(calls[4], std::make_tuple(UifWritePhase::kCompressing, size, size));
  // The digest phase counts every byte of the file except the last 64, the trailer.
  const uint64_t digested = file.size() - 64;
  EXPECT_EQ(calls[5], std::make_tuple(UifWritePhase::kDigest, digested, uint64_t{0}));
  EXPECT_EQ(calls.back(), std::make_tuple(UifWritePhase::kDigest, digested, digested));

  // Stopping while compressing gives 5, while digesting 4.
  for (auto [stop_phase, expected] : {std::make_pair(UifWritePhase::kCompressing, UifWriteResult::kStopped),
                                      std::make_pair(UifWritePhase::kDigest, UifWriteResult::kDigestFailed)}) {
    // Each callback lets the phase start at done 0 and stops it at the first later call; the
    // result code shows which phase was cut off.
    params.progress = [stop_phase = stop_phase](UifWritePhase phase, uint64_t, uint64_t done) {
      return !(phase == stop_phase && done > 0);
    };
    EXPECT_EQ(write_uif(stream, params, &file), expected);
  }
}

TEST(UifWriterFormat, FailuresGiveTheirResultCodes) {
  const Bytes stream = containers_test::image_bytes(3 * kChunk, 15);
  Bytes file;

  // An empty stream is refused as a source failure, and nothing is written to the target.
  EXPECT_EQ(write_uif({}, {}, &file), UifWriteResult::kSourceFailed);  // empty source
  EXPECT_TRUE(file.empty());

  MemorySource no_size(stream);
  no_size.fail_size = true;
  // The source fails when asked for its size, and then after its first read.
  EXPECT_EQ(write_uif(stream, {}, &file, &no_size), UifWriteResult::kSourceFailed);

  MemorySource short_read(stream);
  short_read.reads_before_failure = 1;
  EXPECT_EQ(write_uif(stream, {}, &file, &short_read), UifWriteResult::kSourceFailed);

  MemorySource source(stream);
  MemoryTarget full;
  // A target that takes only 1000 bytes cannot hold a three-chunk file.
  full.limit = 1000;
  EXPECT_EQ(write_uif_container(source, full, {}), UifWriteResult::kTargetFailed);

  MemorySource source2(stream);
  MemoryTarget unreadable;
  unreadable.fail_reads = true;
  // A write that succeeds but cannot be read back fails in the digest phase, so the digest is
  // computed by reading the target.
  EXPECT_EQ(write_uif_container(source2, unreadable, {}), UifWriteResult::kDigestFailed);

  struct BadOption {
    const char* name;
    std::function<void(UifFormatWriteParams&)> change;
  };
  const BadOption bad[] = {
      {"unit size 0", [](auto& p) { p.unit_size = 0; }},
      {"units per block 0", [](auto& p) { p.units_per_block = 0; }},
      {"units per block negative", [](auto& p) { p.units_per_block = -128; }},
      {"method 3", [](auto& p) { p.method = 3; }},
      {"chunk above the readers' block limit", [](auto& p) { p.units_per_block = int32_t(kUifMaxBlockBytes / 2048 + 1); }},
  };
  // Each params object starts from the defaults and changes one field, so every result code comes
  // from that one bad option.
  for (const BadOption& b : bad) {
    UifFormatWriteParams params;
    b.change(params);
    EXPECT_EQ(write_uif(stream, params, &file), UifWriteResult::kBadOptions) << b.name;
  }
}

TEST(UifWriterFormat, OtherUnitSizesAndChunkSizes) {
  const Bytes stream = containers_test::image_bytes(100000, 16);
  // 2352 does not divide 100000, so that case ends in a partial unit; 4096 x 1 puts one unit in
  // each block.
  for (auto [unit, per_block] : {std::pair{512u, 16}, std::pair{2352u, 27}, std::pair{4096u, 1}}) {
    UifFormatWriteParams params;
    params.unit_size = unit;
    params.units_per_block = per_block;
    Bytes file;
    ASSERT_EQ(write_uif(stream, params, &file), UifWriteResult::kOk);
    MemoryByteSource source(file);
    std::unique_ptr<UifImage> image;
    ASSERT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk);
    Bytes out(stream.size());
    size_t done = 0;
    ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
    EXPECT_TRUE(out == stream) << unit << " x " << per_block;
    // No record may span more units than one block holds.
    for (const auto& r : image->blocks().records()) EXPECT_LE(r.unit_count, uint32_t(per_block));
  }
}

}  // namespace
}  // namespace corv
