// ZellImageFile: adopting a layout and reading it as the 2048-byte stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/records/endian.h"
#include "tests/imagelib/cue_fixtures.h"
#include "tests/imagelib/layout_fixtures.h"
#include "tests/imagelib/stream_helpers.h"
#include "tray/imagelib/layout/zell_image_file.h"
#include "tray/imagelib/raw/zell_raw_image.h"

namespace corv {
namespace {

using namespace testing;

// The same ISO content is stored as plain 2048-byte sectors, as MODE2/2336 and as MODE1/2352. Each
// layout must read back as that same ISO stream.
TEST(ZellImageFileTest, LayoutStreamsEqualTheImage) {
  TempDir dir;
  const std::string iso_path = make_iso9660_image(dir, "l.iso");
  if (iso_path.empty()) GTEST_SKIP() << "xorriso could not make the image";
  const std::vector<uint8_t> iso = read_file(iso_path);
  const uint32_t n = uint32_t(iso.size() / 2048);
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t stored;
    std::vector<uint8_t> file;
  };
  const std::vector<Case> cases = {
      {"mode1 2048", 1, 2048, iso},
      {"mode2 2336", 2, 2336, make_raw_image(iso, RawLayout::kMode2_2336)},
      {"mode1 2352", 1, 2352, make_raw_image(iso, RawLayout::kMode1_2352)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = dir.file("l.img");
    ASSERT_TRUE(write_file(data, c.file));
    std::vector<ZELL_TRACK_STRUCTURE> e = lead_in(1, 1, 150 + n);
    e.push_back(data_track(1, 150, n, c.mode, c.stored));
    // Only the data path is read here. The description path is simply carried along in the layout.
    const DISC_LAYOUT layout = BuildDiscLayout(data, dir.file("l.ccd"), e);
    ZellImageFile image;
    ASSERT_TRUE(image.AttachLayout(&layout));
    EXPECT_EQ(image.Kind(), ImageKind::kLayoutImage);
    EXPECT_EQ(image.DataPath(), data);
    ASSERT_EQ(image.Tracks().size(), 1u);
    EXPECT_EQ(image.Tracks()[0].mode, c.mode == 1 ? kCueModeMode1 : kCueModeMode2);
    // A track at address 150 has index_frames 0, while its MSF fields keep the absolute 00:02:00.
    EXPECT_EQ(image.Tracks()[0].index_frames, 0u);
    EXPECT_EQ(image.Tracks()[0].index_seconds, 2);
    EXPECT_EQ(image.Tracks()[0].has_volume, 1);
    // The overlay counts the ISO's descriptors, just as it would for a cue sheet.
    EXPECT_EQ(image.OverlaySectors(), iso_descriptor_count(iso));
    EXPECT_EQ(read_stream(image, 6000), iso);
    EXPECT_EQ(image.Seek(0, kSeekEnd), 0);
    EXPECT_EQ(image.Tell(), int64_t(iso.size()));
    // Like the cue reader, a layout image accepts no writes and cannot create a file.
    EXPECT_EQ(image.Write(iso.data(), 10), 0u);
    EXPECT_FALSE(image.Create(dir.file("x").c_str()));
  }
}

TEST(ZellImageFileTest, CopyLayoutAndLayoutSize) {
  TempDir dir;
  const std::string data = dir.file("d.img");
  ASSERT_TRUE(write_file(data, std::vector<uint8_t>(20 * 2048, 0)));
  std::vector<ZELL_TRACK_STRUCTURE> e = lead_in(1, 1, 170);
  e.push_back(data_track(1, 150, 20, 1, 2048));
  const DISC_LAYOUT layout = BuildDiscLayout(data, "", e);
  ZellImageFile image;
  std::vector<uint8_t> buffer(layout.bytes.size() + 10, 0);
  // The first four bytes tell CopyLayout how large the destination is. A layout that does not fit
  // is refused.
  store_le32(buffer.data(), uint32_t(buffer.size()));
  EXPECT_FALSE(image.CopyLayout(buffer.data()));  // none adopted
  EXPECT_EQ(image.LayoutSize(), 0u);
  ASSERT_TRUE(image.AttachLayout(&layout));
  EXPECT_EQ(image.LayoutSize(), layout.bytes.size());
  ASSERT_TRUE(image.CopyLayout(buffer.data()));
  EXPECT_EQ(slice(buffer, 0, layout.bytes.size()), layout.bytes);
  // A declared size one byte short of the layout makes CopyLayout fail.
  store_le32(buffer.data(), uint32_t(layout.bytes.size() - 1));
  EXPECT_FALSE(image.CopyLayout(buffer.data()));
  image.Close();
  EXPECT_EQ(image.LayoutSize(), 0u);
  EXPECT_FALSE(image.IsOpen());
  // Open cannot be used with this class, because it has no file format of its own; a layout must
  // be attached instead.
  EXPECT_FALSE(image.Open(data.c_str(), "rb"));  // no format of its own
}

int g_calls = 0;
// This hook agrees with the proposed session on its first call and cancels on its second, so one
// test can cover both outcomes.
int Choose(ZellFile*, int code, void* argument, void* result) {
  ++g_calls;
  EXPECT_EQ(code, kHookChooseSession);
  EXPECT_NE(argument, nullptr);
  EXPECT_EQ(*static_cast<int32_t*>(result), 2);  // the last data track's session
  return g_calls == 2 ? 1 : 0;                   // the second time: cancel
}

TEST(ZellImageFileTest, SessionsAndRefusedLayouts) {
  TempDir dir;
  std::vector<uint8_t> file(60 * 2048, 0);
  // Session 2's data track starts with a primary descriptor at its sector 16.
  uint8_t* pvd = &file[(30 + 16) * 2048];
  pvd[0] = 1;
  std::memcpy(pvd + 1, "CD001", 5);
  pvd[6] = 1;
  const std::string data = dir.file("s.img");
  ASSERT_TRUE(write_file(data, file));
  std::vector<ZELL_TRACK_STRUCTURE> e = lead_in(1, 1, 180);
  e.push_back(data_track(1, 150, 30, 1, 2048));
  for (auto x : lead_in(2, 2, 240)) e.push_back(x);
  // Session 2's track starts at address 180 and reads from byte 30 * 2048 of the file.
  ZELL_TRACK_STRUCTURE t2 = data_track(2, 180, 30, 1, 2048, 30 * 2048);
  t2.session = 2;
  e.push_back(t2);
  const DISC_LAYOUT layout = BuildDiscLayout(data, "", e);
  ZellImageFile image;
  image.SetHook(Choose, nullptr);
  g_calls = 0;
  ASSERT_TRUE(image.AttachLayout(&layout));
  EXPECT_EQ(g_calls, 1);
  ASSERT_EQ(image.Tracks().size(), 2u);
  // index_frames counts from address 150, so a track at 180 gives 180 - 150 = 30.
  EXPECT_EQ(image.Tracks()[1].index_frames, 30u);
  // Just the lone primary descriptor is overlaid, because zero sectors follow it.
  EXPECT_EQ(image.OverlaySectors(), 1u);
  image.Seek(16 * 2048, kSeekStart);
  uint8_t sector[2048];
  ASSERT_EQ(image.Read(sector, 2048), 2048u);
  // Stream sector 16 now holds session 2's primary descriptor, copied over session 1's data.
  EXPECT_EQ(std::memcmp(sector, pvd, 2048), 0);
  // Choose returns 1 on this second call, so the attach fails and the layout is dropped.
  EXPECT_FALSE(image.AttachLayout(&layout));  // the hook cancels
  EXPECT_TRUE(image.Cancelled());
  EXPECT_FALSE(image.IsOpen());
  EXPECT_EQ(image.LayoutSize(), 0u);

  image.SetHook(nullptr, nullptr);
  EXPECT_FALSE(image.AttachLayout(nullptr));
  std::swap(e[3], e[6]);  // session 2 entry before session 1 entries
  const DISC_LAYOUT bad = BuildDiscLayout(data, "", e);
  EXPECT_FALSE(image.AttachLayout(&bad));
  EXPECT_FALSE(image.IsOpen());
  // With no hook set, a refused layout is never reported as cancelled.
  EXPECT_FALSE(image.Cancelled());
}

}  // namespace
}  // namespace corv
