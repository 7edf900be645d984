/*
 * Makes a folder read-only for a scope. With effective uid 0 it sets the immutable inode flag
 * through FS_IOC_GETFLAGS and FS_IOC_SETFLAGS; otherwise it uses chmod 0500. release undoes
 * whichever method was used, only if it took effect, and only once.
 */
#include "tests/daemon/read_only_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel::daemon_test {
namespace {

bool set_immutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // The current flags are read and only the immutable bit is changed, so the folder's other
    // inode flags stay as they were.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  if (::geteuid() == 0) {
    immutable_ = true;
    ok_ = set_immutable(path_, true);
  } else {
    ok_ = ::chmod(path_.c_str(), 0500) == 0;
  }
}

ReadOnlyFolder::~ReadOnlyFolder() { release(); }

void ReadOnlyFolder::release() {
  if (!ok_) return;
  ok_ = false;
  if (immutable_) {
    set_immutable(path_, false);
  } else {
    ::chmod(path_.c_str(), 0700);
  }
}

}  // namespace ondrel::daemon_test
