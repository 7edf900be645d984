#pragma once
// A file layer that fails on request, installed under the image file code for
// the lifetime of a FailingFileLayer. Only transfers on the file named in the
// plan are affected (matched by the path an open descriptor refers to, so a
// file created after the layer was installed is caught too); every other
// file, and the file itself outside the plan's limits, goes to the system.
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

namespace corv::testing {

struct FaultPlan {
  std::string path;             // the file that fails
  int64_t read_fail_after = -1;  // bytes read successfully before reads fail; -1: never
  int read_errno = EIO;
  int64_t write_fail_after = -1;  // bytes written before writes fail; -1: never
  int write_errno = ENOSPC;
  // Non-zero: every transfer moves at most this many bytes (short reads and
  // short writes, which callers must continue, not take as the end).
  std::size_t max_chunk = 0;
};

class FailingFileLayer {
 public:
  explicit FailingFileLayer(FaultPlan plan);
  ~FailingFileLayer();
  FailingFileLayer(const FailingFileLayer&) = delete;
  FailingFileLayer& operator=(const FailingFileLayer&) = delete;

  // Transfers refused with an error so far.
  int failures() const { return failures_.load(); }
  // Short transfers handed out so far (max_chunk).
  int short_transfers() const { return short_transfers_.load(); }

 private:
  static ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
  static ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
  // How many of `count` bytes may move on `fd`: count when the file is not
  // the plan's, else cut by max_chunk and the remaining budget; -1 with errno
  // set when the budget is spent.
  ssize_t allowance(int fd, size_t count, bool write);

  static std::atomic<FailingFileLayer*> active_;
  FaultPlan plan_;
  std::atomic<int64_t> read_{0};
  std::atomic<int64_t> written_{0};
  std::atomic<int> failures_{0};
  std::atomic<int> short_transfers_{0};
};

}  // namespace corv::testing
