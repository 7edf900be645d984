#include "tray/imagelib/opener/apple_volume.h"

#include <cstring>

#include "shared/records/endian.h"
#include "tray/imagelib/file/zell_file.h"

namespace corv {
namespace {

constexpr uint64_t kBlock = 512;
constexpr uint64_t kVolumeHeaderOffset = 1024;  // from the volume's first block
constexpr uint16_t kSigHfs = 0x4244;             // "BD"
constexpr uint16_t kSigHfsPlus = 0x482B;         // "H+"
constexpr uint16_t kSigHfsx = 0x4858;            // "HX"
constexpr uint16_t kSigOldMap = 0x5453;          // "TS"
constexpr uint16_t kSigMap = 0x504D;             // "PM"
constexpr uint32_t kTypeTfs1 = 0x54465331;       // "TFS1"
constexpr int kOldMapEntries = 42;
constexpr std::size_t kOldMapEntrySize = 12;

bool ReadBlockAt(ZellFile& image, uint64_t offset, uint8_t* out) {
  image.Seek(int64_t(offset), kSeekStart);
  return image.Read(out, kBlock) == kBlock;
}

}  // namespace

bool FindApplePartition(ZellFile& image, uint64_t* base) {
  uint8_t block[kBlock];
  if (!ReadBlockAt(image, (*base + 1) * kBlock, block)) return false;
  const uint16_t signature = load_be16(block);
  if (signature == kSigOldMap) {
    // Every TFS1 entry counts; the scan does not stop at the first.
    bool found = false;
    uint64_t added = 0;
    for (int i = 0; i < kOldMapEntries; ++i) {
      const uint8_t* e = block + 2 + std::size_t(i) * kOldMapEntrySize;
      const uint32_t start = load_be32(e), count = load_be32(e + 4), type = load_be32(e + 8);
      if (start != 0 && count != 0 && type == kTypeTfs1) {
        added += start;
        found = true;
      }
    }
    *base += added;
    return found;
  }
  if (signature != kSigMap) return false;
  const uint32_t entries = load_be32(block + 4);
  for (uint32_t i = 0; i < entries; ++i) {
    if (std::memcmp(block + 48, "Apple_HFS", 9) == 0) {
      *base += load_be32(block + 8);
      return true;
    }
    if (!ReadBlockAt(image, (*base + i + 2) * kBlock, block) || load_be16(block) != kSigMap) return false;
  }
  return false;
}

bool IsAppleVolume(const char* path) {
  ZellFile image;
  if (!image.Open(path, "rb")) return false;
  uint64_t base = 0;
  uint8_t block[kBlock];
  // A partition that starts at block 0 would send the walk back to where it
  // is; it counts as not found, so base only grows and the walk ends.
  for (;;) {
    if (!ReadBlockAt(image, base * kBlock + kVolumeHeaderOffset, block)) return false;
    const uint16_t signature = load_be16(block);
    if (signature == kSigHfs || signature == kSigHfsPlus || signature == kSigHfsx) return true;
    const uint64_t before = base;
    if (!FindApplePartition(image, &base) || base == before) return false;
  }
}

}  // namespace corv
