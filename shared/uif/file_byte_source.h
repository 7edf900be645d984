#pragma once
// A UIF file read with POSIX pread. The size is taken at open.
#include <memory>
#include <string>

#include "shared/uif/byte_source.h"

namespace corv {

class FileByteSource final : public UifByteSource {
 public:
  // nullptr when the file cannot be opened for reading, is neither a regular
  // file nor a block device (a FIFO is refused without waiting for a writer),
  // or its size cannot be taken.
  static std::unique_ptr<FileByteSource> open(const std::string& path);
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  FileByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
};

}  // namespace corv
