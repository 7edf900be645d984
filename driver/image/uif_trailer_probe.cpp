/*
 * Decides whether a file ends in a UIF trailer of image type 8 or 9: probe_uif_image_type opens
 * the file, reads its last 64 bytes and hands them, with the file size, to
 * uif_image_type_of_trailer, which tests the fields in turn and returns the type or 0.
 */
#include "driver/image/uif_trailer_probe.h"

#include <cstring>

#include "driver/image/file/kernel_file.h"
#include "shared/records/endian.h"
#include "shared/records/layout.h"

namespace ondrel {

namespace {

// The trailer fields read here (the rest of the 64 bytes is the readers').
constexpr corv::FieldSpec kSignature{0, 4};
constexpr corv::FieldSpec kVersion{8, 2};
constexpr corv::FieldSpec kImageType{10, 2};
constexpr corv::FieldSpec kUnitSize{20, 4};
constexpr corv::FieldSpec kLastUnitBytes{24, 4};
constexpr corv::FieldSpec kTagAreaOffset{28, 8};
constexpr std::size_t kTrailerSize = 64;
static_assert(kTagAreaOffset.end() <= kTrailerSize);
constexpr uint16_t kMaxVersion = 4;

}  // namespace

uint16_t uif_image_type_of_trailer(const uint8_t* t, int64_t file_size) {
  // A file no longer than the trailer has no room for one; this also keeps file_size -
  // kTrailerSize positive for the tag-area test below.
  if (file_size <= int64_t(kTrailerSize)) return 0;
  if (std::memcmp(t + kSignature.offset, "bbis", kSignature.width) != 0) return 0;
  if (corv::load_le16(t + kVersion.offset) > kMaxVersion) return 0;
  const uint16_t type = corv::load_le16(t + kImageType.offset);
  if (type != kUifTypeSingleTrack && type != kUifTypeTrackTable) return 0;
  if (corv::load_le32(t + kUnitSize.offset) < corv::load_le32(t + kLastUnitBytes.offset)) return 0;
  // The tag area must start no later than the trailer's first byte; e.g. a 1000-byte file allows
  // tag offsets up to 936.
  if (corv::load_le64(t + kTagAreaOffset.offset) > uint64_t(file_size) - kTrailerSize) return 0;
  return type;
}

uint16_t probe_uif_image_type(const char* path) {
  if (path == nullptr) return 0;
  KernelFile* file = kfile_open(path, "rb");
  if (file == nullptr) return 0;
  uint16_t type = 0;
  const int64_t size = file->size();
  uint8_t trailer[kTrailerSize];
  if (size > int64_t(kTrailerSize)) {
    kfile_seek(file, size - int64_t(kTrailerSize), kSeekSet);
    // A short read leaves type at 0.
    if (kfile_read(trailer, 1, kTrailerSize, file) == kTrailerSize) type = uif_image_type_of_trailer(trailer, size);
  }
  kfile_close(file);
  return type;
}

}  // namespace ondrel
