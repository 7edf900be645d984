// ZellUIFFile, ZellUIFIO and the free functions over UIF files.
#include <gtest/gtest.h>

#include <memory>

#include "shared/uif/trailer.h"
#include "tests/support/disc_fixtures.h"
#include "tests/uif_classes/uif_files.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/uif/uif_file_checks.h"
#include "tray/imagelib/uif/zell_uif_file.h"
#include "tray/imagelib/uif/zell_uif_image_file.h"
#include "tray/imagelib/uif/zell_uif_io.h"

namespace corv::uiftest {
namespace {

using corv::testing::read_file;
using corv::testing::TempDir;

// The password hook of these tests: answers from a script and counts calls.
struct HookScript {
  std::vector<std::string> passwords;  // tried in order; past the end: refuse
  // The argument of each password call, kept as an integer so the cases can compare it with the
  // attempt numbers 0, 1 and 2.
  std::vector<uintptr_t> arguments;

  // Ignores every code but kHookPassword and returns 0 for them. For a password call it records
  // the argument, then either sets the next scripted password on the file and returns 0, or
  // returns 1 once the script has run out. The cast to ZellUIFFile assumes the hook is called with
  // that class, which the multi-track case below also relies on.
  static int hook(ZellFile* image, int code, void* argument, void*) {
    auto* script = static_cast<HookScript*>(image->HookData());
    if (code != kHookPassword) return 0;
    script->arguments.push_back(reinterpret_cast<uintptr_t>(argument));
    // This is the index of this call among the password calls: the third call gives n = 2 and uses
    // passwords[2]; with only two passwords it refuses.
    const size_t n = script->arguments.size() - 1;
    if (n >= script->passwords.size()) return 1;
    static_cast<ZellUIFFile*>(image)->SetPassword(script->passwords[n]);
    return 0;
  }
};

// On a 50-byte stream every seek returns 0, and the position stays inside 0..50 whatever the
// offset.
TEST(ZellUIFFile, SeekClampsToTheStream) {
  TempDir dir;
  ASSERT_EQ(write_uif_from_bytes(dir.file("s.bin"), dir.file("s.uif"), noise(50)), 0);
  ZellUIFFile file;
  ASSERT_TRUE(file.Open(dir.file("s.uif").c_str(), "rb"));
  EXPECT_EQ(file.StreamSize(), 50u);
  struct Case {
    int64_t start, offset;
    int origin;
    int64_t expected;
  };
  // Each row seeks to `start` first. For example, 45 + 10 from the current position is 55 and
  // stops at 50, and 30 − 40 ends at 0. Origin 7 is unknown and leaves the position at 30.
  // INT64_MAX from 10 would overflow, yet the position still ends at 50.
  const Case cases[] = {
      {0, -100, kSeekEnd, 50}, {0, 100, kSeekStart, 50}, {20, -5, kSeekStart, 0},  {45, 10, kSeekCurrent, 50},
      {30, -40, kSeekCurrent, 0}, {30, 7, 7, 30},        {10, INT64_MAX, kSeekCurrent, 50},
  };
  for (const Case& c : cases) {
    file.Seek(c.start, kSeekStart);
    EXPECT_EQ(file.Seek(c.offset, c.origin), 0);
    EXPECT_EQ(file.Tell(), c.expected) << c.start << " " << c.offset << " " << c.origin;
  }
  uint8_t byte = 0;
  // At the end a read yields nothing, and a write on a file opened for reading is refused; both
  // return a count of 0.
  file.Seek(0, kSeekEnd);
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_EQ(file.Write(&byte, 1), 0u);
}

TEST(ZellUIFFile, ReadsAnImageSmallerThanOneUnit) {
  TempDir dir;
  const std::vector<uint8_t> ten = noise(10);
  ASSERT_EQ(write_uif_from_bytes(dir.file("ten.bin"), dir.file("ten.uif"), ten), 0);
  ZellUIFFile file;
  ASSERT_TRUE(file.Open(dir.file("ten.uif").c_str(), "rb"));
  std::vector<uint8_t> out(100);
  // Asking for 100 bytes returns only the 10 stored, and the whole image fits in one record.
  ASSERT_EQ(file.Read(out.data(), out.size()), 10u);
  EXPECT_TRUE(std::equal(ten.begin(), ten.end(), out.begin()));
  EXPECT_EQ(file.RecordCount(), 1u);
}

TEST(ZellUIFFile, FindsDecodesAndCachesBlocks) {
  TempDir dir;
  // Chunk 0: data, zeros, data; chunk 1: zeros only; chunk 2: 3 units of data.
  std::vector<uint8_t> content = noise(131 * 2048 * 2 + 3 * 2048);
  // Units 10–19 and 128–255 are zeroed and the buffer is cut to 259 units. The records are
  // therefore 0–9, 10–19, 20–127, 128–255 and 256–258: five in all.
  std::fill(content.begin() + 10 * 2048, content.begin() + 20 * 2048, 0);
  std::fill(content.begin() + 128 * 2048, content.begin() + 256 * 2048, 0);
  content.resize(259 * 2048);
  ASSERT_EQ(write_uif_from_bytes(dir.file("b.bin"), dir.file("b.uif"), content), 0);
  ZellUIFFile file;
  ASSERT_TRUE(file.Open(dir.file("b.uif").c_str(), "rb"));
  EXPECT_EQ(file.RecordCount(), 5u);
  // Unit 15 lies in the zero run 10–19, and decoding that record yields its whole 10-unit length.
  const int64_t zero_run = file.FindRecord(15);
  ASSERT_GE(zero_run, 0);
  UifDecodedBlock block;
  ASSERT_TRUE(file.DecodeBlock(size_t(zero_run), &block));
  EXPECT_EQ(block.length, 10u * 2048);
  // Unit 258 is the last one and lies in record 4; unit 259 is past the end; unit 5 is in the
  // first record.
  EXPECT_EQ(file.FindRecord(258), 4);
  EXPECT_EQ(file.FindRecord(259), -1);
  EXPECT_EQ(file.FindRecord(5), 0);

  // Sequential reads decode each block once.
  ZellUIFFile reader;
  ASSERT_TRUE(reader.Open(dir.file("b.uif").c_str(), "rb"));
  std::vector<uint8_t> all;
  std::vector<uint8_t> piece(3000);
  // Pieces of 3000 bytes don't line up with the 2048-byte units, so many reads start inside a
  // block that was already decoded. Five decodes for five records show that such a block is reused
  // rather than decoded again.
  for (std::size_t got; (got = reader.Read(piece.data(), piece.size())) > 0;) {
    all.insert(all.end(), piece.begin(), piece.begin() + std::ptrdiff_t(got));
  }
  EXPECT_EQ(all, content);
  EXPECT_EQ(reader.BlocksDecoded(), 5u);
}

TEST(ZellUIFFile, PasswordAttemptsThroughTheHook) {
  TempDir dir;
  const std::vector<uint8_t> content = noise(5000);
  ASSERT_EQ(write_uif_from_bytes(dir.file("p.bin"), dir.file("p.uif"), content, "right"), 0);
  const std::string path = dir.file("p.uif");

  struct Case {
    const char* name;
    std::vector<std::string> passwords;
    bool opens;
    std::vector<uintptr_t> arguments;
  };
  // The reader makes at most three attempts: with "right" fourth in the script, the open still
  // fails after arguments 0, 1 and 2. A refusal (the hook returns 1) ends the open at once.
  const Case cases[] = {
      {"right at once", {"right"}, true, {0}},
      {"right at the third", {"a", "b", "right"}, true, {0, 1, 2}},
      {"three wrong", {"a", "b", "c", "right"}, false, {0, 1, 2}},
      {"refused", {}, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HookScript script{c.passwords, {}};
    ZellUIFFile file;
    file.SetHook(&HookScript::hook, &script);
    EXPECT_EQ(file.Open(path.c_str(), "rb"), c.opens);
    EXPECT_EQ(script.arguments, c.arguments);
    EXPECT_EQ(file.IsOpen(), c.opens);
    if (c.opens) {
      std::vector<uint8_t> out(content.size());
      EXPECT_EQ(file.Read(out.data(), out.size()), content.size());
      EXPECT_EQ(out, content);
    } else {
      // A failed open leaves no password set.
      EXPECT_FALSE(file.PasswordSet());
    }
  }

  ZellUIFFile preset;
  preset.SetPassword("right");
  EXPECT_TRUE(preset.Open(path.c_str(), "rb"));  // no hook needed
  ZellUIFFile without_hook;
  // With neither a password nor a hook, the open fails.
  EXPECT_FALSE(without_hook.Open(path.c_str(), "rb"));
  // The multi-track reader hands its hook on.
  HookScript script{{"wrong"}, {}};
  ZellUIFImageFile image;
  image.SetHook(&HookScript::hook, &script);
  EXPECT_FALSE(image.Open(path.c_str(), "rb"));
  // The image reader's hook sets "wrong" at call 0 and refuses at call 1, so two calls reach the
  // script.
  EXPECT_EQ(script.arguments, (std::vector<uintptr_t>{0, 1}));
}

TEST(ZellUIFFile, VersionAboveFourIsErrorCode66) {
  TempDir dir;
  ASSERT_EQ(write_uif_from_bytes(dir.file("v.bin"), dir.file("v.uif"), noise(3000)), 0);
  // set_version rewrites only the trailer field. IsUifImage therefore still recognises the file
  // and reports version 5, while both readers reject it with code 66.
  set_version(dir.file("v.uif"), 5);
  uint16_t type = 0, version = 0;
  ASSERT_TRUE(IsUifImage(dir.file("v.uif").c_str(), &type, &version));
  EXPECT_EQ(version, 5);
  ZellUIFFile file;
  EXPECT_FALSE(file.Open(dir.file("v.uif").c_str(), "rb"));
  EXPECT_EQ(file.ErrorCode(), 66);
  ZellUIFImageFile image;
  EXPECT_FALSE(image.Open(dir.file("v.uif").c_str(), "rb"));
  EXPECT_EQ(image.ErrorCode(), 66);
  // Back at version 4, the same object opens and its error code is reset to 0.
  set_version(dir.file("v.uif"), 4);
  EXPECT_TRUE(file.Open(dir.file("v.uif").c_str(), "rb"));
  EXPECT_EQ(file.ErrorCode(), 0);
}

TEST(ZellUIFFile, ReadSectionFindsOnlyTheEmbeddedSections) {
  TempDir dir;
  ASSERT_EQ(write_uif_from_bytes(dir.file("d.bin"), dir.file("d.uif"), noise(3000)), 0);
  ZellUIFFile file;
  std::vector<uint8_t> out;
  EXPECT_FALSE(file.ReadSection("blms", &out));  // closed
  ASSERT_TRUE(file.Open(dir.file("d.uif").c_str(), "rb"));
  // A file written from plain bytes carries none of these sections.
  EXPECT_FALSE(file.ReadSection("blss", &out));
  EXPECT_FALSE(file.ReadSection("blms", &out));
  EXPECT_FALSE(file.ReadSection("blhr", &out));
  // A type 8 container has no track table for the disc reader.
  ZellUIFImageFile image;
  EXPECT_FALSE(image.Open(dir.file("d.uif").c_str(), "rb"));
}

TEST(ZellUIFIO, ForwardsToTheAttachedFile) {
  TempDir dir;
  const std::vector<uint8_t> content = noise(7000);
  ASSERT_EQ(write_uif_from_bytes(dir.file("io.bin"), dir.file("io.uif"), content), 0);
  ZellUIFIO io;
  uint8_t byte = 0;
  EXPECT_FALSE(io.IsOpen());
  // Before anything is attached, reads return 0 and a null file is refused. A plain file fails to
  // open and leaves the object closed.
  EXPECT_EQ(io.Read(&byte, 1, 1), 0u);
  EXPECT_FALSE(io.Attach(nullptr));
  EXPECT_FALSE(io.Open(dir.file("io.bin").c_str(), "rb"));  // not a UIF file
  EXPECT_FALSE(io.IsOpen());
  ASSERT_TRUE(io.Open(dir.file("io.uif").c_str(), "rb"));
  EXPECT_EQ(io.Seek(6990, kSeekStart), 0);
  std::vector<uint8_t> tail(20);
  // Size 1 and count 20 from offset 6990 in a 7000-byte stream: only 10 items remain, so 10 is
  // returned and the position ends at 7000.
  EXPECT_EQ(io.Read(tail.data(), 1, tail.size()), 10u);
  EXPECT_TRUE(std::equal(content.end() - 10, content.end(), tail.begin()));
  EXPECT_EQ(io.Tell(), 7000);
  // Writes and formatted output do nothing and return 0.
  EXPECT_EQ(io.Write(tail.data(), 1, 5), 0u);
  EXPECT_EQ(io.Print("%d", 5), 0);
  auto other = std::make_unique<ZellUIFFile>();
  ASSERT_TRUE(other->Open(dir.file("io.uif").c_str(), "rb"));
  // Attaching replaces the file, and Tell then reports the new file's position, which is 0.
  EXPECT_TRUE(io.Attach(std::move(other)));
  EXPECT_EQ(io.Tell(), 0);
  io.Close();
  EXPECT_FALSE(io.IsOpen());
}

// Records `done` and returns 1 only when done is 0, so the verify continues after the first call
// and stops at the second.
uint8_t stop_after_first_piece(void* context, uint64_t, uint64_t done) {
  static_cast<std::vector<uint64_t>*>(context)->push_back(done);
  return done == 0 ? 1 : 0;
}
// Records each call as a done, total pair and always returns 1, so the work runs to the end.
uint8_t record_progress(void* context, uint64_t total, uint64_t done) {
  static_cast<std::vector<uint64_t>*>(context)->push_back(done);
  static_cast<std::vector<uint64_t>*>(context)->push_back(total);
  return 1;
}

TEST(UifFileChecks, VerifyAndRangeDigest) {
  TempDir dir;
  ASSERT_EQ(write_uif_from_bytes(dir.file("c.bin"), dir.file("c.uif"), noise(20000)), 0);
  const std::string path = dir.file("c.uif");
  EXPECT_TRUE(VerifyUifImage(path.c_str(), nullptr, nullptr));
  std::vector<uint64_t> calls;
  // Progress is reported before each 4096-byte piece; stopping at the second call makes the whole
  // verify fail.
  EXPECT_FALSE(VerifyUifImage(path.c_str(), &stop_after_first_piece, &calls));
  EXPECT_EQ(calls, (std::vector<uint64_t>{0, 4096}));
  EXPECT_FALSE(VerifyUifImage(dir.file("c.bin").c_str(), nullptr, nullptr));
  EXPECT_FALSE(IsUifImage(dir.file("c.bin").c_str(), nullptr, nullptr));
  // Byte 100 of the container is inverted. The verify now fails, yet CreateImageFile still
  // identifies the file as kUIF.
  flip_byte(path, 100);
  EXPECT_FALSE(VerifyUifImage(path.c_str(), nullptr, nullptr));
  std::unique_ptr<ZellFile> opened(CreateImageFile(path.c_str(), 0));
  EXPECT_EQ(opened->Kind(), ImageKind::kUIF);

  // MD5 of a range: pieces of 4096 bytes, the position restored.
  const std::vector<uint8_t> bytes = read_file(dir.file("c.bin"));
  std::unique_ptr<ZellRAWFile> raw(OpenRawFile(dir.file("c.bin").c_str(), "rb"));
  raw->Seek(123, kSeekStart);
  Md5Digest digest{};
  calls.clear();
  // The range 1000..10000 of the 20000-byte file is read in pieces of 4096, 4096 and 808 bytes.
  // done therefore runs 0, 4096, 8192 and 9000 against a total of 9000, and the file position of
  // 123 is restored afterwards.
  ASSERT_TRUE(Md5OfFileRange(raw.get(), 1000, 9000, &digest, &record_progress, &calls));
  EXPECT_EQ(digest, md5_of(bytes.data() + 1000, 9000));
  EXPECT_EQ(calls, (std::vector<uint64_t>{0, 9000, 4096, 9000, 8192, 9000, 9000, 9000}));
  EXPECT_EQ(raw->Tell(), 123);
  // 19000 + 2000 passes the end of the 20000-byte file, so the short read fails the digest, and
  // the position is still restored.
  EXPECT_FALSE(Md5OfFileRange(raw.get(), 19000, 2000, &digest, nullptr, nullptr));  // short read
  EXPECT_EQ(raw->Tell(), 123);
}

}  // namespace
}  // namespace corv::uiftest
