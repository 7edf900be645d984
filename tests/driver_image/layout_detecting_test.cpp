// Kind 3: finding the sector layout from the volume descriptors of real
// images (ISO 9660 by xorriso, UDF by mkudffs, raw images derived from the
// ISO), the logical size, and the logical-to-file mapping of read_bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/image/file/kernel_file.h"
#include "driver/image/layout_detecting/layout_detecting_source.h"
#include "tests/driver_image/shared_images.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel {
namespace {

using corv::testing::RawLayout;
using corv::testing::TempDir;

struct Opened {
  LayoutDetectingSource* source = new LayoutDetectingSource();
  uint32_t code = 0;
  explicit Opened(const std::string& path) { code = source->open(path.c_str()); }
  ~Opened() { source->release(); }
};

// The logical bytes kind 3 must deliver for `image`: the image with its first
// 16 sectors zeroed.
std::vector<uint8_t> expected_logical(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> v(image.begin(), image.begin() + std::ptrdiff_t(image.size() / 2048 * 2048));
  std::memset(v.data(), 0, std::min<std::size_t>(v.size(), 32768));
  return v;
}

// Reads the whole logical space in pieces of `piece` bytes that cross sector
// boundaries at odd places.
std::vector<uint8_t> read_all(ImageSource& s, uint32_t piece) {
  std::vector<uint8_t> out(std::size_t(s.size()));
  for (int64_t at = 0; at < s.size(); at += piece) {
    const uint32_t want = uint32_t(std::min<int64_t>(piece, s.size() - at));
    uint32_t got = 0;
    EXPECT_EQ(s.read_bytes(at, out.data() + at, want, &got), 0u);
    EXPECT_EQ(got, want) << "at " << at;
  }
  return out;
}

TEST(LayoutDetecting, RealImagesFoundWithTheirSizeAndBytes) {
  ASSERT_FALSE(test::iso_path().empty()) << "xorriso failed";
  const std::vector<uint8_t>& iso = test::iso_bytes();
  ASSERT_EQ(iso.size() % 2048, 0u);
  const uint32_t n = uint32_t(iso.size() / 2048);
  const std::vector<uint8_t> expected = expected_logical(iso);
  const TempDir& dir = test::shared_dir();

  struct Case {
    const char* name;
    RawLayout layout;
    bool raw;
  } cases[] = {
      {"plain.iso", RawLayout::kMode1_2352, false},
      {"mode1.bin", RawLayout::kMode1_2352, true},
      {"mode2form1.bin", RawLayout::kMode2Form1_2352, true},
      {"mode2.2336", RawLayout::kMode2_2336, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = test::iso_path();
    uint64_t first = 32768;
    uint32_t stride = 2048;
    if (c.raw) {
      path = dir.file(c.name);
      ASSERT_TRUE(corv::testing::write_file(path, corv::testing::make_raw_image(iso, c.layout)));
      stride = corv::testing::raw_stride(c.layout);
      first = 16ull * stride + corv::testing::raw_user_offset(c.layout);
    }
    Opened o(path);
    ASSERT_EQ(o.code, 0u);
    EXPECT_EQ(o.source->layout().first, first);
    EXPECT_EQ(o.source->layout().stride, stride);
    // N stored sectors give N sectors, also for the raw layouts.
    EXPECT_EQ(o.source->sector_count(), n);
    EXPECT_EQ(o.source->size(), int64_t(n) * 2048);
    EXPECT_FALSE(o.source->large_image());
    EXPECT_EQ(read_all(*o.source, 5000), expected);
    // Past the end: nothing, and still code 0.
    uint8_t b[16];
    uint32_t got = 7;
    EXPECT_EQ(o.source->read_bytes(o.source->size(), b, sizeof b, &got), 0u);
    EXPECT_EQ(got, 0u);
  }
}

TEST(LayoutDetecting, RawLayoutFirstOffsets) {
  // The documented offsets of the first descriptor's user data.
  EXPECT_EQ(16 * 2352 + corv::testing::raw_user_offset(RawLayout::kMode1_2352), 37648u);
  EXPECT_EQ(16 * 2352 + corv::testing::raw_user_offset(RawLayout::kMode2Form1_2352), 37656u);
  EXPECT_EQ(16 * 2336 + corv::testing::raw_user_offset(RawLayout::kMode2_2336), 37384u);
}

TEST(LayoutDetecting, LogicalSizeCountsEveryWholeStoredSector) {
  // N stored sectors of any stride give N sectors: 16 zero sectors plus the
  // N - 16 from the first descriptor on.
  struct Case {
    uint32_t stride, user_offset;
  } cases[] = {{2048, 0}, {2352, 16}, {2352, 24}, {2336, 8}, {2448, 16}};
  for (const auto& c : cases) {
    for (int64_t n : {17, 18, 1000}) {
      const VolumeLayout layout{16ull * c.stride + c.user_offset, c.stride};
      const int64_t file = n * c.stride;
      EXPECT_EQ(logical_size_of_layout(file, layout), n * 2048) << c.stride << " x " << n;
      // One user byte short of the last sector: it no longer counts.
      const int64_t short_file = (n - 1) * c.stride + c.user_offset + 2047;
      EXPECT_EQ(logical_size_of_layout(short_file, layout), (n - 1) * 2048) << c.stride << " x " << n;
    }
  }
  // Less than one sector of user data after the first descriptor.
  EXPECT_EQ(logical_size_of_layout(32768 + 100, VolumeLayout{32768, 2048}), 16 * 2048);
}

TEST(LayoutDetecting, RawImageWithSubchannelIsBeyondTheStrideLimit) {
  // 2448 bytes per sector exceed the 2352-byte stride limit of the scan, so
  // such an image is not mounted by path.
  const auto raw = corv::testing::make_raw_image(test::tiny_plain_image(40), RawLayout::kMode1_2448);
  TempDir dir;
  ASSERT_TRUE(corv::testing::write_file(dir.file("sub.2448"), raw));
  Opened o(dir.file("sub.2448"));
  EXPECT_EQ(o.code, 3u);
  EXPECT_FALSE(o.source->is_open());
}

TEST(LayoutDetecting, UdfOnlyImageStartsWithBea01) {
  ASSERT_FALSE(test::udf_path().empty()) << "mkudffs failed";
  const auto udf = corv::testing::read_file(test::udf_path());
  ASSERT_EQ(0, std::memcmp(udf.data() + 32768, "\0BEA01\1", 7));
  Opened o(test::udf_path());
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(o.source->layout().first, 32768u);
  EXPECT_EQ(o.source->layout().stride, 2048u);  // NSR03 qualifies as NSR0x
  EXPECT_EQ(o.source->size(), int64_t(udf.size()));
  EXPECT_EQ(read_all(*o.source, 65536), expected_logical(udf));
}

TEST(LayoutDetecting, TruncatedRawImageCountsOnlyWholeUserData) {
  const auto image = test::tiny_plain_image(40);
  auto raw = corv::testing::make_raw_image(image, RawLayout::kMode1_2352);
  TempDir dir;
  struct Case {
    std::size_t cut;  // bytes removed from the end
    uint32_t sectors;
  } cases[] = {
      {0, 40},
      {288, 40},   // EDC/ECC of the last sector gone, user data whole
      {289, 39},   // last user byte gone
      {2352, 39},
      {2353, 39},        // one byte of the EDC/ECC of the sector before
      {2352 + 289, 38},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("cut" + std::to_string(c.cut));
    ASSERT_TRUE(corv::testing::write_file(path, std::vector<uint8_t>(raw.begin(), raw.end() - std::ptrdiff_t(c.cut))));
    Opened o(path);
    ASSERT_EQ(o.code, 0u) << c.cut;
    EXPECT_EQ(o.source->sector_count(), c.sectors) << c.cut;
  }
  // A plain image keeps its size rounded down to 2048.
  auto plain = image;
  plain.resize(plain.size() - 100);
  ASSERT_TRUE(corv::testing::write_file(dir.file("plain"), plain));
  Opened o(dir.file("plain"));
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(o.source->sector_count(), 39u);
}

TEST(LayoutDetecting, FirstSixteenSectorsReadAsZerosWhateverTheFileHolds) {
  ASSERT_FALSE(test::iso_path().empty());
  auto iso = test::iso_bytes();
  std::memset(iso.data(), 0xAB, 32768);  // boot code, partition table...
  TempDir dir;
  ASSERT_TRUE(corv::testing::write_file(dir.file("boot.iso"), iso));
  Opened o(dir.file("boot.iso"));
  ASSERT_EQ(o.code, 0u);
  std::vector<uint8_t> buf(40000, 0xEE);
  uint32_t got = 0;
  ASSERT_EQ(o.source->read_bytes(100, buf.data(), 40000, &got), 0u);
  ASSERT_EQ(got, 40000u);
  for (std::size_t i = 0; i < 32668; ++i) ASSERT_EQ(buf[i], 0) << i;
  EXPECT_EQ(0, std::memcmp(buf.data() + 32668, iso.data() + 32768, 40000 - 32668));
}

// A synthetic file of `size` bytes with descriptors (type, identifier) at
// the given offsets.
struct Descriptor {
  uint64_t at;
  uint8_t type;
  const char* id;
  uint8_t version = 1;
};
std::vector<uint8_t> with_descriptors(std::size_t size, std::initializer_list<Descriptor> ds) {
  std::vector<uint8_t> v(size, 0);
  for (const auto& d : ds) {
    if (d.at + 7 > size) {
      ADD_FAILURE() << "descriptor at " << d.at << " outside " << size;
      continue;
    }
    v[d.at] = d.type;
    std::memcpy(v.data() + d.at + 1, d.id, 5);
    v[d.at + 6] = d.version;
  }
  return v;
}

TEST(LayoutDetecting, ScanRulesOnSyntheticFiles) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
    uint64_t first;
    uint32_t stride;
  } cases[] = {
      {"first descriptor split between the first two reads",
       with_descriptors(30000, {{2348, 1, "CD001"}, {2348 + 2352, 0xFF, "CD001"}}), 0, 2348, 2352},
      {"only the type byte in the first read", with_descriptors(30000, {{2351, 1, "CD001"}, {2351 + 2000, 2, "CD001"}}),
       0, 2351, 2000},
      {"second descriptor split between two later reads",
       with_descriptors(30000, {{2344, 1, "CD001"}, {4696, 0xFF, "CD001"}}), 0, 2344, 2352},
      {"stride of 2352 accepted", with_descriptors(30000, {{100, 1, "CD001"}, {2452, 2, "CD001"}}), 0, 100, 2352},
      {"stride above 2352", with_descriptors(30000, {{100, 1, "CD001"}, {2453, 2, "CD001"}}), 3, 0, 0},
      {"boot record first", with_descriptors(40000, {{32768, 0, "CD001"}, {34816, 1, "CD001"}}), 3, 0, 0},
      {"supplementary descriptor first", with_descriptors(40000, {{32768, 2, "CD001"}, {34816, 1, "CD001"}}), 3, 0, 0},
      {"BEA01 then NSR02", with_descriptors(40000, {{32768, 0, "BEA01"}, {34816, 0, "NSR02"}}), 0, 32768, 2048},
      {"BOOT2 and TEA01 qualify", with_descriptors(40000, {{32768, 0, "BOOT2"}, {34816, 0, "TEA01"}}), 0, 32768, 2048},
      {"version byte not 1 is no descriptor",
       with_descriptors(40000, {{1000, 1, "CD001", 2}, {32768, 1, "CD001"}, {34816, 0xFF, "CD001"}}), 0, 32768, 2048},
      {"unknown identifier is no descriptor",
       with_descriptors(40000, {{1000, 1, "CDW02"}, {32768, 1, "CD001"}, {34816, 0xFF, "CD001"}}), 0, 32768, 2048},
      {"one descriptor only", with_descriptors(40000, {{32768, 1, "CD001"}}), 3, 0, 0},
      {"empty file", {}, 3, 0, 0},
      {"file shorter than a descriptor", std::vector<uint8_t>{1, 'C', 'D', '0'}, 3, 0, 0},
      {"second descriptor in the last bytes of a short file",
       with_descriptors(107, {{0, 1, "CD001"}, {100, 0xFF, "CD001"}}), 0, 0, 100},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("f.bin");
    ASSERT_TRUE(corv::testing::write_file(path, c.bytes));
    KernelFile* f = kfile_open(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    VolumeLayout layout;
    EXPECT_EQ(scan_volume_descriptors(f, &layout), c.code);
    if (c.code == 0) {
      EXPECT_EQ(layout.first, c.first);
      EXPECT_EQ(layout.stride, c.stride);
    }
    kfile_close(f);
  }
}

TEST(LayoutDetecting, OnlyTheFirstFourMebibytesAreSearched) {
  TempDir dir;
  const auto head = test::tiny_plain_image(18);
  struct Case {
    int64_t pvd_at;
    uint32_t code;
  } cases[] = {{4 * 1024 * 1024 - 4096, 0}, {4 * 1024 * 1024 + 4096, 3}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(std::size_t(c.pvd_at) + 2 * 2048, 0);
    std::memcpy(bytes.data() + c.pvd_at, head.data() + 16 * 2048, 2 * 2048);
    const std::string path = dir.file("far.iso");
    ASSERT_TRUE(corv::testing::write_file(path, bytes));
    Opened o(path);
    EXPECT_EQ(o.code, c.code) << c.pvd_at;
    EXPECT_EQ(o.source->is_open(), c.code == 0);
  }
}

TEST(LayoutDetecting, DvdSizeRuleOnSparseImages) {
  TempDir dir;
  const auto head = test::tiny_plain_image(18);
  struct Case {
    int64_t size;
    uint32_t sectors;
    bool dvd;
  } cases[] = {
      {734003200, 358400, false},
      {int64_t(359999) * 2048 + 2047, 359999, false},
      {737280000, 360000, true},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("big.iso");
    ASSERT_TRUE(corv::testing::make_sparse_file(path, c.size, head));
    Opened o(path);
    ASSERT_EQ(o.code, 0u);
    EXPECT_EQ(o.source->sector_count(), c.sectors);
    EXPECT_EQ(o.source->large_image(), c.dvd) << c.size;
  }
}

TEST(LayoutDetecting, ReopenAndClose) {
  TempDir dir;
  ASSERT_TRUE(corv::testing::write_file(dir.file("a.iso"), test::tiny_plain_image(30)));
  ASSERT_TRUE(corv::testing::write_file(dir.file("none"), std::vector<uint8_t>(50000, 0)));
  Opened o(dir.file("a.iso"));
  ASSERT_EQ(o.code, 0u);
  EXPECT_EQ(o.source->sector_count(), 30u);
  // A failed open leaves the source closed with nothing left of the old image.
  EXPECT_EQ(o.source->open(dir.file("none").c_str()), 3u);
  EXPECT_FALSE(o.source->is_open());
  EXPECT_EQ(o.source->sector_count(), 0u);
  EXPECT_EQ(o.source->size(), 0);
  EXPECT_TRUE(o.source->path().empty());
  uint8_t b[4];
  uint32_t got = 0;
  EXPECT_EQ(o.source->read_bytes(40000, b, 4, &got), 1u);
  ASSERT_EQ(o.source->open(dir.file("a.iso").c_str()), 0u);
  EXPECT_EQ(image_source_path(o.source), dir.file("a.iso"));
  // Offsets far past any file read nothing.
  for (int64_t far : {int64_t(1) << 53, INT64_MAX - 10}) {
    got = 9;
    EXPECT_EQ(o.source->read_bytes(far, b, 4, &got), 0u);
    EXPECT_EQ(got, 0u);
  }
}

}  // namespace
}  // namespace ondrel
