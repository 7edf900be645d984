// Every image kind mounted through corvadelctl into a running ondrel and read
// back through pass-through: the drive presents exactly the bytes the image's
// own files hold. And the mounts that must fail: a damaged description, a UIF
// file of a version this program does not read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "tests/corvadelctl/ctl_fixture.h"
#include "tests/corvadelctl/disc_checks.h"
#include "tests/corvadelctl/drive_reads.h"
#include "tests/corvadelctl/uif_images.h"
#include "tests/support/ccd_fixture.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/fixture_disc.h"
#include "tests/support/mds_fixture.h"
#include "tests/support/nrg_fixture.h"
#include "tray/imagelib/uif/uif_file_checks.h"

namespace corv::cli::testing {
namespace {

using corv::testing::FixtureDisc;
using corv::testing::read_file;
using corv::testing::write_file;

bool write_text(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class MountImagesTest : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    start_daemon();
  }

  // Mounts `image` into drive 1 (D:) and connects a reader to it.
  std::unique_ptr<DriveReader> mount(const std::string& image, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"mount", "1", image};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult result = ctl(args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    if (!list_becomes({"1\tD:\t" + image})) return nullptr;
    std::unique_ptr<DriveReader> reader = DriveReader::connect(runtime_, 'D');
    EXPECT_NE(reader, nullptr);
    return reader;
  }

  std::string password_file(const std::string& password) {
    const std::string path = dir_.file("password.txt");
    EXPECT_TRUE(write_text(path, password + "\n"));
    return path;
  }
};

TEST_F(MountImagesTest, IsoAndTypeEightUifReadBackTheImageBytes) {
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso");
  ASSERT_FALSE(iso.empty()) << "xorriso failed";
  const std::string uif = dir_.file("disc.uif");
  ASSERT_EQ(write_uif_of_image(iso, uif), 0);
  uint16_t type = 0;
  ASSERT_TRUE(IsUifImage(uif.c_str(), &type, nullptr));
  ASSERT_EQ(type, 8);

  const std::vector<uint8_t> bytes = read_file(iso);
  for (const std::string& image : {iso, uif}) {
    SCOPED_TRACE(image);
    std::unique_ptr<DriveReader> drive = mount(image);
    ASSERT_NE(drive, nullptr);
    expect_single_track_disc(*drive, bytes);
  }
}

// The mixed-mode fixture disc (a Mode 1 track and two audio tracks behind
// pregaps) in every description format, mounted by its description.
struct DescribedCase {
  const char* name;
  const char* data_file;  // the file holding the sectors (the NRG file itself)
  Pregaps pregaps;
  // Writes the disc's files into `dir`; returns the path to mount.
  std::function<std::string(const FixtureDisc&, const corv::testing::TempDir&)> write;
};

const DescribedCase kDescribed[] = {
    {"CUE/BIN", "disc.bin", Pregaps::kStartTheirTrack,
     [](const FixtureDisc& disc, const corv::testing::TempDir& dir) {
       const corv::testing::CueImage image = corv::testing::BuildCue(disc, "disc.bin");
       EXPECT_TRUE(write_file(dir.file("disc.bin"), image.bin));
       EXPECT_TRUE(write_text(dir.file("disc.cue"), image.sheet));
       return dir.file("disc.cue");
     }},
    {"NRG, data at 2048 bytes a sector", "disc.nrg", Pregaps::kBeforeTheirTrack,
     [](const FixtureDisc& disc, const corv::testing::TempDir& dir) {
       EXPECT_TRUE(write_file(dir.file("disc.nrg"), corv::testing::BuildDaoNrg(disc).bytes));
       return dir.file("disc.nrg");
     }},
    {"NRG, data at 2352 bytes a sector", "raw.nrg", Pregaps::kBeforeTheirTrack,
     [](const FixtureDisc& disc, const corv::testing::TempDir& dir) {
       corv::testing::NrgOptions options;
       options.data_sector_size = 2352;
       EXPECT_TRUE(write_file(dir.file("raw.nrg"), corv::testing::BuildDaoNrg(disc, options).bytes));
       return dir.file("raw.nrg");
     }},
    {"MDS/MDF", "disc.mdf", Pregaps::kBeforeTheirTrack,
     [](const FixtureDisc& disc, const corv::testing::TempDir& dir) {
       corv::testing::MdsOptions options;
       options.data_sector_size = 2352;
       const corv::testing::MdsImage image = corv::testing::BuildMds(disc, options);
       EXPECT_TRUE(write_file(dir.file("disc.mds"), image.mds));
       EXPECT_TRUE(write_file(dir.file("disc.mdf"), image.mdf));
       return dir.file("disc.mds");
     }},
    {"CCD/IMG", "disc.img", Pregaps::kBeforeTheirTrack,
     [](const FixtureDisc& disc, const corv::testing::TempDir& dir) {
       const corv::testing::CcdImage image = corv::testing::BuildCcd(disc);
       EXPECT_TRUE(write_text(dir.file("disc.ccd"), image.ccd));
       EXPECT_TRUE(write_file(dir.file("disc.img"), image.img));
       return dir.file("disc.ccd");
     }},
};

TEST_F(MountImagesTest, DescribedImagesReadBackTheirTracks) {
  const FixtureDisc disc = corv::testing::MixedModeDisc();
  for (const DescribedCase& c : kDescribed) {
    SCOPED_TRACE(c.name);
    corv::testing::TempDir folder;
    const std::string layout = c.write(disc, folder);
    std::unique_ptr<DriveReader> drive = mount(layout);
    ASSERT_NE(drive, nullptr);
    expect_fixture_disc(*drive, disc, c.pregaps);
  }
}

TEST_F(MountImagesTest, ProtectedTypeNineUifReadsBackItsCueDisc) {
  const FixtureDisc disc = corv::testing::MixedModeDisc();
  const corv::testing::CueImage cue = corv::testing::BuildCue(disc, "disc.bin");
  ASSERT_TRUE(write_file(dir_.file("disc.bin"), cue.bin));
  ASSERT_TRUE(write_text(dir_.file("disc.cue"), cue.sheet));
  const std::string uif = dir_.file("locked.uif");
  ASSERT_EQ(write_uif_of_layout(dir_.file("disc.cue"), uif, "tr4ck table"), 0);
  uint16_t type = 0;
  ASSERT_TRUE(IsUifImage(uif.c_str(), &type, nullptr));
  ASSERT_EQ(type, 9);
  // The drive must read the UIF file alone.
  ASSERT_EQ(::unlink(dir_.file("disc.bin").c_str()), 0);

  std::unique_ptr<DriveReader> drive = mount(uif, {"--password-file", password_file("tr4ck table")});
  ASSERT_NE(drive, nullptr);
  expect_fixture_disc(*drive, disc, Pregaps::kStartTheirTrack);  // as in the CUE sheet
}

TEST_F(MountImagesTest, UifOfVersionFiveGetsTheVersionTextAndLeavesTheDriveEmpty) {
  const std::string iso = iso_image("disc.iso");
  const std::string uif = dir_.file("future.uif");
  ASSERT_EQ(write_uif_of_image(iso, uif), 0);
  ASSERT_TRUE(set_uif_version(uif, 5));
  ASSERT_NE(mount(iso), nullptr);

  const RunResult result = ctl({"mount", "1", uif});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "This version doesn't support this UIF file, Please update to the latest version from "
            "http://www.quorvane.com/corvadel/history.html\n");
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));

  ASSERT_TRUE(set_uif_version(uif, 4));
  EXPECT_NE(mount(uif), nullptr) << "version 4 is still read";
}

TEST_F(MountImagesTest, DescriptionWithoutItsSectorsFailsAndLeavesTheDriveEmpty) {
  const FixtureDisc disc = corv::testing::MixedModeDisc();
  const std::string iso = iso_image("disc.iso");
  for (const DescribedCase& c : kDescribed) {
    SCOPED_TRACE(c.name);
    corv::testing::TempDir folder;
    const std::string layout = c.write(disc, folder);
    // The description survives, its sectors do not: a separate data file is
    // gone; an NRG file cut in half lost its footer and chunks.
    const std::string data = folder.file(c.data_file);
    if (data == layout) {
      std::vector<uint8_t> bytes = read_file(data);
      bytes.resize(bytes.size() / 2);
      ASSERT_TRUE(write_file(data, bytes));
    } else {
      ASSERT_EQ(::unlink(data.c_str()), 0);
    }
    ASSERT_NE(mount(iso), nullptr);
    const RunResult result = ctl({"mount", "1", layout});
    EXPECT_EQ(result.exit_code, 1);
    // The second line names the file that is missing, or the image that is
    // no longer one.
    const std::string reason =
        data == layout ? "'" + layout + "' is not a disc image of any kind this program reads.\n"
                       : "The data file '" + data + "' that '" + layout + "' names cannot be used: There is no file '" +
                             data + "'.\n";
    EXPECT_EQ(result.err, "Fail to mount CD/DVD image!\n" + reason);
    EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));
  }
}

}  // namespace
}  // namespace corv::cli::testing
