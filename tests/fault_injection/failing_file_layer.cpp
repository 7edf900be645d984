/*
 * Makes reads and writes of one named file fail or come up short while a FailingFileLayer exists.
 * The constructor stores the layer in the static active_ pointer and then installs a static
 * operations table whose pread and pwrite look that pointer up. When no layer is active they fall
 * through to the system calls. allowance decides how many bytes a call may move, and the byte
 * counters grow only by what the system call really moved. active_ holds a single pointer, so only
 * the most recently built layer is consulted.
 */
#include "tests/fault_injection/failing_file_layer.h"

#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "shared/fileio/file_operations.h"

namespace corv::testing {
namespace {

// The path an open descriptor refers to.
std::string path_of(int fd) {
  char link[64];
  char target[PATH_MAX];
  // Resolves the descriptor's link under /proc. readlink does not add a terminator, so its length
  // is used, and a failure gives an empty string.
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// Only the folder is resolved and the last component is kept, so "/tmp/x/a.uif" becomes
// realpath("/tmp/x") + "/a.uif". A path without a slash is returned unchanged.
std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  // The file may not exist yet: resolve its folder.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  const std::string folder = path.substr(0, slash);
  if (::realpath(folder.empty() ? "/" : folder.c_str(), resolved) == nullptr) return path;
  return std::string(resolved) + path.substr(slash);
}

}  // namespace

std::atomic<FailingFileLayer*> FailingFileLayer::active_{nullptr};

FailingFileLayer::FailingFileLayer(FaultPlan plan) : plan_(std::move(plan)) {
  // Makes the plan's path comparable with the resolved target that path_of returns.
  plan_.path = canonical(plan_.path);
  static const FileOperations operations{&FailingFileLayer::pread, &FailingFileLayer::pwrite};
  // active_ is set before the table is installed, and the destructor removes the table before
  // clearing it.
  active_.store(this);
  set_file_operations(&operations);
}

FailingFileLayer::~FailingFileLayer() {
  set_file_operations(nullptr);
  active_.store(nullptr);
}

ssize_t FailingFileLayer::allowance(int fd, size_t count, bool write) {
  if (path_of(fd) != plan_.path) return ssize_t(std::min<size_t>(count, SSIZE_MAX));
  size_t n = count;
  if (plan_.max_chunk != 0 && n > plan_.max_chunk) {
    n = plan_.max_chunk;
    short_transfers_++;
  }
  const int64_t limit = write ? plan_.write_fail_after : plan_.read_fail_after;
  if (limit >= 0) {
    const int64_t done = write ? written_.load() : read_.load();
    // Example: with a limit of 3000, a 40000-byte call is cut to 3000, and the next call returns
    // -1 with the plan's errno. A zero-byte call is never refused.
    if (done >= limit && count > 0) {
      failures_++;
      errno = write ? plan_.write_errno : plan_.read_errno;
      return -1;
    }
    // Up to the limit now (a short transfer); the next call fails.
    n = std::min<size_t>(n, size_t(limit - done));
  }
  return ssize_t(n);
}

ssize_t FailingFileLayer::pread(int fd, void* buffer, size_t count, off_t offset) {
  FailingFileLayer* self = active_.load();
  if (self == nullptr) return ::pread(fd, buffer, count, offset);
  const ssize_t allowed = self->allowance(fd, count, false);
  if (allowed < 0) return -1;
  const ssize_t n = ::pread(fd, buffer, size_t(allowed), offset);
  // Only bytes the system call actually moved count towards the limit.
  if (n > 0) self->read_ += n;
  return n;
}

ssize_t FailingFileLayer::pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  FailingFileLayer* self = active_.load();
  if (self == nullptr) return ::pwrite(fd, buffer, count, offset);
  const ssize_t allowed = self->allowance(fd, count, true);
  if (allowed < 0) return -1;
  const ssize_t n = ::pwrite(fd, buffer, size_t(allowed), offset);
  if (n > 0) self->written_ += n;
  return n;
}

}  // namespace corv::testing
