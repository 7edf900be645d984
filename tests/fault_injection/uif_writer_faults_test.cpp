// The UIF writer over a failing file layer: a write or read-back the file
// layer fails is reported as the writer's failure and leaves no partial
// file; short transfers are continued and give the same file as a clean run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/fault_injection/fault_images.h"
#include "tests/fault_injection/failing_file_layer.h"
#include "tests/support/disc_fixtures.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/uif/uif_write_options.h"
#include "tray/imagelib/uif/write_uif_image.h"

namespace corv::testing {
namespace {

// True when stat finds the path.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Uses the same parameters as write_uif_file without a password, so faulted runs and the clean
// reference are comparable. A target that cannot be created is reported as kTargetFailed.
UifWriteResult write_with(const std::string& path, const std::vector<uint8_t>& image) {
  auto target = FileWriteTarget::create(path);
  if (!target) return UifWriteResult::kTargetFailed;
  VectorWriteSource source(image);
  UifFormatWriteParams params;
  params.units_per_block = 8;
  params.threads = 1;
  return write_uif_container(source, *target, params);
}

TEST(UifWriterFaults, FailuresAreReportedAndLeaveNoFile) {
  TempDir dir;
  const std::vector<uint8_t> image = plain_image_bytes(200);
  const std::string clean = dir.file("clean.uif");
  // Written with no layer; this is the byte-exact reference.
  ASSERT_EQ(write_with(clean, image), UifWriteResult::kOk);
  const std::vector<uint8_t> reference = read_file(clean);

  const std::string path = dir.file("out.uif");
  struct Case {
    const char* name;
    FaultPlan plan;
    UifWriteResult result;
  };
  // The write limits fail at once, inside the data, or within the last 100 bytes of the finished
  // file. The last case leaves writes unlimited and fails reads after 3000 bytes, so only reading
  // the file back for the digest can fail.
  const Case cases[] = {
      {"ENOSPC at once", {path, -1, EIO, 0, ENOSPC}, UifWriteResult::kTargetFailed},
      {"ENOSPC in the data area", {path, -1, EIO, 5000, ENOSPC}, UifWriteResult::kTargetFailed},
      {"ENOSPC in the tags", {path, -1, EIO, int64_t(reference.size()) - 100, ENOSPC}, UifWriteResult::kTargetFailed},
      {"EIO on a write", {path, -1, EIO, 7000, EIO}, UifWriteResult::kTargetFailed},
      {"EIO reading back for the digest", {path, 3000, EIO}, UifWriteResult::kDigestFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UifWriteResult result;
    {
      // The layer lives only for the write, so the existence check below sees the real file
      // system.
      FailingFileLayer layer(c.plan);
      result = write_with(path, image);
      EXPECT_GT(layer.failures(), 0);
    }
    EXPECT_EQ(result, c.result);
    // Every failure, whether in writing or in reading back, must remove the output.
    EXPECT_FALSE(exists(path)) << "a partial file was left behind";
  }

  // Chunks of 1234 bytes shorten every larger transfer, and the result must still equal the clean
  // file byte for byte.
  FailingFileLayer layer({path, -1, EIO, -1, ENOSPC, 1234});
  ASSERT_EQ(write_with(path, image), UifWriteResult::kOk);
  EXPECT_GT(layer.short_transfers(), 0);
  EXPECT_EQ(read_file(path), reference) << "short writes continued to the end";
}

// The image library's writer entry point over a destination object: a full
// disk is reported with its result code.
TEST(UifWriterFaults, WriteUifImageReportsAFullDisk) {
  TempDir dir;
  const std::string source_path = dir.file("disc.iso");
  ASSERT_TRUE(write_file(source_path, plain_image_bytes(200)));
  const std::string path = dir.file("out.uif");
  ZellFile source, destination;
  ASSERT_TRUE(source.Open(source_path.c_str(), "rb"));
  ASSERT_TRUE(destination.Open(path.c_str(), "wb"));
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  options.units_per_block = 8;
  // Installed after both opens; only writes to the destination fail, after 10000 bytes.
  FailingFileLayer layer({path, -1, EIO, 10000, ENOSPC});
  EXPECT_FALSE(WriteUifImage(&source, &destination, &options));
  EXPECT_EQ(options.result, kUifWriteTargetFailed);
  EXPECT_GT(layer.failures(), 0);
}

}  // namespace
}  // namespace corv::testing
