#pragma once
// The daemon's pid file (--pid-file): its process id in decimal and a newline,
// written when the daemon serves, removed when it ends. The file is opened
// without following a symbolic link at its name and must be a regular file,
// so a link planted there cannot make the daemon write elsewhere.
#include <memory>
#include <string>

namespace corv::host {

class PidFile {
 public:
  // Null with *message (naming the file and the reason) when it cannot be written.
  static std::unique_ptr<PidFile> write(const std::string& path, std::string* message);
  // Removes the file, unless it was replaced by another one in the meantime.
  ~PidFile();
  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;

 private:
  PidFile(std::string path, unsigned long device, unsigned long inode)
      : path_(std::move(path)), device_(device), inode_(inode) {}
  std::string path_;
  unsigned long device_;
  unsigned long inode_;
};

}  // namespace corv::host
