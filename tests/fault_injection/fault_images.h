#pragma once
// Small images for the fault tests: byte patterns, a plain data image the
// layout scan recognises, a UIF file written by the real writer, and a
// table-form mount request of one data track.
#include <cstdint>
#include <string>
#include <vector>

#include "tray/containers/uif/uif_write_io.h"

namespace corv::testing {

// `size` bytes that differ by position and by `seed`.
std::vector<uint8_t> pattern_bytes(std::size_t size, uint32_t seed);

// `sectors` 2048-byte sectors: zeros up to 16, a primary volume descriptor at
// 16 and its terminator at 17, a pattern after.
std::vector<uint8_t> plain_image_bytes(uint32_t sectors);

// The image's bytes, delivered in order to the UIF writer.
class VectorWriteSource final : public UifWriteSource {
 public:
  explicit VectorWriteSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool total_size(uint64_t* out) override;
  bool read_next(uint8_t* out, size_t length) override;

 private:
  const std::vector<uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// Writes `image` as a UIF file (zlib, 8 units a block; protected when
// `password` is not empty). False when the writer failed.
bool write_uif_file(const std::string& path, const std::vector<uint8_t>& image, const std::string& password);

// A table-form mount request: one Mode 1 track of `sectors` 2048-byte
// sectors from the start of `data_path`.
std::vector<uint8_t> single_data_track_request(const std::string& data_path, uint32_t sectors);

}  // namespace corv::testing
