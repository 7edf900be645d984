// ZellUDIFFile through the opener: DMG fixtures of every block kind read back
// their disk byte for byte (cross-checked with Debian's dmg2img), the kept
// block is not decoded twice, blocks of kinds nobody decodes stop the read
// with their name, and damaged trailers and tables do not open.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "shared/records/endian.h"
#include "tests/daa_dmg/dmg_fixtures.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/udif/zell_udif_file.h"

namespace corv::testing {
namespace {

// Goes through the opener, not the class directly, and returns nullptr if the opener yields
// nothing, picks a kind other than UDIF, or Open fails, so a non-null result shows both that the
// file was detected as UDIF and that it opened.
std::unique_ptr<ZellFile> OpenDmg(const std::string& path) {
  std::unique_ptr<ZellFile> image(CreateImageFile(path.c_str(), 0));
  if (!image || image->Kind() != ImageKind::kUDIF || !image->Open(path.c_str(), "rb")) return nullptr;
  return image;
}

// Rewinds to 0 and appends only the n bytes each Read returns, stopping at the first short read,
// so both the disk's end and a block that cannot be read end the result. A disk that is an exact
// multiple of `piece` ends on a Read returning 0. `piece` must be above zero: with an empty
// buffer, n is never below its size and the loop never ends.
std::vector<uint8_t> ReadAll(ZellFile& image, std::size_t piece) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(piece);
  image.Seek(0, kSeekStart);
  for (;;) {
    const std::size_t n = image.Read(buffer.data(), buffer.size());
    out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
    if (n < buffer.size()) return out;
  }
}

// SCOPED_TRACE puts the case name on every failure inside the loop, since all cases share one
// test.
TEST(UdifReader, EveryDecodableLayoutReadsBackItsDisk) {
  TempDir dir;
  for (const DmgCase& c : DecodableDmgCases()) {
    SCOPED_TRACE(c.name);
    const UdifFixture f = BuildDmgCase(c);
    const std::string path = dir.file(c.name + ".dmg");
    ASSERT_TRUE(write_file(path, f.file));
    std::unique_ptr<ZellFile> image = OpenDmg(path);
    ASSERT_NE(image, nullptr);
    // Seek answers 0 when it succeeds, and Tell right after seeking to the end is the disk's size
    // in bytes.
    EXPECT_EQ(image->Seek(0, kSeekEnd), 0);
    EXPECT_EQ(uint64_t(image->Tell()), f.disk.size());
    // Pieces that cross block edges, front to back...
    EXPECT_EQ(ReadAll(*image, 3000), f.disk);
    // ...and single sectors back to front, which search backwards from the last block.
    for (int64_t at = int64_t(f.disk.size()) - 2048; at >= 0; at -= 1536) {
      // With 2048-byte reads stepping back by 1536, each read overlaps the one after it by 512
      // bytes and most start off a 2048 boundary. For a 32768-byte disk the reads start at 30720,
      // 29184, … down to 0.
      std::vector<uint8_t> sector(2048);
      ASSERT_EQ(image->Seek(at, kSeekStart), 0);
      ASSERT_EQ(image->Read(sector.data(), sector.size()), sector.size()) << at;
      ASSERT_TRUE(std::equal(sector.begin(), sector.end(), f.disk.begin() + at)) << at;
    }

    // The same disk as Debian's dmg2img unpacks it.
    const std::string unpacked = dir.file(c.name + ".img");
    ASSERT_TRUE(run_tool("dmg2img", {"-s", "-i", path, "-o", unpacked}));
    EXPECT_EQ(read_file(unpacked), f.disk);
  }
}

// Case 2 has 64-sector blocks, so the first block covers bytes 0 to 32767. Reads at 0, 1000 and
// 100 all fall inside it and must leave decode_count at 1. Seeking to 64 * 512 = 32768 lands on
// the second block's first byte and must cost exactly one more decode.
TEST(UdifReader, ReadingOnInsideTheKeptBlockDecodesNothingAgain) {
  TempDir dir;
  const UdifFixture f = BuildDmgCase(DecodableDmgCases()[2]);  // all zlib, 64 sectors a block
  const std::string path = dir.file("zlib.dmg");
  ASSERT_TRUE(write_file(path, f.file));
  ZellUDIFFile image;
  ASSERT_TRUE(image.Open(path.c_str(), "rb"));
  uint8_t buffer[1000];
  ASSERT_EQ(image.Read(buffer, sizeof buffer), sizeof buffer);
  ASSERT_EQ(image.Read(buffer, sizeof buffer), sizeof buffer);
  image.Seek(100, kSeekStart);
  ASSERT_EQ(image.Read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(image.Image().decode_count(), 1u);
  image.Seek(64 * 512, kSeekStart);
  ASSERT_EQ(image.Read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(image.Image().decode_count(), 2u);
}

// Positions before 0 clamp to 0 and positions past the end clamp to the disk size, and both still
// answer 0. An unknown origin (3) answers 1 and leaves the position where it was.
TEST(UdifReader, SeekIsClampedToTheDisk) {
  TempDir dir;
  const UdifFixture f = BuildDmgCase(DecodableDmgCases()[0]);
  const std::string path = dir.file("mixed.dmg");
  ASSERT_TRUE(write_file(path, f.file));
  ZellUDIFFile image;
  ASSERT_TRUE(image.Open(path.c_str(), "rb"));
  EXPECT_EQ(image.Seek(-1, kSeekStart), 0);
  EXPECT_EQ(image.Tell(), 0);
  EXPECT_EQ(image.Seek(1, kSeekEnd), 0);
  EXPECT_EQ(uint64_t(image.Tell()), f.disk.size());
  EXPECT_EQ(image.Seek(-512, kSeekCurrent), 0);
  EXPECT_EQ(uint64_t(image.Tell()), f.disk.size() - 512);
  EXPECT_EQ(image.Seek(0, 3), 1);
  EXPECT_EQ(uint64_t(image.Tell()), f.disk.size() - 512);
}

// Each case builds a 64-sector disk: 16 raw sectors, then 16 of the kind under test, then 32 zlib
// sectors. Reading in 4096-byte pieces gives two full pieces (8192 = 16 * 512 bytes), then a short
// one at the block that cannot be decoded.
TEST(UdifReader, UndecodableBlockKindsStopTheReadAndAreNamed) {
  using K = UdifBlockKind;
  struct Case {
    K kind;
    const char* name;
  } cases[] = {{K::kLzfse, "LZFSE"}, {K::kAdc, "ADC"}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UdifFixture f =
        BuildDmgCase({"odd", {{K::kRaw, 16}, {c.kind, 16}, {K::kZlib, 32}}, UdifTableHome::kPropertyList});
    const std::string path = dir.file(std::string(c.name) + ".dmg");
    ASSERT_TRUE(write_file(path, f.file));
    std::unique_ptr<ZellFile> image = OpenDmg(path);
    ASSERT_NE(image, nullptr) << "the table is readable; only reading that block fails";
    // Open succeeds and sets no failure text; the text appears only once a read reaches that
    // block.
    EXPECT_EQ(image->FailureText(), nullptr);
    const std::vector<uint8_t> got = ReadAll(*image, 4096);
    EXPECT_EQ(got.size(), 16u * 512) << "the read stops where that block begins";
    ASSERT_NE(image->FailureText(), nullptr);
    EXPECT_NE(std::string(image->FailureText()).find(c.name), std::string::npos) << image->FailureText();
    // Blocks after it still read.
    std::vector<uint8_t> tail(4096);
    // 32 * 512 is the first byte of the zlib block, just past the 16 sectors that could not be
    // read.
    image->Seek(32 * 512, kSeekStart);
    ASSERT_EQ(image->Read(tail.data(), tail.size()), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), f.disk.begin() + 32 * 512));
  }
}

// The trailer is the file's last 512 bytes. Each case changes one field or tag of a copy of a good
// file and expects both Open and IsOpen to be false.
TEST(UdifReader, DamagedFilesDoNotOpen) {
  const UdifFixture good = BuildDmgCase(DecodableDmgCases()[0]);  // table in the resource fork
  const std::size_t trailer = good.file.size() - 512;
  // The big-endian field 40 bytes into the trailer gives the resource fork's offset, which is
  // where the entry and table offsets below are taken from.
  const uint64_t resource = load_be64(good.file.data() + trailer + 40);
  const uint64_t entry = resource + 256;   // the one resource entry: length, then the table
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"no koly", [&](std::vector<uint8_t>& f) { f[trailer] = 'K'; }},
      {"only a trailer", [&](std::vector<uint8_t>& f) { f.erase(f.begin(), f.begin() + std::ptrdiff_t(trailer)); }},
      {"data fork past the trailer", [&](std::vector<uint8_t>& f) { store_be64(f.data() + trailer + 32, trailer + 1); }},
      {"resource fork at the trailer", [&](std::vector<uint8_t>& f) { store_be64(f.data() + trailer + 40, trailer); }},
      {"resource entry of length 0", [&](std::vector<uint8_t>& f) { store_be32(f.data() + entry, 0); }},
      {"table without +beg", [&](std::vector<uint8_t>& f) { std::memcpy(f.data() + entry + 4 + 208, "+xyz", 4); }},
      {"no mish", [&](std::vector<uint8_t>& f) { std::memcpy(f.data() + entry + 4, "fish", 4); }},
      {"table data offset outside the data fork",
       [&](std::vector<uint8_t>& f) { store_be64(f.data() + entry + 4 + 24, load_be64(f.data() + trailer + 32)); }},
      {"block data past the data fork",
       [&](std::vector<uint8_t>& f) { store_be64(f.data() + entry + 4 + 244 + 32, 1u << 30); }},
  };
  // All cases use one path, and each writes its own bytes there before opening.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so exactly one damage is present at a time.
    std::vector<uint8_t> bytes = good.file;
    c.damage(bytes);
    const std::string path = dir.file("damaged.dmg");
    ASSERT_TRUE(write_file(path, bytes));
    ZellUDIFFile image;
    EXPECT_FALSE(image.Open(path.c_str(), "rb"));
    EXPECT_FALSE(image.IsOpen());
  }
}

}  // namespace
}  // namespace corv::testing
