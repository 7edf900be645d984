/*
 * Checks how the client turns an image path into the request bytes for the daemon's mount. The
 * request kind comes from the path's extension alone. A path-form request is built only after the
 * image opens as a disc, and a cue sheet becomes a table-form request, which is parsed back with
 * parse_mount_request. When the image or the sheet cannot be used, the builder returns no request.
 */
#include "tray/app/client/mount_request_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/support/disc_fixtures.h"

namespace corv::app {
namespace {

using corv::testing::TempDir;

// The extension is everything after the last dot in the whole path, compared without regard to
// case. So "/my.cue/disc" has the extension "cue/disc", "g.cue.iso" counts only its last
// extension, and a trailing dot gives an empty extension.
TEST(MountRequestKind, ChosenByTheTextAfterTheLastDotWithoutRegardToCase) {
  struct Case {
    const char* path;
    MountRequestKind kind;
  };
  const Case cases[] = {
      {"/images/a.cue", MountRequestKind::kCueTable},
      {"/images/A.CUE", MountRequestKind::kCueTable},
      {"/images/b.Ccd", MountRequestKind::kCcdTable},
      {"/images/c.mDS", MountRequestKind::kMdsTable},
      {"/images/d.NRG", MountRequestKind::kNrgTable},
      {"/images/e.iso", MountRequestKind::kPath},
      {"/images/f.bin", MountRequestKind::kPath},
      {"/images/noextension", MountRequestKind::kPath},
      {"/images/g.cue.iso", MountRequestKind::kPath},
      // A dot only in a folder name: the extension is "images/disc".
      {"/my.images/disc", MountRequestKind::kPath},
      {"/my.cue/disc", MountRequestKind::kPath},
      {"/images/h.", MountRequestKind::kPath},
  };
  for (const Case& c : cases) EXPECT_EQ(mount_request_kind(c.path), c.kind) << c.path;
}

TEST(BuildMountRequest, PathFormAfterTheImageOpens) {
  TempDir dir;
  const std::string iso = corv::testing::make_iso9660_image(dir, "disc.iso", 1, 4096);
  ASSERT_FALSE(iso.empty());
  std::optional<std::vector<uint8_t>> request = build_mount_request(iso);
  ASSERT_TRUE(request);
  // The 13 bytes are a 4-byte little-endian total size, a 4-byte drive id, one zero byte, then the
  // path's NUL and three zero bytes. A 20-character path, for example, gives 33 bytes.
  ASSERT_EQ(request->size(), iso.size() + 13);
  // The size field counts the whole request, header included.
  EXPECT_EQ(load_le32(request->data()), request->size());
  EXPECT_EQ(load_le32(request->data() + 4), 0u) << "filled in by the mount";
  EXPECT_EQ((*request)[8], 0);
  EXPECT_EQ(std::string(request->begin() + 9, request->begin() + 9 + iso.size()), iso);
  EXPECT_EQ(std::vector<uint8_t>(request->end() - 4, request->end()), std::vector<uint8_t>(4, 0))
      << "the path's NUL and three zero bytes";

  // The same image in a folder with a dot and without extension.
  ASSERT_EQ(::mkdir(dir.file("my.images").c_str(), 0700), 0);
  // The same image with no extension, in a folder with a dot, is still read in path form and
  // opens.
  const std::string bare = dir.file("my.images/disc");
  ASSERT_TRUE(corv::testing::write_file(bare, corv::testing::read_file(iso)));
  request = build_mount_request(bare);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->size(), bare.size() + 13);
}

TEST(BuildMountRequest, NoRequestWhenThePathFormImageDoesNotOpen) {
  TempDir dir;
  // The builder opens the image first: a missing file, 100000 bytes of 0x5A and a folder each give
  // no request.
  EXPECT_FALSE(build_mount_request(dir.file("missing.iso")));
  const std::string garbage = dir.file("garbage.iso");
  ASSERT_TRUE(corv::testing::write_file(garbage, std::vector<uint8_t>(100000, 0x5A)));
  EXPECT_FALSE(build_mount_request(garbage)) << "no volume descriptor";
  EXPECT_FALSE(build_mount_request(dir.path())) << "a folder";
}

// Writes a minimal cue sheet with CRLF line ends, naming its data file relative to the sheet.
class CueRequestTest : public ::testing::Test {
 protected:
  // One MODE1/2352 track over a data file of kSectors raw sectors.
  static constexpr uint32_t kSectors = 40;
  void write_sheet(const std::string& name, const std::string& data_file) {
    std::ofstream cue(dir_.file(name), std::ios::binary);
    cue << "FILE \"" << data_file << "\" BINARY\r\n"
        << "  TRACK 01 MODE1/2352\r\n"
        << "    INDEX 01 00:00:00\r\n";
  }
  TempDir dir_;
};

TEST_F(CueRequestTest, CueSheetBecomesATableFormRequest) {
  // The data file is 40 raw sectors of 2352 zero bytes.
  ASSERT_TRUE(corv::testing::write_file(dir_.file("disc.bin"), std::vector<uint8_t>(kSectors * 2352, 0)));
  write_sheet("disc.CUE", "disc.bin");
  const std::string cue = dir_.file("disc.CUE");
  // The uppercase .CUE still picks the table form. Parsed back, the request has drive id 0, the
  // data path resolved against the sheet's folder and the sheet itself as the descriptor path.
  std::optional<std::vector<uint8_t>> request = build_mount_request(cue);
  ASSERT_TRUE(request);
  MountRequestView view;
  ASSERT_EQ(parse_mount_request(request->data(), request->size(), &view), STATUS_SUCCESS);
  EXPECT_TRUE(view.is_table_form());
  EXPECT_EQ(view.drive_id, 0u);
  EXPECT_EQ(view.table.data_path, dir_.file("disc.bin"));
  EXPECT_EQ(view.table.descriptor_path, cue);
  ASSERT_GE(view.table.entries_inside(), 1u);
  bool has_track_one = false;
  // The sheet's TRACK 01 shows up as an entry whose point is 1.
  for (uint32_t i = 0; i < view.table.entries_inside(); ++i) has_track_one |= view.table.entry(i).point == 1;
  EXPECT_TRUE(has_track_one);
}

TEST_F(CueRequestTest, NoRequestWhenTheSheetCannotBeBuilt) {
  write_sheet("orphan.cue", "absent.bin");
  EXPECT_FALSE(build_mount_request(dir_.file("orphan.cue")));
  // A valid ISO named .cue is still read as a sheet, and is none.
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 1, 4096);
  ASSERT_FALSE(iso.empty());
  ASSERT_TRUE(corv::testing::write_file(dir_.file("iso.cue"), corv::testing::read_file(iso)));
  // The kind follows the extension alone, so the ISO bytes are parsed as a sheet and rejected.
  EXPECT_FALSE(build_mount_request(dir_.file("iso.cue")));
}

}  // namespace
}  // namespace corv::app
