#pragma once
// The bytes of a UIF file as the format code reads them (UifByteSource), over
// the driver's file layer. Every read is one positioned, all-or-nothing read
// of the file layer; nothing is cached here.
#include "shared/uif/byte_source.h"

namespace ondrel {

class KernelFile;

class KernelFileByteSource final : public corv::UifByteSource {
 public:
  // `file` must stay open for as long as this object is used.
  explicit KernelFileByteSource(KernelFile* file) : file_(file) {}

  // The size seen when the file was opened [bytes].
  uint64_t size() const override;
  // True when exactly `length` bytes at `offset` arrived; a range that runs
  // past the end of the file or a failed read gives false.
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  KernelFile* file_;
};

}  // namespace ondrel
