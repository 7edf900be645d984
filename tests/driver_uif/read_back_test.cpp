// UIF files written by the tray program's format writer, read back through
// the driver's kind 4 and kind 5 sources byte for byte: directly with
// read_bytes, and with READ (10) / READ CD through the drive's executor.
#include <gtest/gtest.h>

#include "driver/image/uif_trailer_probe.h"
#include "tests/driver_uif/drive_reads.h"
#include "tests/driver_uif/uif_sources_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::uif_test {
namespace {

using corv::testing::TempDir;

// Writes, opens and checks one type 8 file of `stream`.
void check_single_track(const TempDir& dir, const Bytes& stream, const UifFileOptions& options) {
  SCOPED_TRACE(describe(options) + ", " + std::to_string(stream.size()) + " bytes");
  const std::string path = dir.file("single.uif");
  ASSERT_TRUE(write_uif(path, stream, options));
  EXPECT_EQ(probe_uif_image_type(path.c_str()), kUifTypeSingleTrack);
  ImageSource* source = open_uif(8, path, options.password);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->kind(), ImageKind::kUifSingleTrack);
  EXPECT_EQ(source->path(), path);
  expect_read_bytes_deliver(*source, stream);
  expect_single_track_commands_deliver(source, stream);
}

// Writes, opens and checks one type 9 file of `disc`.
void check_track_table(const TempDir& dir, TableDisc disc, UifFileOptions options) {
  SCOPED_TRACE(describe(options) + ", " + std::to_string(disc.stream.size()) + " bytes");
  const std::string path = dir.file("table.uif");
  options.track_table = disc.table;
  ASSERT_TRUE(write_uif(path, disc.stream, options));
  EXPECT_EQ(probe_uif_image_type(path.c_str()), kUifTypeTrackTable);
  ImageSource* source = open_uif(9, path, options.password);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->kind(), ImageKind::kUifTrackTable);
  expect_read_bytes_deliver(*source, disc.stream);
  expect_table_commands_deliver(source, disc);
}

// Every method with every kind of key: none (0), built-in pass phrase or
// cascade mask (3, 16), out of range for the pass phrases (20), and a user
// password, which overrides the key index.
TEST(UifReadBack, EveryMethodAndKeyOnBothImageTypes) {
  TempDir dir;
  const Bytes stream = pattern_bytes(kChunk + kUnit, 11);  // a chunk plus one unit
  const TableDisc disc = make_table_disc(120, 10, 12);       // crosses the first chunk too
  for (uint8_t method : {0, 1, 2}) {
    for (uint32_t key_index : {0u, 3u, 16u, 20u}) {
      for (const char* password : {"", "pass word"}) {
        UifFileOptions options;
        options.method = method;
        options.key_index = key_index;
        options.password = password;
        check_single_track(dir, stream, options);
        check_track_table(dir, disc, options);
      }
    }
  }
}

// Method 2's key selector changes the masks: 1 enciphers the block table
// with the key index's mask, 15 leaves the data (and "blms") unciphered.
TEST(UifReadBack, CascadeKeySelectorsThatChangeTheMasks) {
  TempDir dir;
  const TableDisc disc = make_table_disc(40, 3, 21);
  for (uint32_t selector : {1u, 15u, 31u}) {
    UifFileOptions options;
    options.method = 2;
    options.key_index = 0x5A;
    options.key_selector = selector;
    check_track_table(dir, disc, options);
  }
}

TEST(UifReadBack, SizesFromTenBytesToAChunkPlusOneUnitAndAllZero) {
  TempDir dir;
  struct Size {
    size_t bytes;
    bool zero;
  };
  const Size sizes[] = {{10, false}, {kUnit, false}, {kChunk + kUnit, false},
                        {10, true},  {kUnit, true},  {kChunk + kUnit, true}};
  UifFileOptions plain;
  UifFileOptions protected_lzma;
  protected_lzma.method = 1;
  protected_lzma.password = "secret";
  UifFileOptions cascade;
  cascade.method = 2;
  cascade.key_index = 3;
  for (const UifFileOptions& options : {plain, protected_lzma, cascade}) {
    for (const Size& size : sizes) {
      const Bytes stream = size.zero ? Bytes(size.bytes, 0) : pattern_bytes(size.bytes, 31);
      check_single_track(dir, stream, options);
    }
    check_track_table(dir, make_table_disc(1, 0, 32), options);
    check_track_table(dir, make_table_disc(130, 0, 33, /*zero_data=*/true), options);
  }
}

TEST(UifReadBack, TheLastSectorOfAStreamThatEndsInsideItIsCutAtTheStreamEnd) {
  TempDir dir;
  const Bytes stream = pattern_bytes(5 * kUnit + 700, 41);
  const std::string path = dir.file("odd.uif");
  ASSERT_TRUE(write_uif(path, stream, UifFileOptions{}));
  ImageSource* source = open_uif(8, path);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->size(), int64_t(stream.size()));
  Bytes got(kUnit, 0xEE);
  uint32_t bytes = 0;
  EXPECT_EQ(source->read_bytes(5 * kUnit, got.data(), kUnit, &bytes), 0u);
  ASSERT_EQ(bytes, 700u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 700, stream.begin() + 5 * kUnit));
  // Five whole sectors: the partial one is not a sector of the disc.
  DriveContext drive;
  mount(drive, source);
  const CommandResult r = read10(drive, 5, 1);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.sense, sense::kReadErrorStreaming);
}

}  // namespace
}  // namespace ondrel::uif_test
