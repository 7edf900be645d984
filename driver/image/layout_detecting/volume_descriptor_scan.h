#pragma once
// Finds how the sectors of a data image lie in its file from the first two
// ISO 9660 / UDF volume descriptors: `first` is the file offset of the first
// descriptor (the user data of logical sector 16) and `stride` the distance
// to the second (bytes per stored sector). Works for plain 2048-byte images
// and for raw images of any layout up to 2352 bytes per sector, with or
// without extra bytes (sub-channel) after each sector.
#include <cstdint>

namespace ondrel {

class KernelFile;

struct VolumeLayout {
  uint64_t first = 0;   // file offset of the user data of logical sector 16
  uint32_t stride = 0;  // bytes between the starts of two stored sectors
};

// Result codes of scan_volume_descriptors.
inline constexpr uint32_t kScanFound = 0;
inline constexpr uint32_t kScanNotFound = 3;

// Reads the file from its start in 2346-byte chunks (plus 6 bytes of
// lookahead so a descriptor split between chunks is still seen) and looks
// for a descriptor: a type byte, one of the identifiers "CD001", "BEA01",
// "BOOT2", "TEA01" or "NSR0?" and version 1. The first hit must be a primary
// volume descriptor (type 1) or a type 0 descriptor other than "CD001"; the
// second gives the stride, which must not exceed 2352. Only the first 4 MiB
// are searched. Moves the file position. Returns kScanFound and fills *layout,
// or kScanNotFound.
uint32_t scan_volume_descriptors(KernelFile* file, VolumeLayout* layout);

// Logical bytes of an image of `file_size` bytes with `layout`: 16 sectors of
// zeros plus every stored sector whose 2048 user bytes lie wholly inside the
// file, times 2048.
int64_t logical_size_of_layout(int64_t file_size, const VolumeLayout& layout);

}  // namespace ondrel
