/*
 * Makes one private temporary folder per process on first call, in /dev/shm when writable and /tmp
 * otherwise, and removes it recursively when the function-local static is destroyed at exit.
 * scratch_file joins names onto it, and write_whole_file creates or truncates a file and loops
 * over partial writes.
 */
#include "fuzz/support/scratch_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace corv::fuzz {
namespace {

struct Folder {
  Folder() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/corvadel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& scratch_folder() {
  static Folder folder;
  return folder.path;
}

std::string scratch_file(const std::string& name) { return scratch_folder() + "/" + name; }

bool write_whole_file(const std::string& path, const uint8_t* data, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    // A zero or failed write stops the loop, and the short count then makes the result false.
    if (n <= 0) break;
    done += std::size_t(n);
  }
  close(fd);
  return done == size;
}

}  // namespace corv::fuzz
