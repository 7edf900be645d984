// The status a mount or unmount answers when its change took effect but could
// not be saved. The end-to-end test can only make a save fail with a folder
// in the value file's place (any other errno); a full or read-only state
// folder cannot be made without mounting one, so their errno values are
// checked here, where the failed write's errno arrives.
#include <gtest/gtest.h>

#include <cerrno>

#include "driver/core/persist/drive_records.h"

namespace ondrel {
namespace {

TEST(SaveFailureStatus, FullReadOnlyAndOtherFailuresHaveTheirOwnStatus) {
  struct Case {
    corv::NTSTATUS registry_status;
    int error;
    corv::NTSTATUS expected;
  } cases[] = {
      {corv::STATUS_DISK_FULL, ENOSPC, corv::STATUS_DISK_FULL},
      {corv::STATUS_DISK_FULL, EDQUOT, corv::STATUS_DISK_FULL},
      {corv::STATUS_MEDIA_WRITE_PROTECTED, EROFS, corv::STATUS_MEDIA_WRITE_PROTECTED},
      {corv::STATUS_UNSUCCESSFUL, EISDIR, corv::STATUS_UNEXPECTED_IO_ERROR},
      {corv::STATUS_ACCESS_DENIED, EACCES, corv::STATUS_UNEXPECTED_IO_ERROR},
      {corv::STATUS_UNSUCCESSFUL, EIO, corv::STATUS_UNEXPECTED_IO_ERROR},
      // No errno (the key could not be made): the registry's status decides.
      {corv::STATUS_DISK_FULL, 0, corv::STATUS_DISK_FULL},
      {corv::STATUS_MEDIA_WRITE_PROTECTED, 0, corv::STATUS_MEDIA_WRITE_PROTECTED},
      {corv::STATUS_ACCESS_DENIED, 0, corv::STATUS_UNEXPECTED_IO_ERROR},
      {corv::STATUS_OBJECT_NAME_NOT_FOUND, 0, corv::STATUS_UNEXPECTED_IO_ERROR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(save_failure_status(c.registry_status, c.error), c.expected)
        << std::hex << c.registry_status << " errno " << std::dec << c.error;
  }
}

}  // namespace
}  // namespace ondrel
