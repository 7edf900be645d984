#pragma once
// The bytes of a ZellRAWFile seen as a UifByteSource, so that the shared UIF
// format code (shared/uif) reads through the image library's byte streams.
// Each read positions the stream and reads; the stream's position is
// therefore not preserved across reads.
#include <cstdint>

#include "shared/uif/byte_source.h"
#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {

class ZellRawByteSource final : public UifByteSource {
 public:
  // `file` must stay open and alive while this source is used; `size` is its
  // size in bytes, taken by the caller when it opened the file.
  ZellRawByteSource(ZellRAWFile& file, uint64_t size) : file_(file), size_(size) {}

  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  ZellRAWFile& file_;
  uint64_t size_;
};

// Size of an open stream [bytes]: seeks to its end, takes the position and
// seeks back to where it was.
uint64_t StreamSizeOf(ZellRAWFile& file);

}  // namespace corv
