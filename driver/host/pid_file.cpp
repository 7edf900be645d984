/*
 * Writes this process's id to a file and removes that file when the returned object is destroyed;
 * the device and inode recorded at writing let the destructor tell its own file from a later one
 * at the same name.
 */
#include "driver/host/pid_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corv::host {

std::unique_ptr<PidFile> PidFile::write(const std::string& path, std::string* message) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    *message = "cannot write the pid file " + path + ": " +
               (errno == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(errno)));
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *message = "cannot write the pid file " + path + ": it is not a regular file";
    return nullptr;
  }
  const std::string text = std::to_string(::getpid()) + "\n";
  // Truncating first drops any longer old content; a short write counts as failure.
  const bool written = ::ftruncate(fd, 0) == 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  // Saved here because close may change errno.
  const int err = errno;
  ::close(fd);
  if (!written) {
    *message = "cannot write the pid file " + path + ": " + std::strerror(err);
    ::unlink(path.c_str());
    return nullptr;
  }
  return std::unique_ptr<PidFile>(new PidFile(path, st.st_dev, st.st_ino));
}

PidFile::~PidFile() {
  struct stat st;
  // lstat compares a symbolic link at the name itself, not its target.
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
}

}  // namespace corv::host
