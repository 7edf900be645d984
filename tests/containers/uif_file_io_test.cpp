// The file-backed target and source: a UIF written to disk reads back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "shared/uif/digest.h"
#include "shared/uif/file_byte_source.h"
#include "shared/uif/uif_image.h"
#include "tests/containers/memory_io.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace corv {
namespace {

// Writes a generated 300000-byte image through the format writer into a real file, then checks it
// from disk: the digest, the read bounds, and a full read back through UifImage. TempDir gives
// each run its own folder and deletes it, with everything in it, when it goes out of scope. The
// test also checks that a missing file, a FIFO, a directory, or a file in a missing folder is
// refused with null.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corv-uif-XXXXXX").string();
    // mkdtemp fills in the XXXXXX suffix in place and returns null on failure, which leaves path_
    // empty; the test asserts against that and the destructor skips it.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(UifFileIo, WrittenFileReadsBackFromDisk) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = (dir.path() / "image.uif").string();
  const auto stream = containers_test::image_bytes(300000, 21);
  {
    containers_test::MemorySource source(stream);
    // The inner block ends the target's lifetime before the same path is opened again for reading.
    auto target = FileWriteTarget::create(path);
    ASSERT_TRUE(target);
    ASSERT_EQ(write_uif_container(source, *target, {}), UifWriteResult::kOk);
    EXPECT_TRUE(target->sync());
    EXPECT_EQ(target->size(), std::filesystem::file_size(path));
  }
  auto file = FileByteSource::open(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(verify_uif_digest(*file, nullptr), UifStatus::kOk);
  uint8_t byte = 0;
  // Reads stop at the file size: one byte at offset size fails, and the last byte at size - 1
  // succeeds.
  EXPECT_FALSE(file->read_at(file->size(), &byte, 1));
  EXPECT_TRUE(file->read_at(file->size() - 1, &byte, 1));

  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(*file, {}, &image), UifStatus::kOk);
  std::vector<uint8_t> out(stream.size());
  size_t done = 0;
  ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
  EXPECT_TRUE(out == stream);

  EXPECT_EQ(FileByteSource::open((dir.path() / "missing.uif").string()), nullptr);
  // A FIFO with no writer is refused at once instead of blocking the open.
  const std::string fifo = (dir.path() / "fifo.uif").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(FileByteSource::open(fifo), nullptr);
  EXPECT_EQ(FileByteSource::open(dir.path().string()), nullptr);
  EXPECT_EQ(FileWriteTarget::create((dir.path() / "no/such/folder.uif").string()), nullptr);
}

}  // namespace
}  // namespace corv
