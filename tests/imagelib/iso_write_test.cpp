// Writing through ZellISOFile, ZellBINFile and ZellCIFFile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/cdsector/raw_sector.h"
#include "tests/imagelib/stream_helpers.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/sector_reference.h"
#include "shared/records/endian.h"
#include "tray/imagelib/iso/zell_bin_file.h"
#include "tray/imagelib/iso/zell_cif_file.h"
#include "tray/imagelib/iso/zell_iso_file.h"

namespace corv {
namespace {

using namespace testing;

std::vector<uint8_t> Pattern(std::size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + i / 2048);
  return v;
}

// Checks a raw sector written by a finished BIN image: sync, header of
// absolute frame `frames` and `mode`, EDC and P/Q parity by the reference.
void ExpectFramed(const uint8_t* s, uint32_t frames, uint8_t mode) {
  static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(std::memcmp(s, kSync, 12), 0);
  EXPECT_EQ(s[12], cdsector::to_bcd(frames / 4500));
  EXPECT_EQ(s[13], cdsector::to_bcd((frames % 4500) / 75));
  EXPECT_EQ(s[14], cdsector::to_bcd(frames % 75));
  EXPECT_EQ(s[15], mode);
  if (mode == 1) {
    EXPECT_EQ(load_le32(s + 2064), reference_edc(s, 2064));
    EXPECT_TRUE(rspc_syndromes_zero(s, false));
  } else {
    const uint8_t form1[8] = {0, 0, 8, 0, 0, 0, 8, 0};
    EXPECT_EQ(std::memcmp(s + 16, form1, 8), 0);
    EXPECT_EQ(load_le32(s + 2072), reference_edc(s + 16, 2056));
    EXPECT_TRUE(rspc_syndromes_zero(s, true));
  }
}

TEST(ImageWriteTest, IsoCreateWritesAPlainImage) {
  TempDir dir;
  const std::string path = dir.file("out.iso");
  const std::vector<uint8_t> data = Pattern(40 * 2048, 3);
  ZellISOFile out;
  ASSERT_TRUE(out.Create(path.c_str()));
  EXPECT_EQ(read_file(path).size(), 32768u);  // the zero prelude
  // Written straight through from position 0, in uneven pieces.
  std::size_t at = 0;
  for (std::size_t piece : {100u, 5000u, 2048u * 30, 1u}) {
    ASSERT_EQ(out.Write(data.data() + at, piece), piece);
    at += piece;
  }
  ASSERT_EQ(out.Write(data.data() + at, data.size() - at), data.size() - at);
  out.Close();
  EXPECT_EQ(read_file(path), data);
}

TEST(ImageWriteTest, BinCreateDropsTheSystemAreaAndFramesEverySector) {
  // 20 x 2048 bytes from position 0: the first 16 sectors' worth is dropped,
  // the file holds 16 zero sectors and 4 sectors of the last 4 x 2048 bytes.
  TempDir dir;
  const std::string path = dir.file("out.bin");
  std::vector<uint8_t> data = Pattern(20 * 2048, 9);
  data[16 * 2048] = 1;  // a primary volume descriptor, so the image reads back
  std::memcpy(&data[16 * 2048 + 1], "CD001", 5);
  data[16 * 2048 + 6] = 1;
  ZellBINFile out;
  ASSERT_TRUE(out.Create(path.c_str()));
  ASSERT_EQ(out.Write(data.data(), data.size()), data.size());
  out.Close();
  const std::vector<uint8_t> file = read_file(path);
  ASSERT_EQ(file.size(), 20u * 2352);
  for (uint32_t k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    const uint8_t* s = file.data() + k * 2352;
    ExpectFramed(s, 150 + k, 2);  // 00:02:00 up to 00:02:19
    const std::vector<uint8_t> user(s + 24, s + 24 + 2048);
    EXPECT_EQ(user, k < 16 ? std::vector<uint8_t>(2048, 0) : slice(data, k * 2048, 2048));
  }
  // And it reads back through the raw reader.
  ZellBINFile in;
  ASSERT_TRUE(in.Open(path.c_str(), "rb"));
  const std::vector<uint8_t> stream = read_stream(in);
  ASSERT_EQ(stream.size(), data.size());
  EXPECT_EQ(slice(stream, 32768, 4 * 2048), slice(data, 32768, 4 * 2048));
}

TEST(ImageWriteTest, RewrittenMode1BinGetsMode1FramesAndPadding) {
  // An image opened "rb+" whose user data sits at the Mode 1 position: a
  // write marks it written, and Close pads it and rebuilds Mode 1 frames.
  TempDir dir;
  std::vector<uint8_t> raw(16 * 2352, 0);
  std::vector<uint8_t> pvd(2352, 0);
  pvd[16] = 1;
  std::memcpy(&pvd[17], "CD001", 5);
  pvd[22] = 1;
  raw.insert(raw.end(), pvd.begin(), pvd.end());
  raw.resize(raw.size() + 2352 + 1000, 0);  // one more sector and a partial one
  const std::string path = dir.file("m1.bin");
  ASSERT_TRUE(write_file(path, raw));
  ZellBINFile f;
  ASSERT_TRUE(f.Open(path.c_str(), "rb+"));
  EXPECT_EQ(f.Mapping().descriptor_offset, 16u * 2352 + 16);
  const std::vector<uint8_t> data = Pattern(2048, 5);
  f.Seek(17 * 2048, kSeekStart);
  ASSERT_EQ(f.Write(data.data(), data.size()), data.size());
  f.Close();
  const std::vector<uint8_t> file = read_file(path);
  ASSERT_EQ(file.size(), 19u * 2352);
  for (uint32_t k = 0; k < 19; ++k) {
    SCOPED_TRACE(k);
    ExpectFramed(file.data() + k * 2352, 150 + k, 1);
  }
  EXPECT_EQ(slice(file, 17 * 2352 + 16, 2048), data);
  EXPECT_EQ(file[16 * 2352 + 16], 1);  // the descriptor is kept
}

TEST(ImageWriteTest, CifWriteGoesToTheMappedOffsetAndPadsToStrides) {
  TempDir dir;
  const std::string iso_path = make_iso9660_image(dir, "src.iso", 1, 3000);
  if (iso_path.empty()) GTEST_SKIP() << "xorriso could not make the image";
  std::vector<uint8_t> raw = make_raw_image(read_file(iso_path), RawLayout::kMode1_2448);
  raw.resize(raw.size() + 123, 0xEE);
  const std::string path = dir.file("sub.img");
  ASSERT_TRUE(write_file(path, raw));
  ZellCIFFile f;
  ASSERT_TRUE(f.Open(path.c_str(), "rb+"));
  ASSERT_EQ(f.Mapping().stride, 2448u);
  const std::vector<uint8_t> data = Pattern(3000, 1);  // sector 18 and part of 19
  f.Seek(18 * 2048, kSeekStart);
  ASSERT_EQ(f.Write(data.data(), data.size()), data.size());
  f.Seek(18 * 2048, kSeekStart);
  std::vector<uint8_t> back(data.size());
  ASSERT_EQ(f.Read(back.data(), back.size()), back.size());
  EXPECT_EQ(back, data);
  // Bytes aimed at the system area are counted but not written.
  EXPECT_EQ(f.Seek(100, kSeekStart), 0);
  EXPECT_EQ(f.Write(data.data(), 10), 10u);
  f.Close();
  const std::vector<uint8_t> file = read_file(path);
  EXPECT_EQ(file.size() % 2448, 0u);
  EXPECT_EQ(file.size(), raw.size() - 123 + 2448);
  EXPECT_EQ(slice(file, 18 * 2448 + 16, 2048), slice(data, 0, 2048));
  EXPECT_EQ(slice(file, 19 * 2448 + 16, 952), slice(data, 2048, 952));
  EXPECT_EQ(slice(file, 0, 2448 * 16), slice(raw, 0, 2448 * 16));
}

TEST(ImageWriteTest, CifCreatedFileIsWrittenAsItIs) {
  TempDir dir;
  const std::string path = dir.file("made.cif");
  ZellCIFFile f;
  ASSERT_TRUE(f.Create(path.c_str()));
  const std::vector<uint8_t> data = Pattern(5000, 2);
  ASSERT_EQ(f.Write(data.data(), data.size()), data.size());
  EXPECT_EQ(f.Tell(), 5000);
  f.Close();
  EXPECT_EQ(read_file(path), data);
}

}  // namespace
}  // namespace corv
