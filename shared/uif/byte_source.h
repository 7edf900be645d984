#pragma once
// Random-access bytes of a UIF file, as both readers see them: the driver's
// file layer and the tray program's byte streams adapt to this.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corv {

class UifByteSource {
 public:
  virtual ~UifByteSource() = default;
  // Size of the file [bytes], fixed while the source is in use.
  virtual uint64_t size() const = 0;
  // All or nothing: true when exactly `length` bytes at `offset` were copied
  // to `out`; false when any of them lies past the end or the read fails.
  [[nodiscard]] virtual bool read_at(uint64_t offset, uint8_t* out, size_t length) = 0;
};

// A UIF file held in memory. The bytes must stay alive while the source is used.
class MemoryByteSource final : public UifByteSource {
 public:
  MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit MemoryByteSource(const std::vector<uint8_t>& bytes) : MemoryByteSource(bytes.data(), bytes.size()) {}
  MemoryByteSource(std::vector<uint8_t>&&) = delete;  // would dangle
  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override {
    if (offset > size_ || length > size_ - offset) return false;
    if (length > 0) std::memcpy(out, data_ + offset, length);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace corv
