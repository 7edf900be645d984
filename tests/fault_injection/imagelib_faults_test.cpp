// The image library over a failing file layer. Its classes report a failure
// as a short count: whatever a read returns must be the start of what the
// image really holds, and a failed write must say how little it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/fault_injection/fault_images.h"
#include "tests/fault_injection/failing_file_layer.h"
#include "tests/support/ccd_fixture.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/fixture_disc.h"
#include "tests/support/mds_fixture.h"
#include "tests/support/nrg_fixture.h"
#include "tray/imagelib/file/zell_raw_file.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv::testing {
namespace {

TEST(RawFileFaults, ReadsStopAtTheFailureWithTheRightBytesBeforeIt) {
  TempDir dir;
  const std::string path = dir.file("data.bin");
  const std::vector<uint8_t> bytes = pattern_bytes(600 * 1024, 9);
  ASSERT_TRUE(write_file(path, bytes));
  struct Case {
    const char* name;
    FaultPlan plan;
    std::size_t read_size;  // small reads go through the read-ahead window, large ones straight
  };
  const Case cases[] = {
      {"short transfers, small reads", {path, -1, EIO, -1, ENOSPC, 1000}, 2352},
      {"short transfers, large reads", {path, -1, EIO, -1, ENOSPC, 5000}, 300 * 1024},
      {"EIO at once, small reads", {path, 0, EIO}, 2352},
      {"EIO after 70000 bytes, small reads", {path, 70000, EIO}, 2352},
      {"EIO after 70000 bytes, large reads", {path, 70000, EIO}, 300 * 1024},
      {"EIO after 300000 bytes in short transfers", {path, 300000, EIO, -1, ENOSPC, 4096}, 2352},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZellRAWFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    std::vector<uint8_t> got;
    {
      FailingFileLayer layer(c.plan);
      std::vector<uint8_t> buffer(c.read_size);
      while (true) {
        const std::size_t n = file.Read(buffer.data(), 1, buffer.size());
        ASSERT_LE(n, buffer.size());
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        if (n < buffer.size()) break;
      }
    }
    ASSERT_LE(got.size(), bytes.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin())) << "bytes other than the file's";
    if (c.plan.read_fail_after < 0) {
      EXPECT_EQ(got.size(), bytes.size()) << "a short transfer taken as the end of the file";
    } else {
      EXPECT_LE(got.size(), std::size_t(c.plan.read_fail_after));
      EXPECT_EQ(file.Tell(), int64_t(got.size()));
    }
  }
}

TEST(RawFileFaults, AWriteThatFailsReportsHowMuchWasWritten) {
  TempDir dir;
  const std::string path = dir.file("out.bin");
  const std::vector<uint8_t> bytes = pattern_bytes(100000, 4);
  {
    ZellRAWFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    FailingFileLayer layer({path, -1, EIO, 30000, ENOSPC});
    EXPECT_EQ(file.Write(bytes.data(), 1, bytes.size()), 30000u);
    EXPECT_EQ(file.Write(bytes.data(), 1, 10), 0u);
    EXPECT_GT(layer.failures(), 0);
  }
  {
    ZellRAWFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    FailingFileLayer layer({path, -1, EIO, -1, ENOSPC, 999});
    EXPECT_EQ(file.Write(bytes.data(), 1, bytes.size()), bytes.size());
    EXPECT_GT(layer.short_transfers(), 0);
  }
  EXPECT_EQ(read_file(path), bytes) << "short writes continued to the end";
}

// Every image class the opener makes, read whole through a failing layer. The
// stream it delivers is a prefix of the stream read without faults; except
// that the classes over raw CD images (CCD, MDS) keep the stream's length and
// deliver a sector they cannot read as zeros, as they do for unreadable
// sectors of a disc: then every sector is either right or all zeros.
struct ImageCase {
  const char* name;
  std::string description;  // the path the opener is given
  std::string data;         // the file that fails
  bool zero_fill = false;
};

bool sectors_right_or_zero(const std::vector<uint8_t>& got, const std::vector<uint8_t>& whole) {
  if (got.size() != whole.size()) return false;
  for (std::size_t at = 0; at < got.size(); at += 2048) {
    const std::size_t n = std::min<std::size_t>(2048, got.size() - at);
    const bool right = std::equal(got.begin() + at, got.begin() + at + n, whole.begin() + at);
    const bool zero = std::all_of(got.begin() + at, got.begin() + at + n, [](uint8_t b) { return b == 0; });
    if (!right && !zero) return false;
  }
  return true;
}

class ImageClassOverFailingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const FixtureDisc disc = MixedModeDisc();
    const CueImage cue = BuildCue(disc, "cue.bin");
    ASSERT_TRUE(write_file(dir_.file("cue.bin"), cue.bin));
    ASSERT_TRUE(write_file(dir_.file("disc.cue"), std::vector<uint8_t>(cue.sheet.begin(), cue.sheet.end())));
    const CcdImage ccd = BuildCcd(disc);
    ASSERT_TRUE(write_file(dir_.file("disc.img"), ccd.img));
    ASSERT_TRUE(write_file(dir_.file("disc.ccd"), std::vector<uint8_t>(ccd.ccd.begin(), ccd.ccd.end())));
    const MdsImage mds = BuildMds(disc);
    ASSERT_TRUE(write_file(dir_.file("disc.mdf"), mds.mdf));
    ASSERT_TRUE(write_file(dir_.file("disc.mds"), mds.mds));
    ASSERT_TRUE(write_file(dir_.file("disc.nrg"), BuildDaoNrg(disc).bytes));
    const std::vector<uint8_t> plain = plain_image_bytes(300);
    ASSERT_TRUE(write_file(dir_.file("disc.iso"), plain));
    ASSERT_TRUE(write_uif_file(dir_.file("disc.uif"), plain, ""));
  }

  static std::vector<uint8_t> read_stream(const std::string& path) {
    std::unique_ptr<ZellFile> file(CreateImageFile(path.c_str(), 0));
    if (!file) return {};
    if (!file->Open(path.c_str(), "rb")) return {};
    std::vector<uint8_t> out, buffer(5000);
    while (true) {
      const std::size_t n = file->Read(buffer.data(), buffer.size());
      out.insert(out.end(), buffer.begin(), buffer.begin() + std::min(n, buffer.size()));
      if (n < buffer.size()) break;
    }
    return out;
  }

  TempDir dir_;
};

TEST_F(ImageClassOverFailingFile, AFailedReadEndsTheStreamEarlyAndNeverChangesIt) {
  const std::vector<ImageCase> cases = {
      {"iso", dir_.file("disc.iso"), dir_.file("disc.iso")},
      {"cue", dir_.file("disc.cue"), dir_.file("cue.bin")},
      {"ccd", dir_.file("disc.ccd"), dir_.file("disc.img"), true},
      {"mds", dir_.file("disc.mds"), dir_.file("disc.mdf"), true},
      {"nrg", dir_.file("disc.nrg"), dir_.file("disc.nrg")},
      {"uif", dir_.file("disc.uif"), dir_.file("disc.uif")},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> whole = read_stream(c.description);
    ASSERT_GT(whole.size(), 20000u);
    {
      FailingFileLayer layer({c.data, -1, EIO, -1, ENOSPC, 1111});
      EXPECT_EQ(read_stream(c.description), whole) << "short transfers changed the stream";
    }
    for (int64_t fail_after : {int64_t(9000), int64_t(40000)}) {
      SCOPED_TRACE("EIO after " + std::to_string(fail_after));
      std::vector<uint8_t> got;
      {
        FailingFileLayer layer({c.data, fail_after, EIO});
        got = read_stream(c.description);
        if (layer.failures() == 0) continue;  // opened and read before the limit
      }
      if (c.zero_fill) {
        EXPECT_TRUE(sectors_right_or_zero(got, whole)) << "bytes other than the image's or zeros";
        EXPECT_NE(got, whole) << "a failed read went unnoticed";
        continue;
      }
      EXPECT_LT(got.size(), whole.size()) << "a failed read went unnoticed";
      EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin())) << "bytes other than the image's";
    }
  }
}

}  // namespace
}  // namespace corv::testing
