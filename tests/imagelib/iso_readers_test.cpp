// ZellISOFile, ZellBINFile and ZellCIFFile reading: descriptor searches and
// their limits, the stream mapping and its end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/imagelib/stream_helpers.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/iso/zell_bin_file.h"
#include "tray/imagelib/iso/zell_cif_file.h"
#include "tray/imagelib/iso/zell_iso_file.h"

namespace corv {
namespace {

using namespace testing;

// The image is built once for the whole suite and shared by every test. Each test writes its own
// variant into the shared directory.
class SingleTrackReaders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string path = make_iso9660_image(*dir_, "plain.iso");
    // If the image cannot be built, iso_ stays null, and SetUp then skips every test.
    if (!path.empty()) iso_ = new std::vector<uint8_t>(read_file(path));
  }
  static void TearDownTestSuite() {
    delete iso_;
    iso_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (iso_ == nullptr) GTEST_SKIP() << "xorriso could not make the image";
  }
  const std::vector<uint8_t>& iso() const { return *iso_; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_->file(name);
    EXPECT_TRUE(write_file(path, bytes));
    return path;
  }
  // The image's bytes from sector 16 on, after 16 zero sectors: what every
  // non-straight reader delivers.
  std::vector<uint8_t> ZeroedSystemArea() const {
    std::vector<uint8_t> v = iso();
    // 32768 bytes is the 16 sectors of 2048 bytes that come before the first descriptor.
    std::fill(v.begin(), v.begin() + 32768, 0);
    return v;
  }

  static TempDir* dir_;
  static std::vector<uint8_t>* iso_;
};
TempDir* SingleTrackReaders::dir_ = nullptr;
std::vector<uint8_t>* SingleTrackReaders::iso_ = nullptr;

TEST_F(SingleTrackReaders, PlainIsoReadsExactlyAsTheFile) {
  const std::string path = Write("copy.iso", iso());
  ZellISOFile f;
  ASSERT_TRUE(f.Open(path.c_str(), "rb"));
  // Sector 16 sits at byte 32768, so this file needs no remapping. A straight mapping reads the
  // file bytes as they are.
  EXPECT_EQ(f.Mapping().descriptor_offset, 32768u);
  EXPECT_TRUE(f.Mapping().straight);
  EXPECT_EQ(read_stream(f, 3001), iso());
  EXPECT_EQ(f.Seek(0, kSeekEnd), 0);
  EXPECT_EQ(f.Tell(), int64_t(iso().size()));
  EXPECT_EQ(f.Seek(-2048, kSeekEnd), 0);
  EXPECT_EQ(read_stream(f), slice(iso(), iso().size() - 2048, 2048));
  // Origin 9 is not a valid origin, so Seek returns 1.
  EXPECT_EQ(f.Seek(0, 9), 1);
}

TEST_F(SingleTrackReaders, IsoWithLeadingHeaderSkipsIt) {
  std::vector<uint8_t> bytes(1024, 0xAB);
  bytes.insert(bytes.end(), iso().begin(), iso().end());
  const std::string path = Write("header.iso", bytes);
  ZellISOFile f;
  ASSERT_TRUE(f.Open(path.c_str(), "rb"));
  // 1024 + 32768 = 33792. A header makes the mapping non-straight, so the 16 sectors before the
  // descriptor read as zeros.
  EXPECT_EQ(f.Mapping().descriptor_offset, 33792u);
  EXPECT_FALSE(f.Mapping().straight);
  const std::vector<uint8_t> stream = read_stream(f);
  EXPECT_EQ(stream, ZeroedSystemArea());
  // A read that starts inside the zero area and ends in the data.
  f.Seek(32768 - 10, kSeekStart);
  uint8_t b[20];
  ASSERT_EQ(f.Read(b, sizeof b), sizeof b);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 10), std::vector<uint8_t>(10, 0));
  EXPECT_EQ(std::vector<uint8_t>(b + 10, b + 20), slice(iso(), 32768, 10));
}

TEST_F(SingleTrackReaders, RawImagesMapEverySectorAndKeepTheLastOne) {
  struct Case {
    const char* name;
    RawLayout layout;
    bool bin_reads;  // ZellBINFile only accepts a 2352-byte stride
  };
  const Case cases[] = {
      {"mode1.bin", RawLayout::kMode1_2352, true},
      {"form1.bin", RawLayout::kMode2Form1_2352, true},
      {"sub.bin", RawLayout::kMode1_2448, false},
      {"formless.bin", RawLayout::kMode2_2336, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, make_raw_image(iso(), c.layout));
    // The descriptor sits at sector 16's user data. For MODE1/2352 that is 16 * 2352 + 16 = 37648.
    const uint64_t d = 16ull * raw_stride(c.layout) + raw_user_offset(c.layout);
    ZellCIFFile cif;
    ASSERT_TRUE(cif.Open(path.c_str(), "rb"));
    EXPECT_EQ(cif.Mapping().descriptor_offset, d);
    EXPECT_EQ(cif.Mapping().stride, raw_stride(c.layout));
    // The whole user data, the last sector included.
    EXPECT_EQ(read_stream(cif, 7000), ZeroedSystemArea());
    EXPECT_EQ(cif.Seek(0, kSeekEnd), 0);
    EXPECT_EQ(cif.Tell(), int64_t(iso().size()));
    if (!c.bin_reads) continue;
    ZellBINFile bin;
    ASSERT_TRUE(bin.Open(path.c_str(), "rb"));
    EXPECT_EQ(bin.Mapping().descriptor_offset, d);
    // Sector 17 starts one stride after sector 16.
    bin.Seek(17 * 2048, kSeekStart);
    uint8_t b[2048];
    ASSERT_EQ(bin.Read(b, sizeof b), sizeof b);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 2048), slice(iso(), 17 * 2048, 2048));
    bin.Seek(0, kSeekStart);
    EXPECT_EQ(read_stream(bin), ZeroedSystemArea());
  }
}

TEST_F(SingleTrackReaders, StreamEndsAfterTheLastWholeUserDataSector) {
  // A raw image cut inside its last sector's EDC/ECC still delivers that
  // sector's user data; one cut inside the user data does not.
  const std::vector<uint8_t> raw = make_raw_image(iso(), RawLayout::kMode1_2352);
  const std::size_t sectors = iso().size() / 2048;
  // The last sector's user data ends 16 + 2048 bytes into that sector. With 100 sectors that is 99
  // * 2352 + 2064 = 234912.
  const std::size_t last_user_end = (sectors - 1) * 2352 + 16 + 2048;
  for (std::size_t size : {raw.size(), last_user_end, last_user_end - 1}) {
    SCOPED_TRACE(size);
    const std::string path = Write("cut.bin", slice(raw, 0, size));
    ZellBINFile bin;
    ASSERT_TRUE(bin.Open(path.c_str(), "rb"));
    // Cutting one byte into the user data drops the last sector entirely, so the stream never ends
    // on a partial sector.
    const std::size_t whole = size >= last_user_end ? sectors : sectors - 1;
    const std::vector<uint8_t> stream = read_stream(bin);
    ASSERT_EQ(stream.size(), whole * 2048);
    EXPECT_EQ(slice(stream, 32768, stream.size() - 32768), slice(iso(), 32768, whole * 2048 - 32768));
  }
}

TEST_F(SingleTrackReaders, SearchLimits) {
  // The primary descriptor after a header of h bytes lies at h + 32768.
  auto with_header = [this](std::size_t h) {
    std::vector<uint8_t> b(h, 0);
    b.insert(b.end(), iso().begin(), iso().end());
    return b;
  };
  // This header puts the descriptor 4096 bytes before 0x100000, within reach of the ISO reader's
  // search. The far file puts it at 0x100000 + 32768, beyond that reach.
  const std::string iso_near = Write("near.iso", with_header(0x100000 - 32768 - 4096));
  const std::string iso_far = Write("far.iso", with_header(0x100000));
  ZellISOFile iso_file;
  EXPECT_TRUE(iso_file.Open(iso_near.c_str(), "rb"));
  EXPECT_FALSE(iso_file.Open(iso_far.c_str(), "rb"));
  EXPECT_FALSE(iso_file.IsOpen());

  // For the CIF reader, the near descriptor lies 8192 + 4096 bytes before 0x400000.
  const std::string cif_near = Write("near.cif", with_header(0x400000 - 32768 - 4 * 2048 - 4096));
  const std::string cif_far = Write("far.cif", with_header(0x400000));
  ZellCIFFile cif;
  EXPECT_TRUE(cif.Open(cif_near.c_str(), "rb"));
  EXPECT_FALSE(cif.Open(cif_far.c_str(), "rb"));
  // The raw reader searches the whole file.
  std::vector<uint8_t> far_raw(5 * 1024 * 1024 + 100, 0);
  const std::vector<uint8_t> raw = make_raw_image(iso(), RawLayout::kMode1_2352);
  far_raw.insert(far_raw.end(), raw.begin(), raw.end());
  const std::string bin_far = Write("far.bin", far_raw);
  ZellBINFile bin;
  ASSERT_TRUE(bin.Open(bin_far.c_str(), "rb"));
  EXPECT_EQ(bin.Mapping().descriptor_offset, far_raw.size() - raw.size() + 16 * 2352 + 16);
}

// 32768 zero bytes followed by descriptor sectors with the given type byte
// and identifier, then two zero sectors.
std::vector<uint8_t> Descriptors(const std::vector<std::pair<uint8_t, const char*>>& list) {
  std::vector<uint8_t> b(32768, 0);
  for (const auto& [type, id] : list) {
    std::vector<uint8_t> s(2048, 0);
    s[0] = type;
    std::memcpy(&s[1], id, 5);
    s[6] = 1;
    b.insert(b.end(), s.begin(), s.end());
  }
  b.resize(b.size() + 4096, 0);
  return b;
}

TEST_F(SingleTrackReaders, FirstDescriptorRules) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool iso_opens, bin_opens, cif_opens;
  };
  std::vector<uint8_t> wrong_version = Descriptors({{1, "CD001"}, {255, "CD001"}});
  wrong_version[32768 + 6] = 2;
  wrong_version[32768 + 2048 + 6] = 2;
  std::vector<Case> cases;
  // The CIF reader refuses a lone primary descriptor with no terminator, even though the ISO and
  // BIN readers accept it.
  cases.push_back({"single pvd", Descriptors({{1, "CD001"}}), true, true, false});
  cases.push_back({"supplementary first", Descriptors({{2, "CD001"}, {1, "CD001"}}), false, false, false});
  cases.push_back({"terminator first", Descriptors({{255, "CD001"}}), false, false, false});
  cases.push_back({"udf only", Descriptors({{0, "BEA01"}, {0, "NSR03"}, {0, "TEA01"}}), true, true, true});
  // A UDF identifier with type byte 1 is refused by all three readers.
  cases.push_back({"udf with type 1", Descriptors({{1, "BEA01"}, {0, "NSR02"}}), false, false, false});
  cases.push_back({"wrong version", wrong_version, false, false, false});
  cases.push_back({"no descriptor", std::vector<uint8_t>(100000, 0), false, false, false});
  cases.push_back({"tiny", std::vector<uint8_t>(3, 1), false, false, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("case.img", c.bytes);
    ZellISOFile i;
    ZellBINFile b;
    ZellCIFFile f;
    EXPECT_EQ(i.Open(path.c_str(), "rb"), c.iso_opens);
    EXPECT_EQ(b.Open(path.c_str(), "rb"), c.bin_opens);
    EXPECT_EQ(f.Open(path.c_str(), "rb"), c.cif_opens);
  }
  // An identifier split across two search chunks is still found.
  std::vector<uint8_t> split(2044 + 2048, 0);
  split[2044] = 1;
  std::memcpy(&split[2045], "CD001", 5);
  split[2050] = 1;
  const std::string path = Write("split.img", split);
  ZellISOFile i;
  ASSERT_TRUE(i.Open(path.c_str(), "rb"));
  EXPECT_EQ(i.Mapping().descriptor_offset, 2044u);
}

}  // namespace
}  // namespace corv
