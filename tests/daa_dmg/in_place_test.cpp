// DMG and DAA images as the programs use them: corvadelctl info names the
// class and the decoded size, compress puts the disc image inside them into
// the UIF (not the container's own bytes), and ondrel mounts them in place
// and serves exactly that disc image. Without qrvn_lib beside the program,
// only DAA images with type 1 chunks fail, and say why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/corvadelctl/ctl_fixture.h"
#include "tests/corvadelctl/disc_checks.h"
#include "tests/corvadelctl/drive_reads.h"
#include "tests/daa_dmg/dmg_fixtures.h"
#include "tests/support/daa_fixture.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv::cli::testing {
namespace {

using corv::testing::read_file;
using corv::testing::write_file;

// One image to run through info, compress and mount, with the disc image a reader must get from
// it.
struct Container {
  std::string path;             // what is compressed and mounted
  std::vector<uint8_t> content; // the disc image inside
  // The class text that info must print for this container.
  const char* class_name;
};

class InPlaceTest : public CtlTest {
 protected:
  // Writes every decodable DMG case and three DAA sets into the test folder and returns one entry
  // for each, seven in all. The DAA sets are a mixed LZMA/stored/type 1 image, a format 0x100 type
  // 1 image, and a three-volume set whose entry path is its second volume.
  std::vector<Container> Containers() {
    std::vector<Container> out;
    for (const corv::testing::DmgCase& c : corv::testing::DecodableDmgCases()) {
      const corv::testing::UdifFixture f = corv::testing::BuildDmgCase(c);
      const std::string path = dir_.file(c.name + ".dmg");
      EXPECT_TRUE(write_file(path, f.file));
      // f.file holds the container bytes that are written out, and f.disk the decoded disc image
      // it must yield.
      out.push_back({path, f.disk, "ZellUDIFFile (Apple disk image (UDIF))"});
    }
    struct Daa {
      const char* name;
      corv::testing::DaaFixtureOptions options;
      std::size_t size;
      int open_volume;
    } daas[] = {
        {"mixed.daa", {0x110, 16384, {0, -1, 1}}, 16384 * 5 + 6144, 0},
        {"old.daa", {0x100, 20480, {1}}, 20480 * 4 + 2048, 0},
        {"split.part01.daa", {0x110, 16384, {1, 0}, 3, 0}, 16384 * 6, 1},
    };
    for (const Daa& d : daas) {
      const std::vector<uint8_t> content = corv::testing::MakeDaaImage(d.size, uint32_t(d.size));
      const std::vector<std::string> paths = corv::testing::WriteDaaVolumes(
          dir_.file(d.name), d.options.naming_style, corv::testing::BuildDaa(content, d.options));
      EXPECT_EQ(paths.size(), d.options.volumes);
      // at() throws if the set came out with fewer volumes than open_volume needs.
      out.push_back({paths.at(std::size_t(d.open_volume)), content, "ZellDAAFile (DAA image)"});
    }
    return out;
  }
};

TEST_F(InPlaceTest, InfoCompressAndMountSeeTheDiscImageInside) {
  start_daemon();
  for (const Container& c : Containers()) {
    SCOPED_TRACE(c.path);
    RunResult run = ctl({"info", c.path});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // info must print exactly two lines, the class and the decoded size, and for a DMG that is the
    // disk size, not the file size.
    EXPECT_EQ(run.out, std::string("class: ") + c.class_name + "\nimage size: " + std::to_string(c.content.size()) +
                           " bytes\n");

    const std::string uif = c.path + ".uif";
    run = ctl({"compress", c.path, uif});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::unique_ptr<ZellFile> packed(CreateImageFile(uif.c_str(), 0));
    ASSERT_NE(packed, nullptr);
    ASSERT_TRUE(packed->Open(uif.c_str(), "rb"));
    // One byte more than the image is requested, so a UIF holding extra bytes would show up as a
    // longer read.
    std::vector<uint8_t> unpacked(c.content.size() + 1);
    EXPECT_EQ(packed->Read(unpacked.data(), unpacked.size()), c.content.size());
    unpacked.resize(c.content.size());
    EXPECT_TRUE(unpacked == c.content) << "the UIF holds something else than the disc image";

    run = ctl({"mount", "1", c.path});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Listing lines are slot, drive letter and path, separated by tabs; list_becomes waits for the
    // listing instead of reading it once.
    ASSERT_TRUE(list_becomes({"1\tD:\t" + c.path}));
    std::unique_ptr<DriveReader> drive = DriveReader::connect(runtime_, 'D');
    ASSERT_NE(drive, nullptr);
    expect_single_track_disc(*drive, c.content);
    // The reader is released before the unmount, so the next container connects afresh to D:.
    drive.reset();
    EXPECT_EQ(ctl({"unmount", "1"}).exit_code, 0);
  }
}

TEST_F(InPlaceTest, AMountedContainerIsServedAgainAfterADaemonRestart) {
  start_daemon();
  const std::vector<Container> all = Containers();
  // A DMG with its table in the property list, and the split DAA with type 1
  // chunks opened from a further volume (the restarted daemon loads qrvn_lib).
  for (const Container* c : {&all[1], &all.back()}) {
    SCOPED_TRACE(c->path);
    ASSERT_EQ(ctl({"mount", "1", c->path}).exit_code, 0);
    ASSERT_TRUE(list_becomes({"1\tD:\t" + c->path}));
    stop_daemon();
    start_daemon();
    // The restarted daemon must restore the same mount from the same path with no new mount
    // command.
    ASSERT_TRUE(list_becomes({"1\tD:\t" + c->path}));
    std::unique_ptr<DriveReader> drive = DriveReader::connect(runtime_, 'D');
    ASSERT_NE(drive, nullptr);
    expect_single_track_disc(*drive, c->content);
    drive.reset();
    EXPECT_EQ(ctl({"unmount", "1"}).exit_code, 0);
  }
}

TEST_F(InPlaceTest, ASetWithAMissingVolumeDoesNotMount) {
  start_daemon();
  const std::vector<uint8_t> content = corv::testing::MakeDaaImage(16384 * 6, 2);
  const std::vector<std::string> paths = corv::testing::WriteDaaVolumes(
      dir_.file("gap.part001.daa"), 1, corv::testing::BuildDaa(content, {0x110, 16384, {0}, 3, 1}));
  ASSERT_EQ(paths.size(), 3u);
  ASSERT_EQ(unlink(paths[2].c_str()), 0);
  const RunResult run = ctl({"mount", "1", paths[0]});
  EXPECT_NE(run.exit_code, 0);
  // Only the first line of stderr is compared exactly; the reason for the open failure is searched
  // for in the rest.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "Fail to mount CD/DVD image!\n");
  EXPECT_NE(run.err.find("could not open"), std::string::npos) << run.err;
  // The failed mount must leave slot 1 empty.
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));
}

TEST_F(InPlaceTest, InfoNamesBlockKindsThatCannotBeDecoded) {
  using K = corv::testing::UdifBlockKind;
  const corv::testing::UdifFixture f = corv::testing::BuildDmgCase(
      {"lzfse", {{K::kZlib, 64}, {K::kLzfse, 64}}, corv::testing::UdifTableHome::kPropertyList});
  const std::string path = dir_.file("lzfse.dmg");
  ASSERT_TRUE(write_file(path, f.file));
  const RunResult run = ctl({"info", path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The size counts both blocks, 128 sectors of 512 bytes, even though reads stop at the LZFSE
  // block.
  EXPECT_EQ(run.out, "class: ZellUDIFFile (Apple disk image (UDIF))\nimage size: 65536 bytes\n"
                     "blocks that cannot be decoded: LZFSE (reads stop there)\n");
}

TEST_F(InPlaceTest, CompressStoppedByABlockItCannotDecodeNamesTheBlockKind) {
  using K = corv::testing::UdifBlockKind;
  const struct {
    const char* name;
    K kind;
    corv::testing::UdifTableHome home;
  } cases[] = {{"LZFSE", K::kLzfse, corv::testing::UdifTableHome::kPropertyList},
               {"ADC", K::kAdc, corv::testing::UdifTableHome::kResourceFork}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    corv::testing::TempDir folder;
    // Readable blocks first: the run gets going before the block stops it.
    const corv::testing::UdifFixture f = corv::testing::BuildDmgCase({c.name, {{K::kZlib, 64}, {c.kind, 64}}, c.home});
    const std::string path = folder.file("disk.dmg");
    ASSERT_TRUE(write_file(path, f.file));
    const RunResult run = ctl({"compress", "--quiet", path, folder.file("disk.uif")});
    EXPECT_EQ(run.exit_code, 1);
    const std::string reason = std::string("'") + path + "' could not be read to its end: the disk image holds " +
                               c.name + "-compressed blocks, which cannot be decoded.\n";
    ASSERT_GE(run.err.size(), reason.size()) << run.err;
    // Only the tail of stderr is compared with the reason.
    EXPECT_EQ(run.err.substr(run.err.size() - reason.size()), reason) << run.err;
    // The folder must hold only the DMG: a compress that fails leaves no partial UIF behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "an output was left";
  }
}

TEST_F(InPlaceTest, WithoutQrvnLibOnlyTypeOneChunksFail) {
  // A copy of corvadelctl in a folder of its own, without the plugin beside it.
  const std::string bin = dir_.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  const std::string lone = bin + "/corvadelctl";
  // In a folder of its own the copy finds nothing beside it, so loading qrvn_lib fails for this
  // run.
  std::filesystem::copy_file(kCtlPath, lone);
  ASSERT_EQ(chmod(lone.c_str(), 0700), 0);

  struct Case {
    const char* name;
    std::vector<int32_t> types;
    bool opens;
  } cases[] = {
      {"lzma_and_stored.daa", {0, -1}, true},
      {"type1.daa", {0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> content = corv::testing::MakeDaaImage(16384 * 3, 5);
    const std::string path = dir_.file(c.name);
    ASSERT_TRUE(write_file(path, corv::testing::BuildDaa(content, {0x110, 16384, c.types})[0]));
    const RunResult run = run_program(lone, {"info", path}, scratch_);
    // The copy must succeed exactly when the image has no type 1 chunks.
    EXPECT_EQ(run.exit_code == 0, c.opens) << run.err;
    if (!c.opens) {
      EXPECT_NE(run.err.find("qrvn_lib could not be loaded"), std::string::npos) << run.err;
    }
    // With the plugin beside it, corvadelctl opens both.
    EXPECT_EQ(ctl({"info", path}).exit_code, 0);
  }
}

}  // namespace
}  // namespace corv::cli::testing
