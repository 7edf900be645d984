// Reads over blocks that cannot be read or decoded: the read stops there
// with the bytes so far (code 0), the drive reports a failed command, and
// nothing else is disturbed. Also the lookup over records in any order, zero
// runs that are never allocated, and the one-block cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "driver/image/uif/uif_single_track_source.h"
#include "shared/codec/zlib_codec.h"
#include "shared/records/endian.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/trailer.h"
#include "tests/driver_uif/drive_reads.h"
#include "tests/driver_uif/uif_sources_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::uif_test {
namespace {

using corv::UifBlockRecord;
using corv::testing::TempDir;
namespace blk = corv::uif_block;

Bytes units_of(uint8_t fill, uint32_t units) { return Bytes(size_t(units) * kUnit, fill); }

Bytes zlib(const Bytes& raw) {
  Bytes out(corv::zlib_compress_bound(raw.size()));
  size_t n = out.size();
  EXPECT_EQ(corv::zlib_compress(out.data(), &n, raw.data(), raw.size(), -1), corv::CodecStatus::kOk);
  out.resize(n);
  return out;
}

UifBlockRecord record(uint64_t offset, uint32_t stored, uint32_t first, uint32_t count, uint32_t flags) {
  UifBlockRecord r;
  r.offset = offset;
  r.stored_size = stored;
  r.first_unit = first;
  r.unit_count = count;
  r.flags = flags;
  return r;
}

struct FaultCase {
  const char* what;
  Bytes data_area;
  std::vector<UifBlockRecord> records;
  uint32_t unit_count;
  Bytes delivered;  // what a read of the whole stream returns
};

TEST(UifReadFaults, AReadStopsAtTheFirstUnitItCannotDeliver) {
  TempDir dir;
  const Bytes a = units_of('A', 1), b = units_of('B', 1), c_unit = units_of('C', 1);
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Bytes abc = cat({a, b, c_unit});  // three units, stored raw one after the other
  const Bytes two_units = cat({a, b});
  const Bytes packed = zlib(two_units);
  const Bytes packed_short = zlib(a);  // claims two units, holds one
  const Bytes shortened_raw = cat({a, Bytes(1000, 'B')});
  // A genuine block one unit longer than a reader decodes: a few kilobytes
  // that would expand to more than 64 MiB of memory.
  const uint32_t oversized_units = uint32_t(corv::kUifMaxBlockBytes / kUnit + 1);
  const Bytes oversized = zlib(Bytes(size_t(oversized_units) * kUnit, 0));
  Bytes garbage(700);
  std::mt19937 rng(7);
  for (auto& g : garbage) g = uint8_t(rng());

  const FaultCase cases[] = {
      {"all good", abc, {record(0, kUnit, 0, 1, blk::kRawData), record(kUnit, kUnit, 1, 1, blk::kRawData),
                          record(2 * kUnit, kUnit, 2, 1, blk::kRawData)}, 3, abc},
      {"records stored out of order", abc,
       {record(2 * kUnit, kUnit, 2, 1, blk::kRawData), record(0, kUnit, 0, 1, blk::kRawData),
        record(kUnit, kUnit, 1, 1, blk::kRawData)}, 3, abc},
      {"record without the stored bit", abc,
       {record(0, kUnit, 0, 1, blk::kRawData), record(kUnit, kUnit, 1, 1, blk::kFlagCompressed),
        record(2 * kUnit, kUnit, 2, 1, blk::kRawData)}, 3, a},
      {"stored bytes past the end of the file", abc,
       {record(0, kUnit, 0, 1, blk::kRawData), record(uint64_t(1) << 40, kUnit, 1, 1, blk::kRawData),
        record(2 * kUnit, kUnit, 2, 1, blk::kRawData)}, 3, a},
      {"stored size past the end of the file", abc,
       {record(0, kUnit, 0, 1, blk::kRawData), record(kUnit, 0x40000000, 1, 1, blk::kRawData),
        record(2 * kUnit, kUnit, 2, 1, blk::kRawData)}, 3, a},
      {"unit without a record", abc,
       {record(0, kUnit, 0, 1, blk::kRawData), record(2 * kUnit, kUnit, 2, 1, blk::kRawData)}, 3, a},
      {"raw block stored shorter than its units", shortened_raw,
       {record(0, uint32_t(shortened_raw.size()), 0, 2, blk::kRawData)}, 2, cat({a, Bytes(1000, 'B'),
                                                                               Bytes(kUnit - 1000, 0)})},
      {"compressed block", packed, {record(0, uint32_t(packed.size()), 0, 2, blk::kCompressedData)}, 2, two_units},
      {"compressed block that decodes short", cat({a, packed_short}),
       {record(0, kUnit, 0, 1, blk::kRawData),
        record(kUnit, uint32_t(packed_short.size()), 1, 2, blk::kCompressedData)}, 3, a},
      {"compressed garbage", cat({a, garbage}),
       {record(0, kUnit, 0, 1, blk::kRawData), record(kUnit, uint32_t(garbage.size()), 1, 1, blk::kCompressedData)},
       2, a},
      {"compressed block longer than a reader decodes", cat({a, oversized}),
       {record(0, kUnit, 0, 1, blk::kRawData),
        record(kUnit, uint32_t(oversized.size()), 1, oversized_units, blk::kCompressedData)}, 3, a},
      // A zero run is served without memory of its size: 2^32 - 1 units
      // would be 8 TiB.
      {"zero run of 2^32 - 1 units", a,
       {record(0, kUnit, 0, 1, blk::kRawData), record(0, 0, 1, 0xFFFFFFFF, blk::kZeroRun)}, 3,
       cat({a, Bytes(2 * kUnit, 0)})},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("fault.uif");
    ASSERT_TRUE(corv::testing::write_file(path, build_uif(c.data_area, c.records, c.unit_count)));
    ImageSource* source = open_uif(8, path);
    ASSERT_NE(source, nullptr);
    const size_t size = size_t(c.unit_count) * kUnit;
    Bytes got(size, 0xEE);
    uint32_t bytes = 0;
    EXPECT_EQ(source->read_bytes(0, got.data(), uint32_t(size), &bytes), 0u);
    got.resize(bytes);
    EXPECT_EQ(got, c.delivered);

    // Through the drive: a command over the bad unit fails, one before it
    // still delivers.
    DriveContext drive;
    mount(drive, source);
    const CommandResult all = read10(drive, 0, uint16_t(c.unit_count));
    EXPECT_EQ(all.ok(), c.delivered.size() == size);
    if (!all.ok()) {
      EXPECT_EQ(all.sense, sense::kInvalidFieldInCdb);
      EXPECT_TRUE(all.data.empty());
    }
    const CommandResult first = read10(drive, 0, 1);
    EXPECT_TRUE(first.ok());
    EXPECT_EQ(first.data, a);
  }
}

// Damaged stored blocks of files from the writer: zlib notices (its stream
// has a check value), LZMA may decode to other bytes; either way reads stay
// defined and the blocks after the damage still read correctly.
TEST(UifReadFaults, DamagedBlocksOfEveryMethod) {
  TempDir dir;
  const Bytes stream = dense_bytes(3 * kChunk, 71);  // every chunk is one stored block
  for (uint8_t method : {0, 1, 2}) {
    SCOPED_TRACE(int(method));
    UifFileOptions options;
    options.method = method;
    options.key_index = method == 2 ? 0xFF : 0;
    const std::string path = dir.file("damaged.uif");
    ASSERT_TRUE(write_uif(path, stream, options));
    Bytes file = corv::testing::read_file(path);
    // The first block starts at offset 0; damage its middle.
    for (size_t at = 100; at < 4000; at += 97) file[at] ^= 0x5A;
    ASSERT_TRUE(corv::testing::write_file(path, file));
    ImageSource* source = open_uif(8, path);
    ASSERT_NE(source, nullptr);
    Bytes got(stream.size());
    uint32_t bytes = 0;
    EXPECT_EQ(source->read_bytes(0, got.data(), uint32_t(got.size()), &bytes), 0u);
    EXPECT_LE(bytes, stream.size());
    if (method == 0) {
      EXPECT_EQ(bytes, 0u) << "zlib's check value catches the damage";
    }
    EXPECT_EQ(source->read_bytes(kChunk, got.data(), uint32_t(2 * kChunk), &bytes), 0u);
    ASSERT_EQ(bytes, 2 * kChunk);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2 * kChunk, stream.begin() + kChunk));
    source->release();
  }
}

// Reads in any order find their record from the cached one, backwards and
// forwards, over many small blocks and zero runs.
TEST(UifReadFaults, ReadsInAnyOrderOverManyRecords) {
  TempDir dir;
  const Bytes stream = pattern_bytes(200 * kUnit + 333, 81);
  UifFileOptions options;
  options.units_per_block = 3;
  const std::string path = dir.file("many.uif");
  ASSERT_TRUE(write_uif(path, stream, options));
  ImageSource* source = open_uif(8, path);
  ASSERT_NE(source, nullptr);
  std::vector<int64_t> offsets;
  for (int64_t at = int64_t(stream.size()) - 1000; at >= 0; at -= 4099) offsets.push_back(at);
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) offsets.push_back(int64_t(rng() % stream.size()));
  Bytes got(9000);
  for (int64_t at : offsets) {
    const size_t want = std::min<size_t>(got.size(), stream.size() - size_t(at));
    uint32_t bytes = 0;
    ASSERT_EQ(source->read_bytes(at, got.data(), uint32_t(got.size()), &bytes), 0u);
    ASSERT_EQ(bytes, want) << "at " << at;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + std::ptrdiff_t(want), stream.begin() + at)) << "at " << at;
  }
  source->release();
}

// The block last decoded stays in memory, and zero runs need no file: with
// the file emptied under the open source, exactly those reads still work.
TEST(UifReadFaults, TheCachedBlockAndZeroRunsNeedNoFileAccess) {
  TempDir dir;
  Bytes stream = dense_bytes(kChunk, 91);
  const Bytes zeros(kChunk, 0), tail = dense_bytes(kChunk, 92);
  stream.insert(stream.end(), zeros.begin(), zeros.end());
  stream.insert(stream.end(), tail.begin(), tail.end());
  const std::string path = dir.file("cache.uif");
  ASSERT_TRUE(write_uif(path, stream, UifFileOptions{}));
  ImageSource* source = open_uif(8, path);
  ASSERT_NE(source, nullptr);
  Bytes got(kUnit);
  uint32_t bytes = 0;
  ASSERT_EQ(source->read_bytes(0, got.data(), kUnit, &bytes), 0u);
  ASSERT_EQ(bytes, kUnit);

  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  auto read_at = [&](size_t at) {
    uint32_t n = 0;
    EXPECT_EQ(source->read_bytes(int64_t(at), got.data(), kUnit, &n), 0u);
    return n == kUnit && std::equal(got.begin(), got.end(), stream.begin() + std::ptrdiff_t(at));
  };
  EXPECT_TRUE(read_at(kChunk - kUnit)) << "the first block is cached";
  EXPECT_TRUE(read_at(kChunk + 5 * kUnit)) << "a zero run reads no file";
  EXPECT_FALSE(read_at(2 * kChunk)) << "the third block is gone with the file";
  EXPECT_FALSE(read_at(0)) << "the cache now holds the zero run";
  source->release();
}

// More than 359999 sectors make DVD media; the disc is all one zero run.
TEST(UifReadFaults, ALargeStreamIsALargeImage) {
  TempDir dir;
  constexpr uint32_t kSectors = 360001;
  const std::string path = dir.file("large.uif");
  ASSERT_TRUE(corv::testing::write_file(path, build_uif({}, {record(0, 0, 0, kSectors, blk::kZeroRun)}, kSectors)));
  ImageSource* source = open_uif(8, path);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->large_image());
  DriveContext drive;
  mount(drive, source);
  const CommandResult capacity = read_capacity(drive);
  ASSERT_TRUE(capacity.ok());
  EXPECT_EQ(corv::load_be32(capacity.data.data()), kSectors - 1);
  const CommandResult last = read10(drive, kSectors - 1, 1);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last.data, Bytes(kUnit, 0));
}

TEST(UifReadFaults, AnEmbeddedTableBeyondCdLengthMakesALargeImage) {
  TempDir dir;
  TableDisc disc = make_table_disc(3, 0, 95);
  // The lead-out entry (third) at 88:55:25 = 400150 frames.
  const uint32_t entries = corv::load_le32(disc.table.data() + corv::track_table::kEntriesOffset.offset);
  uint8_t* lead_out = disc.table.data() + entries + 2 * corv::zvx_track::kSize;
  lead_out[corv::zvx_track::kPmin.offset] = 88;
  lead_out[corv::zvx_track::kPsec.offset] = 55;
  lead_out[corv::zvx_track::kPframe.offset] = 25;
  UifFileOptions options;
  options.track_table = disc.table;
  const std::string path = dir.file("large9.uif");
  ASSERT_TRUE(write_uif(path, disc.stream, options));
  ImageSource* source = open_uif(9, path);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->large_image());
  source->release();
}

}  // namespace
}  // namespace ondrel::uif_test
