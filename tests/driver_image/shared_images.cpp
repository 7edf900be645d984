/*
 * Makes the shared images lazily: function-local statics create the folder, then the ISO and UDF
 * images in it on first call, and iso_bytes reads the ISO file once. tiny_plain_image fills each
 * sector from tiny_pattern and, from 18 sectors on, overwrites sectors 16 and 17 with a primary
 * descriptor and terminator.
 */
#include "tests/driver_image/shared_images.h"

#include <cstring>

namespace ondrel::test {

const corv::testing::TempDir& shared_dir() {
  static corv::testing::TempDir dir;
  return dir;
}

const std::string& iso_path() {
  static const std::string path = corv::testing::make_iso9660_image(shared_dir(), "disc.iso");
  return path;
}

const std::vector<uint8_t>& iso_bytes() {
  static const std::vector<uint8_t> bytes = corv::testing::read_file(iso_path());
  return bytes;
}

const std::string& udf_path() {
  static const std::string path = corv::testing::make_udf_image(shared_dir(), "disc.udf");
  return path;
}

// Sector 1, offset 256: 13 + 768 + 1 = 782, kept as 782 - 768 = 14.
uint8_t tiny_pattern(uint32_t sector, uint32_t offset) { return uint8_t(sector * 13 + offset * 3 + (offset >> 8)); }

std::vector<uint8_t> tiny_plain_image(uint32_t sectors) {
  std::vector<uint8_t> image(std::size_t(sectors) * 2048);
  for (uint32_t s = 0; s < sectors; ++s) {
    for (uint32_t i = 0; i < 2048; ++i) image[std::size_t(s) * 2048 + i] = tiny_pattern(s, i);
  }
  if (sectors > 17) {
    uint8_t* pvd = image.data() + 16 * 2048;
    std::memset(pvd, 0, 2048);
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    uint8_t* term = image.data() + 17 * 2048;
    std::memset(term, 0, 2048);
    term[0] = 0xFF;
    std::memcpy(term + 1, "CD001", 5);
    term[6] = 1;
  }
  return image;
}

}  // namespace ondrel::test
