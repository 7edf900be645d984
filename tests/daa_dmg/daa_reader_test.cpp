// ZellDAAFile through the opener: single-file images of both formats with
// LZMA, stored and type 1 chunks, three-volume sets of each naming style
// opened from any volume, a missing volume asked for through the hook, and
// the pure rules (volume names, format 0x100 lengths, length widths).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "shared/daa/daa_chunk_table.h"
#include "shared/daa/daa_volume_names.h"
#include "shared/records/endian.h"
#include "tests/support/daa_fixture.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/daa/zell_daa_file.h"
#include "tray/imagelib/file/notification_hook.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv::testing {
namespace {

// Goes through CreateImageFile so that the opener's own choice of class is checked as DAA. If the
// opener returns null, this returns null without recording a failure, and the callers' ASSERT_NE
// reports it. If Open fails, the image's FailureText is recorded as a test failure.
std::unique_ptr<ZellFile> OpenDaa(const std::string& path) {
  std::unique_ptr<ZellFile> image(CreateImageFile(path.c_str(), 0));
  if (!image) return nullptr;
  EXPECT_EQ(image->Kind(), ImageKind::kDAA);
  if (!image->Open(path.c_str(), "rb")) {
    ADD_FAILURE() << (image->FailureText() ? image->FailureText() : "open failed");
    return nullptr;
  }
  return image;
}

// Reads the image front to back in `piece`-byte reads.
std::vector<uint8_t> ReadAll(ZellFile& image, std::size_t piece) {
  // Stops at the first short read, so an error and the end of the image look the same to callers.
  // When the size is a multiple of piece, the last pass makes one zero-byte read.
  std::vector<uint8_t> out, buffer(piece);
  image.Seek(0, kSeekStart);
  for (;;) {
    const std::size_t n = image.Read(buffer.data(), buffer.size());
    // Only the n bytes actually read are kept, never the rest of the buffer.
    out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
    if (n < buffer.size()) return out;
  }
}

TEST(DaaReader, SingleFileImagesOfBothFormatsReadBackTheirImage) {
  // Each entry gives the format, the chunk size and the chunk types in turn (0 LZMA, -1 stored, 1
  // type 1, as the names say), plus the image size. Two of the sizes end in a partial chunk, for
  // example 16384*5+6144 leaves a 6144-byte sixth chunk.
  struct Case {
    const char* name;
    DaaFixtureOptions options;
    std::size_t size;
  } cases[] = {
      {"0x110 LZMA, stored and type 1", {0x110, 16384, {0, -1, 1}}, 16384 * 5 + 6144},
      {"0x110 LZMA only, 32 KiB chunks", {0x110, 32768, {0}}, 32768 * 3},
      {"0x100 type 1", {0x100, 20000, {1}}, 20000 * 4 + 3000},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> content = MakeDaaImage(c.size, uint32_t(c.size));
    const std::string path = dir.file("disc.daa");
    // BuildDaa returns one byte vector per volume, and a single-volume build has only element 0.
    ASSERT_TRUE(write_file(path, BuildDaa(content, c.options)[0]));
    std::unique_ptr<ZellFile> image = OpenDaa(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Size(), content.size());
    // 5000-byte reads do not line up with the 16384- and 32768-byte chunks, so many of them
    // straddle a chunk edge.
    EXPECT_EQ(ReadAll(*image, 5000), content);
    // A read across a chunk edge from the cached range and one far back.
    std::vector<uint8_t> piece(300);
    // For 16384-byte chunks, the first read covers bytes 16284..16583 and crosses into chunk 1.
    // Offset 17 goes back into chunk 0, and size-300 reads the last 300 bytes of the image.
    for (int64_t at : {int64_t(c.options.chunk_size) - 100, int64_t(17), int64_t(c.size) - 300}) {
      image->Seek(at, kSeekStart);
      ASSERT_EQ(image->Read(piece.data(), piece.size()), piece.size()) << at;
      EXPECT_TRUE(std::equal(piece.begin(), piece.end(), content.begin() + at)) << at;
    }
    // A read past the end is cut there; one at the end gives nothing.
    image->Seek(int64_t(c.size) - 10, kSeekStart);
    // From size-10 only 10 bytes remain, so a 300-byte read returns 10 and leaves the position at
    // the end.
    EXPECT_EQ(image->Read(piece.data(), piece.size()), 10u);
    EXPECT_EQ(image->Read(piece.data(), piece.size()), 0u);
  }
}

// Both naming styles are covered: style 0 numbers volumes with two digits and style 1 with three,
// as the expected third path shows.
TEST(DaaReader, ThreeVolumeSetsOpenFromAnyOfTheirVolumes) {
  TempDir dir;
  const std::vector<uint8_t> content = MakeDaaImage(16384 * 6, 3);
  for (uint32_t style : {0u, 1u}) {
    SCOPED_TRACE(style);
    DaaFixtureOptions options{0x110, 16384, {0, 1, -1}, 3, style};
    const std::string first = dir.file(style == 0 ? "set0.part01.daa" : "set1.part001.daa");
    // The returned paths must be in volume order. Opening from every one of them, not only the
    // first, must reassemble the whole image.
    const std::vector<std::string> paths = WriteDaaVolumes(first, style, BuildDaa(content, options));
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2], dir.file(style == 0 ? "set0.part03.daa" : "set1.part003.daa"));
    for (const std::string& path : paths) {
      SCOPED_TRACE(path);
      std::unique_ptr<ZellFile> image = OpenDaa(path);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(ReadAll(*image, 7000), content);
    }
  }
}

// asked records the name passed in on each hook call; answers is consumed one entry per call.
struct HookLog {
  std::vector<std::string> asked;
  std::vector<std::string> answers;  // names handed back, in order; "" gives up
};

// Hook for ZellDAAFile. It checks that argument, which holds the expected path of the missing
// volume, is also the result buffer. It returns 1 to give up, or 0 after copying the next queued
// answer into that buffer, with snprintf capping the copy at 1023 characters plus the terminator.
int AnswerMissingVolume(ZellFile* image, int code, void* argument, void* result) {
  auto* log = static_cast<HookLog*>(image->HookData());
  EXPECT_EQ(code, kHookMissingVolume);
  EXPECT_EQ(argument, result);
  log->asked.emplace_back(static_cast<char*>(argument));
  // The n-th question uses answers[n-1]. With answers {not_daa, moved}, question 2 gets moved; a
  // third question would find none left and give up, as an empty answer does at once.
  if (log->asked.size() > log->answers.size() || log->answers[log->asked.size() - 1].empty()) return 1;
  std::snprintf(static_cast<char*>(result), 1024, "%s", log->answers[log->asked.size() - 1].c_str());
  return 0;
}

TEST(DaaReader, AMissingVolumeIsAskedForThroughTheHook) {
  TempDir dir;
  const std::vector<uint8_t> content = MakeDaaImage(16384 * 6, 9);
  const std::vector<std::string> paths =
      WriteDaaVolumes(dir.file("disc.part01.daa"), 0, BuildDaa(content, {0x110, 16384, {0}, 3, 0}));
  ASSERT_EQ(paths.size(), 3u);
  const std::string moved = dir.file("elsewhere.daa");
  // Moving the third volume away leaves its expected path empty, so reading the last chunks must
  // go through the hook.
  ASSERT_EQ(std::rename(paths[2].c_str(), moved.c_str()), 0);
  const std::string not_daa = dir.file("note.txt");
  // 32 bytes of 'x' that the reader must refuse as a volume, so the hook is asked a second time.
  ASSERT_TRUE(write_file(not_daa, std::vector<uint8_t>(32, 'x')));

  struct Case {
    const char* name;
    bool hook;
    std::vector<std::string> answers;
    bool reads_all;
    std::size_t questions;
  } cases[] = {
      {"no hook", false, {}, false, 0},
      {"the hook gives up", true, {""}, false, 1},
      {"a file that is no DAA volume, then the moved volume", true, {not_daa, moved}, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HookLog log;
    log.answers = c.answers;
    ZellDAAFile image;
    if (c.hook) image.SetHook(&AnswerMissingVolume, &log);
    // Opening succeeds without any hook, because the third volume is first needed only when its
    // chunks are read.
    ASSERT_TRUE(image.Open(paths[0].c_str(), "rb")) << "header and table lie in the first volume";
    const std::vector<uint8_t> got = ReadAll(image, 16384);
    // Without a usable answer, reading stops short at the first chunk stored in the missing
    // volume.
    EXPECT_EQ(got == content, c.reads_all);
    // The bound is size+1 when everything is read, so a full read may equal the image size, while
    // a failed one must be strictly shorter.
    EXPECT_LT(got.size(), c.reads_all ? content.size() + 1 : content.size());
    ASSERT_EQ(log.asked.size(), c.questions);
    // Every question names the original path of the third volume, even after a refused answer.
    for (const std::string& name : log.asked) EXPECT_EQ(name, paths[2]);
  }
}

TEST(DaaReader, DamagedImagesFailCleanly) {
  const std::vector<uint8_t> content = MakeDaaImage(16384 * 4, 21);
  const std::vector<uint8_t> good = BuildDaa(content, {0x110, 16384, {0, 1, -1}})[0];
  // Offset 16 of the header holds the table offset. The damage cases rewrite header fields at 16,
  // 20, 24 and 36, named by the cases as table offset, format, data offset and chunk size.
  const uint32_t table = load_le32(good.data() + 16);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool opens;  // the header is usable; reading then fails
  } cases[] = {
      {"unknown format", [](std::vector<uint8_t>& f) { store_le32(f.data() + 20, 0x120); }, false},
      {"chunk size 0", [](std::vector<uint8_t>& f) { store_le32(f.data() + 36, 0); }, false},
      {"table offset past the file", [](std::vector<uint8_t>& f) { store_le32(f.data() + 16, 1u << 19); }, false},
      {"table offset inside the fixed header", [](std::vector<uint8_t>& f) { store_le32(f.data() + 16, 20); }, false},
      {"data offset before the table", [&](std::vector<uint8_t>& f) { store_le32(f.data() + 24, table - 1); }, false},
      {"file cut inside the table", [&](std::vector<uint8_t>& f) { f.resize(table + 2); }, false},
      {"file cut inside the chunks", [](std::vector<uint8_t>& f) { f.resize(f.size() - 5000); }, true},
      {"chunks that do not decode", [](std::vector<uint8_t>& f) { std::fill(f.end() - 30000, f.end(), 0x5A); }, true},
      {"a table running past the file",
       [&](std::vector<uint8_t>& f) { store_le32(f.data() + 24, (load_le32(f.data() + 24) & 0xFF000000u) | 0xFFFFFF); },
       false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const std::string path = dir.file("damaged.daa");
    ASSERT_TRUE(write_file(path, bytes));
    ZellDAAFile image;
    // Damage to the header or the table must make Open fail and leave a FailureText. Damage inside
    // chunk data passes Open and shows only as a short read.
    ASSERT_EQ(image.Open(path.c_str(), "rb"), c.opens);
    if (!c.opens) {
      EXPECT_NE(image.FailureText(), nullptr);
      continue;
    }
    // Reading must stop before the whole image is delivered.
    EXPECT_LT(ReadAll(image, 16384).size(), content.size());
  }

  // A format 0x100 chunk whose stored length exceeds the input buffer (two
  // chunk sizes less the 14-byte header) is not read at all.
  std::vector<uint8_t> old = BuildDaa(content, {0x100, 20000, {1}})[0];
  // The first three bytes of the first table entry form a format 0x100 length. {1, 0xFF, 0xFF}
  // makes 0xFFFF plus 65536 (the {0x01,0,0} rule below), which is 131071, far over 2*20000-14 =
  // 39986.
  const uint32_t old_table = load_le32(old.data() + 16);
  old[old_table] = 1;
  old[old_table + 1] = old[old_table + 2] = 0xFF;  // 131071 bytes
  const std::string path = dir.file("long_chunk.daa");
  ASSERT_TRUE(write_file(path, old));
  ZellDAAFile image;
  ASSERT_TRUE(image.Open(path.c_str(), "rb"));
  uint8_t byte = 0;
  // Not even one byte comes back: the oversized chunk is refused, not read in part.
  EXPECT_EQ(image.Read(&byte, 1), 0u);
}

// partNN and partNNN names with exactly two or three digits map to part01 or part001, with "part"
// lowercased and the extension's case kept. .Dnn maps to .daa. One or four digits, letters, a bare
// .daa, .E01 and a missing extension give no mapping.
TEST(DaaVolumeNames, FirstVolumeOfAFurtherVolume) {
  struct Case {
    const char* further;
    const char* first;  // nullptr: no mapping
  } cases[] = {
      {"/d/disc.part02.daa", "/d/disc.part01.daa"},   {"/d/disc.PART17.DAA", "/d/disc.part01.DAA"},
      {"/d/disc.part002.daa", "/d/disc.part001.daa"}, {"/d/disc.D01", "/d/disc.daa"},
      {"/d/disc.d99", "/d/disc.daa"},                 {"/d/disc.part2.daa", nullptr},
      {"/d/disc.part0002.daa", nullptr},              {"/d/disc.daa", nullptr},
      {"/d/disc.partxx.daa", nullptr},                {"/d/disc.D1", nullptr},
      {"/d/disc.E01", nullptr},                       {"/d/disc", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> first = DaaFirstVolumePath(c.further);
    if (c.first == nullptr) {
      EXPECT_FALSE(first.has_value()) << c.further;
    } else {
      EXPECT_EQ(first.value_or("(none)"), c.first) << c.further;
    }
  }
  // The third argument counts from 0 at the first volume: index 2 in style 1 gives part003, index
  // 1 in style 0 gives part02, and from a bare .daa name index 9 gives part10.
  EXPECT_EQ(DaaVolumePath("/d/set.part001.daa", 1, 2).value_or(""), "/d/set.part003.daa");
  EXPECT_EQ(DaaVolumePath("/d/set.part01.daa", 0, 1).value_or(""), "/d/set.part02.daa");
  EXPECT_EQ(DaaVolumePath("/d/set.daa", 0, 9).value_or(""), "/d/set.part10.daa");
  EXPECT_FALSE(DaaVolumePath("/d/set.daa", 2, 1).has_value()) << "style 2 names no further volumes";
}

// Each length comes from lo | hi << 8 adjusted by b0 as the table lists, for example b0 0x88 with
// 0x0010 gives 14. For widths, a second argument of 1 gives the bit count of a power-of-two chunk
// size (16384 gives 14, 65536 gives 16), and a larger second argument narrows it (65536 with 2
// gives 15).
TEST(DaaChunkTable, Format100LengthsAndFormat110Widths) {
  struct Length {
    uint8_t b0, lo, hi;
    uint32_t length;
  } lengths[] = {
      {0x19, 0x10, 0x27, 0x2710 + 65536 - 32}, {0x00, 0x10, 0x27, 0x2710},      {0x01, 0x00, 0x00, 65536},
      {0x88, 0x10, 0x00, 0x10 - 2},            {0x48, 0x20, 0x00, 0x20 - 12},   {0x28, 0x20, 0x00, 0x20 - 22},
      {0x10, 0x10, 0x27, 0x2710},  // bit 4 without bit 3: nothing subtracted
  };
  for (const Length& l : lengths) {
    EXPECT_EQ(DaaFormat100Length(l.b0, l.lo, l.hi), l.length) << int(l.b0);
  }
  EXPECT_EQ(DaaLengthWidth(16384, 1), 14u);
  EXPECT_EQ(DaaLengthWidth(65536, 1), 16u);
  EXPECT_EQ(DaaLengthWidth(65536, 2), 15u);
  EXPECT_EQ(DaaLengthWidth(1u << 24, 9), 13u) << "21 halvings bring 2^24 to 8 <= 9; minus 9 rounded down to 8";
}

}  // namespace
}  // namespace corv::testing
