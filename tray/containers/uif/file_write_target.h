#pragma once
// A UIF target that is a file: bytes are appended with pwrite(2) and read
// back with pread(2) for the digest pass. A transfer the file system fails
// (a full disk, an I/O error) removes the file at once and fails every later
// call: a file the writer could not finish is never left behind looking like
// a UIF file.
#include <memory>
#include <string>
#include <utility>

#include "tray/containers/uif/uif_write_io.h"

namespace corv {

class FileWriteTarget final : public UifWriteTarget {
 public:
  // Creates or truncates `path` (mode 0644 before the umask); nullptr on failure.
  static std::unique_ptr<FileWriteTarget> create(const std::string& path);
  ~FileWriteTarget() override;
  FileWriteTarget(const FileWriteTarget&) = delete;
  FileWriteTarget& operator=(const FileWriteTarget&) = delete;

  bool append(const uint8_t* data, size_t length) override;
  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override;
  // Flushes to the storage device; false (and the file removed) when that fails.
  bool sync();

 private:
  FileWriteTarget(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Removes the unfinished file after a failed transfer.
  void abandon();
  int fd_;
  std::string path_;
  bool failed_ = false;
  uint64_t size_ = 0;
};

}  // namespace corv
