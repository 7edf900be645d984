/*
 * Decides whether a path holds a UDIF or DAA container. UDIF needs both the dmg extension and a
 * plausible trailer at the end of the file. DAA needs only a signature in the first 16 bytes.
 * Anything unopenable or unreadable gives kNone.
 */
#include "driver/image/decoded/decoded_image_probe.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "shared/daa/daa_header.h"
#include "shared/records/endian.h"
#include "shared/udif/udif_layout.h"
#include "shared/uif/file_byte_source.h"

namespace ondrel {
namespace {

bool has_dmg_extension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && strcasecmp(dot + 1, "dmg") == 0;
}

bool has_udif_trailer(corv::FileByteSource& file) {
  const uint64_t size = file.size();
  uint8_t trailer[corv::udif::kTrailerSize];
  // A file no larger than the trailer cannot hold one, and the check also keeps size minus trailer
  // from wrapping below zero.
  if (size <= sizeof trailer || !file.read_at(size - sizeof trailer, trailer, sizeof trailer)) return false;
  if (std::memcmp(trailer, "koly", 4) != 0) return false;
  const uint64_t limit = size - sizeof trailer;
  // Both forks must lie before the trailer: with a limit of 488, a data fork length of 488 passes
  // but a resource fork offset of 488 fails.
  return corv::load_be64(trailer + corv::udif::kDataForkLength.offset) <= limit &&
         corv::load_be64(trailer + corv::udif::kResourceForkOffset.offset) < limit;
}

}  // namespace

DecodedImageKind probe_decoded_image(const char* path) {
  if (path == nullptr) return DecodedImageKind::kNone;
  const std::unique_ptr<corv::FileByteSource> file = corv::FileByteSource::open(path);
  if (!file) return DecodedImageKind::kNone;
  // UDIF is tried first and only for a dmg name; a file failing either check still gets the DAA
  // test.
  if (has_dmg_extension(path) && has_udif_trailer(*file)) return DecodedImageKind::kUdif;
  uint8_t head[16];
  if (file->read_at(0, head, sizeof head) &&
      (corv::IsDaaFirstVolumeSignature(head) || corv::IsDaaFurtherVolumeSignature(head))) {
    return DecodedImageKind::kDaa;
  }
  return DecodedImageKind::kNone;
}

}  // namespace ondrel
