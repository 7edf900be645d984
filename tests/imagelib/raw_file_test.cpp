// ZellRAWFile (modes, positions, read window, formatted print) and the plain
// ZellFile operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {
namespace {

using testing::TempDir;
using testing::read_file;
using testing::write_file;

// rb, rb+ and a+ need an existing file and keep its 5 bytes. wb and ww create the file or truncate
// it. Any other string, including "r", "w", "" and "rb " with a trailing space, is refused and
// leaves the file untouched. Every mode that opens starts at position 0, a+ included.
TEST(ZellRAWFileTest, OpenModesFollowTheModeTable) {
  TempDir dir;
  const std::string existing = dir.file("existing");
  struct Case {
    const char* mode;
    bool file_exists;
    bool opens;
    std::size_t size_after;  // of the file after Open, when it exists or was created
  };
  const Case cases[] = {
      {"rb", true, true, 5},   {"rb", false, false, 0}, {"wb", true, true, 0},   {"wb", false, true, 0},
      {"rb+", true, true, 5},  {"rb+", false, false, 0}, {"a+", true, true, 5},  {"a+", false, false, 0},
      {"ww", true, true, 0},   {"ww", false, true, 0},  {"r", true, false, 5},  {"w", true, false, 5},
      {"", true, false, 5},    {"rb ", true, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode \"") + c.mode + "\", exists " + std::to_string(c.file_exists));
    // Removing the file first lets the "does not exist" cases start without it.
    std::remove(existing.c_str());
    if (c.file_exists) {
      ASSERT_TRUE(write_file(existing, {1, 2, 3, 4, 5}));
    }
    ZellRAWFile f;
    EXPECT_EQ(f.Open(existing.c_str(), c.mode), c.opens);
    EXPECT_EQ(f.IsOpen(), c.opens);
    if (c.opens) {
      EXPECT_EQ(f.Tell(), 0);
      f.Close();
      EXPECT_EQ(read_file(existing).size(), c.size_after);
    }
  }
}

TEST(ZellRAWFileTest, SeekOriginsAndUnknownOrigin) {
  TempDir dir;
  const std::string path = dir.file("f");
  ASSERT_TRUE(write_file(path, std::vector<uint8_t>(100, 7)));
  std::unique_ptr<ZellRAWFile> f(OpenRawFile(path.c_str(), "rb"));
  ASSERT_TRUE(f);
  // Seek returns 0 on success.
  EXPECT_EQ(f->Seek(10, kSeekStart), 0);
  EXPECT_EQ(f->Tell(), 10);
  EXPECT_EQ(f->Seek(5, kSeekCurrent), 0);
  EXPECT_EQ(f->Tell(), 15);
  EXPECT_EQ(f->Seek(-20, kSeekEnd), 0);
  EXPECT_EQ(f->Tell(), 80);
  // Origin 3 is not a known origin: Seek returns 1 and the position stays where it was.
  EXPECT_EQ(f->Seek(1, 3), 1);
  EXPECT_EQ(f->Tell(), 80);
  // 80 - 81 = -1 lies before the start. The call still returns 0, but the position stays at 80.
  EXPECT_EQ(f->Seek(-81, kSeekCurrent), 0);  // before the start: unchanged
  EXPECT_EQ(f->Tell(), 80);
  EXPECT_EQ(f->Seek(INT64_MIN, kSeekEnd), 0);
  EXPECT_EQ(f->Tell(), 80);
}

// A cycle of odd piece sizes walks through all 700000 bytes. The loop stops at the first short
// read, so the file's end is found without reading past it.
TEST(ZellRAWFileTest, ReadsAcrossTheReadWindowAndSeesItsOwnWrites) {
  TempDir dir;
  const std::string path = dir.file("f");
  std::vector<uint8_t> bytes(700000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + (i >> 9));
  ASSERT_TRUE(write_file(path, bytes));
  std::unique_ptr<ZellRAWFile> f(OpenRawFile(path.c_str(), "rb+"));
  ASSERT_TRUE(f);
  // Odd piece sizes cross every window boundary; one piece is larger than the window.
  std::vector<uint8_t> got;
  const std::size_t pieces[] = {1, 2047, 4099, 300000, 13, 65536};
  std::size_t k = 0;
  while (got.size() < bytes.size()) {
    std::vector<uint8_t> piece(pieces[k++ % 6]);
    const std::size_t n = f->Read(piece.data(), 1, piece.size());
    got.insert(got.end(), piece.begin(), piece.begin() + long(n));
    if (n < piece.size()) break;
  }
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(f->Read(got.data(), 1, 10), 0u);  // at the end

  // A write inside the window that the last read left is seen by the next read.
  f->Seek(1000, kSeekStart);
  uint8_t probe[4];
  ASSERT_EQ(f->Read(probe, 1, 4), 4u);
  const uint8_t patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  f->Seek(1000, kSeekStart);
  ASSERT_EQ(f->Write(patch, 1, 4), 4u);
  EXPECT_EQ(f->Tell(), 1004);
  f->Seek(998, kSeekStart);
  uint8_t after[6];
  // The returned count is element size times count: 2 × 3 = 6 bytes.
  ASSERT_EQ(f->Read(after, 2, 3), 6u);  // element size 2, count 3: bytes, not elements
  EXPECT_EQ(after[2], 0xDE);
  EXPECT_EQ(after[5], 0xEF);
}

// Print returns the number of characters written. "TRACK 03 AUDIO\r\n" is 16 characters, and an
// empty result returns 0.
TEST(ZellRAWFileTest, PrintWritesTheFormattedText) {
  TempDir dir;
  const std::string path = dir.file("cue");
  std::unique_ptr<ZellRAWFile> f(OpenRawFile(path.c_str(), "wb"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Print("TRACK %02d %s\r\n", 3, "AUDIO"), 16);
  EXPECT_EQ(f->Print("%s", ""), 0);
  // CloseRawFile takes the released object, and the file's text can then be read back whole.
  CloseRawFile(f.release());
  const std::vector<uint8_t> text = read_file(path);
  EXPECT_EQ(std::string(text.begin(), text.end()), "TRACK 03 AUDIO\r\n");
  CloseRawFile(nullptr);  // accepted
}

// A default-constructed file has no stream, so Read and Write both transfer nothing.
TEST(ZellRAWFileTest, ClosedStreamTransfersNothing) {
  ZellRAWFile f;
  uint8_t b[8] = {};
  EXPECT_EQ(f.Read(b, 1, 8), 0u);
  EXPECT_EQ(f.Write(b, 1, 8), 0u);
  EXPECT_FALSE(f.IsOpen());
  // OpenRawFile returns nullptr when the path cannot be opened.
  EXPECT_EQ(OpenRawFile("/nonexistent/folder/x", "rb"), nullptr);
}

// An empty file opens with size 0 and the Plain kind. Create closes the open image before making
// the new file, and a failed Open also closes the image that was open before it.
TEST(ZellFileTest, PlainFileIsItsBytesAndEmptyFileOpens) {
  TempDir dir;
  const std::string empty = dir.file("empty");
  ASSERT_TRUE(write_file(empty, {}));
  ZellFile image;
  ASSERT_TRUE(image.Open(empty.c_str(), "rb"));
  EXPECT_EQ(image.Size(), 0u);
  uint8_t b[16];
  EXPECT_EQ(image.Read(b, sizeof b), 0u);
  EXPECT_EQ(image.Kind(), ImageKind::kPlain);

  const std::string made = dir.file("made");
  ASSERT_TRUE(image.Create(made.c_str()));  // closes the open image first
  EXPECT_EQ(image.Write("abcdef", 6), 6u);
  EXPECT_EQ(image.Seek(2, kSeekStart), 0);
  EXPECT_EQ(image.Read(b, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 3), "cde");
  // Origin 7 is unknown, so Seek returns 1, as ZellRAWFile does.
  EXPECT_EQ(image.Seek(0, 7), 1);
  image.Close();
  EXPECT_FALSE(image.IsOpen());
  EXPECT_EQ(image.Read(b, 3), 0u);

  ASSERT_TRUE(image.Open(made.c_str(), "rb"));
  EXPECT_EQ(image.Size(), 6u);
  EXPECT_FALSE(image.Open(dir.file("missing").c_str(), "rb"));
  EXPECT_FALSE(image.IsOpen());  // the failed Open closed the previous image
}

}  // namespace
}  // namespace corv
