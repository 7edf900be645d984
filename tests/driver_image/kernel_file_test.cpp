// The file layer: kernel object names, the mode table, and the positioned,
// all-or-nothing reads with their seek rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "driver/image/file/kernel_file.h"
#include "driver/image/file/kernel_object_name.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel {
namespace {

using corv::testing::TempDir;

TEST(KernelObjectName, PrefixesAndConversion) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"\\\\server\\share\\img.iso", "\\??\\UNC\\server\\share\\img.iso"},
      {"C:\\img.iso", "\\??\\C:\\img.iso"},
      {"/home/u/disc.iso", "\\??\\/home/u/disc.iso"},
      {"\\single\\backslash", "\\??\\\\single\\backslash"},
      {"", "\\??\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kernel_object_name_bytes(c.path), c.name) << c.path;
    const auto wide = kernel_object_name(c.path);
    ASSERT_TRUE(wide.has_value()) << c.path;
    EXPECT_EQ(*wide, std::u16string(c.name, c.name + std::char_traits<char>::length(c.name)));
  }
  // UTF-8 becomes UTF-16, a character outside the BMP a surrogate pair.
  EXPECT_EQ(*kernel_object_name("\xC3\xA9\xF0\x9F\x92\xBF"), u"\\??\\\u00E9\U0001F4BF");
  // Bytes that are not UTF-8 have no kernel name.
  for (const char* bad : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(kernel_object_name(bad).has_value()) << "invalid input accepted";
  }
}

class KernelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.resize(10000);
    std::iota(data_.begin(), data_.end(), 0);  // bytes 0,1,..,255,0,..
    path_ = dir_.file("data.bin");
    ASSERT_TRUE(corv::testing::write_file(path_, data_));
  }
  TempDir dir_;
  std::string path_;
  std::vector<uint8_t> data_;
};

TEST_F(KernelFileTest, ModeTableIsCaseInsensitiveAndClosed) {
  for (const char* mode : {"rb", "RB", "Rb", "rb+", "RB+", "a+", "A+"}) {
    KernelFile* f = kfile_open(path_.c_str(), mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_EQ(f->size(), 10000);
    EXPECT_EQ(kfile_tell(f), 0) << mode << ": position starts at 0";
    kfile_close(f);
  }
  for (const char* mode : {"r", "w", "ab", "rw", "rb ", "", "wb+"}) {
    EXPECT_EQ(kfile_open(path_.c_str(), mode), nullptr) << mode;
  }
  EXPECT_EQ(kfile_open(path_.c_str(), nullptr), nullptr);
  EXPECT_EQ(kfile_open(nullptr, "rb"), nullptr);
  // Existing files only, except "wb", which creates or truncates.
  const std::string fresh = dir_.file("new.bin");
  EXPECT_EQ(kfile_open(fresh.c_str(), "rb"), nullptr);
  EXPECT_EQ(kfile_open(fresh.c_str(), "rb+"), nullptr);
  KernelFile* created = kfile_open(fresh.c_str(), "WB");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->size(), 0);
  kfile_close(created);
  KernelFile* truncated = kfile_open(path_.c_str(), "wb");
  ASSERT_NE(truncated, nullptr);
  EXPECT_EQ(truncated->size(), 0);
  kfile_close(truncated);
  // No directories, no paths without a kernel name.
  EXPECT_EQ(kfile_open(dir_.path().c_str(), "rb"), nullptr);
  EXPECT_EQ(kfile_open((dir_.path() + "/\xFF").c_str(), "wb"), nullptr);
}

TEST_F(KernelFileTest, ReadsAreAllOrNothingUpToEndOfFile) {
  KernelFile* f = kfile_open(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> buf(20000, 0xEE);
  // size x count, advancing the position.
  EXPECT_EQ(kfile_read(buf.data(), 100, 3, f), 300u);
  EXPECT_EQ(kfile_tell(f), 300);
  EXPECT_EQ(0, std::memcmp(buf.data(), data_.data(), 300));
  // A read running past the end returns exactly the bytes up to the end.
  ASSERT_EQ(kfile_seek(f, 9990, kSeekSet), 0);
  EXPECT_EQ(kfile_read(buf.data(), 1, 100, f), 10u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data_.data() + 9990, 10));
  EXPECT_EQ(kfile_tell(f), 10000);
  // At end of file: 0 bytes, position unchanged.
  EXPECT_EQ(kfile_read(buf.data(), 1, 1, f), 0u);
  EXPECT_EQ(kfile_tell(f), 10000);
  // Beyond it too.
  ASSERT_EQ(kfile_seek(f, 50, kSeekEnd), 0);
  EXPECT_EQ(kfile_tell(f), 10050);
  EXPECT_EQ(kfile_read(buf.data(), 1, 1, f), 0u);
  EXPECT_EQ(kfile_tell(f), 10050);
  // A huge size x count is cut to the rest of the file.
  ASSERT_EQ(kfile_seek(f, 9000, kSeekSet), 0);
  EXPECT_EQ(kfile_read(buf.data(), SIZE_MAX / 2, 4, f), 1000u);
  kfile_close(f);
}

TEST_F(KernelFileTest, SeekRules) {
  KernelFile* f = kfile_open(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  struct Step {
    int64_t offset;
    int origin;
    int result;
    int64_t position;
  } steps[] = {
      {-10, kSeekSet, 0, 0},        // negative becomes 0
      {500, kSeekSet, 0, 500},
      {-100, kSeekCur, 0, 400},
      {-1000, kSeekCur, 0, 0},
      {-1, kSeekEnd, 0, 9999},
      {20000, kSeekSet, 0, 20000},  // no upper bound
      {5, 3, 1, 20000},             // unknown origin: nothing changes
      {5, -1, 1, 20000},
      {INT64_MAX, kSeekCur, 0, INT64_MAX},  // no overflow
  };
  for (const auto& s : steps) {
    EXPECT_EQ(kfile_seek(f, s.offset, s.origin), s.result) << s.offset << "/" << s.origin;
    EXPECT_EQ(kfile_tell(f), s.position) << s.offset << "/" << s.origin;
  }
  uint8_t b = 0;
  EXPECT_EQ(kfile_read(&b, 1, 1, f), 0u);
  kfile_close(f);
  // A null file: no effect, no crash.
  EXPECT_EQ(kfile_seek(nullptr, 5, kSeekSet), 0);
  EXPECT_EQ(kfile_tell(nullptr), 0);
  EXPECT_EQ(kfile_read(&b, 1, 1, nullptr), 0u);
  kfile_close(nullptr);
}

TEST_F(KernelFileTest, SizeIsTheOneSeenAtOpen) {
  KernelFile* f = kfile_open(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The file shrinks after open: a read in the part that is gone now fails
  // whole instead of returning what is left.
  ASSERT_EQ(truncate(path_.c_str(), 5000), 0);
  ASSERT_EQ(kfile_seek(f, 4000, kSeekSet), 0);
  uint8_t buf[2000];
  EXPECT_EQ(kfile_read(buf, 1, 2000, f), 0u);
  EXPECT_EQ(kfile_tell(f), 4000);
  EXPECT_EQ(kfile_read(buf, 1, 1000, f), 1000u);
  kfile_close(f);
}

}  // namespace
}  // namespace ondrel
