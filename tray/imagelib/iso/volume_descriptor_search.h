#pragma once
// Finds ISO 9660 and UDF volume recognition descriptors in a single-file
// image. A descriptor is recognised at file offset x when one of "CD001",
// "BEA01", "NSR0", "BOOT2", "TEA01" stands at x + 1 and the version byte at
// x + 6 is 1. The file is read in chunks that overlap by 6 bytes, so an
// identifier split across two chunks is still seen.
#include <cstddef>
#include <cstdint>

namespace corv {

class ZellRAWFile;

struct FoundDescriptor {
  uint64_t offset = 0;  // [bytes] from the file start
  uint8_t type = 0;     // type byte at the offset
  bool is_cd001 = false;
};

// Searches `file` from byte `from` in chunks of `chunk_size`; gives up after a
// chunk that ends past `limit` (0 = search to the end). Leaves the file
// position undefined.
bool FindVolumeDescriptor(ZellRAWFile& file, uint64_t from, std::size_t chunk_size, uint64_t limit,
                          FoundDescriptor* found);

// The first descriptor of an image must be a primary volume descriptor or a
// type-0 UDF recognition descriptor.
inline bool IsAcceptableFirstDescriptor(const FoundDescriptor& d) {
  return d.is_cd001 ? d.type == 1 : d.type == 0;
}

}  // namespace corv
