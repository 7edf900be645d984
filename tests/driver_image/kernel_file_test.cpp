// The file layer: kernel object names, the mode table, and the positioned,
// all-or-nothing reads with their seek rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  // A byte outside well-formed UTF-8 becomes the lone surrogate U+DC00 + byte,
  // and every name converts back to exactly its bytes.
  struct Escaped {
    std::string bytes;
    std::u16string wide;
  } escaped[] = {
      {"\xFF", u"\xDCFF"},
      {"d\xE9j\xE0.iso", u"d\xDCE9j\xDCE0.iso"},                  // Latin-1
      {"a\xC3", u"a\xDCC3"},                                     // cut sequence
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                             // overlong '/'
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                   // encoded surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},         // above U+10FFFF
      {"\xC3\xA9\xE9\xF0\x9F\x92\xBF", u"\u00E9\xDCE9\U0001F4BF"},  // mixed
  };
  for (const Escaped& e : escaped) {
    const auto wide = kernel_object_name(e.bytes);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(*wide, u"\\??\\" + e.wide);
    EXPECT_EQ(kernel_name_to_bytes(*wide), "\\??\\" + e.bytes);
  }
  // Distinct byte strings never share a name.
  EXPECT_NE(*kernel_object_name("\xC3\xA9"), *kernel_object_name("\xE9"));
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

// Only regular files (and block devices) open, and the open never waits: a
// FIFO without a writer would otherwise block the caller for good.
TEST_F(KernelFileTest, OpensRegularFilesOnlyWithoutBlocking) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {fifo, kOpenErrorNotAFile},
      {"/dev/null", kOpenErrorNotAFile},  // a character device
      {dir_.path(), EISDIR},
      {dir_.file("missing"), ENOENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kfile_open(c.path.c_str(), "rb"), nullptr) << c.path;
    EXPECT_EQ(kfile_last_open_error(), c.error) << c.path;
  }
  KernelFile* file = kfile_open(path_.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(kfile_last_open_error(), 0);
  uint8_t byte = 0;
  ASSERT_EQ(kfile_seek(file, 300, kSeekSet), 0);
  EXPECT_EQ(kfile_read(&byte, 1, 1, file), 1u) << "reads block again after the open";
  EXPECT_EQ(byte, uint8_t(300 % 256));
  kfile_close(file);
}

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
  // No directories; a name that is not UTF-8 is a name like any other.
  EXPECT_EQ(kfile_open(dir_.path().c_str(), "rb"), nullptr);
  KernelFile* latin1 = kfile_open((dir_.path() + "/\xE9t\xE9").c_str(), "wb");
  EXPECT_NE(latin1, nullptr);
  kfile_close(latin1);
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
