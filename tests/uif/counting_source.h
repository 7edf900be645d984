#pragma once
// A byte source over memory that counts the reads reaching it and can be
// told to fail them, to show when a reader touches the file.
#include "shared/uif/byte_source.h"

namespace corv::uif_test {

class CountingSource final : public UifByteSource {
 public:
  explicit CountingSource(const std::vector<uint8_t>& bytes) : inner_(bytes) {}
  uint64_t size() const override { return inner_.size(); }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override {
    ++reads;
    if (fail_reads) return false;
    return inner_.read_at(offset, out, length);
  }
  int reads = 0;
  bool fail_reads = false;

 private:
  MemoryByteSource inner_;
};

}  // namespace corv::uif_test
