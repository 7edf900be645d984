#pragma once
// What the UIF format writer reads from and writes to.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/uif/byte_source.h"

namespace corv {

// The image being compressed, delivered in order. Called on the writer's
// calling thread only.
class UifWriteSource {
 public:
  virtual ~UifWriteSource() = default;
  // The stream size S [bytes]; false when it cannot be determined.
  [[nodiscard]] virtual bool total_size(uint64_t* out) = 0;
  // Copies the next `length` bytes of the stream; false unless all of them came.
  [[nodiscard]] virtual bool read_next(uint8_t* out, size_t length) = 0;
  // After the data: the track table (the mount record's table, its first
  // header word its length) that makes the file type 9; false for none.
  virtual bool track_table(std::vector<uint8_t>* /*out*/) { return false; }
  // With a track table: the layout descriptor of the source and its kind
  // ("blss" kinds 1 to 4; kind 4 has no bytes); false for none.
  virtual bool descriptor(uint32_t* /*kind*/, std::vector<uint8_t>* /*out*/) { return false; }
};

// The UIF file being written. It also reads back what was written, for the
// digest pass: size() is the bytes written so far and read_at reads them.
class UifWriteTarget : public UifByteSource {
 public:
  // Appends all `length` bytes, or returns false.
  [[nodiscard]] virtual bool append(const uint8_t* data, size_t length) = 0;
};

}  // namespace corv
