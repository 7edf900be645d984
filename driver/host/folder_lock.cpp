/*
 * Takes and probes the flock on a folder's lock file. take opens or creates the file and locks it
 * exclusively without waiting. The FolderLock it returns keeps the descriptor, so the lock lasts
 * until the destructor closes it.
 */
#include "driver/host/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corv::host {
namespace {

std::string lock_path(const std::string& folder) { return folder + "/" + std::string(kLockFileName); }

}  // namespace

LockResult FolderLock::take(const std::string& folder, std::unique_ptr<FolderLock>* lock, std::string* message) {
  const std::string path = lock_path(folder);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    *message = "cannot open the lock file " + path + ": " + std::strerror(errno);
    return LockResult::kFailed;
  }
  // With LOCK_NB, a lock held elsewhere fails at once with EWOULDBLOCK, which is reported as
  // kHeldByOther rather than kFailed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      *message = "another ondrel uses the folder " + folder;
      return LockResult::kHeldByOther;
    }
    *message = "cannot lock " + path + ": " + std::strerror(err);
    return LockResult::kFailed;
  }
  lock->reset(new FolderLock(fd));
  return LockResult::kTaken;
}

bool FolderLock::held_by_other(const std::string& folder) {
  const int fd = ::open(lock_path(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // The shared probe lock is dropped again by close. Only EWOULDBLOCK counts as held, so a missing
  // file or any other error reads as not held.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace corv::host
