#pragma once
// A UIF target that is a file: bytes are appended with write(2) and read
// back with pread(2) for the digest pass.
#include <memory>
#include <string>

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
  // Flushes to the storage device; false when that fails.
  bool sync();

 private:
  explicit FileWriteTarget(int fd) : fd_(fd) {}
  int fd_;
  uint64_t size_ = 0;
};

}  // namespace corv
