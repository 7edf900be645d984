#pragma once
// Recognition of Apple volumes (HFS, HFS+, HFSX), bare or inside an Apple
// partition map, so that the opener hands them to the plain reader. All values
// big-endian; blocks are 512 bytes.
#include <cstdint>

namespace corv {

class ZellFile;

bool IsAppleVolume(const char* path);

// Looks at the partition map block at (base + 1) x 512 of an open image. On
// "TS" adds the start of every TFS1 entry to *base; on "PM" adds the start of
// the first "Apple_HFS" entry. True when a partition was found.
bool FindApplePartition(ZellFile& image, uint64_t* base);

}  // namespace corv
