/*
 * Reads how a UIF file was compressed, for display. The header gives the method and password
 * state. If there is no password and the image opens, the first compressed zlib block's header
 * gives the level class, and the block table gives block-size bounds. Once the header reads, the
 * result is true even with later facts left empty.
 */
#include "tray/imagelib/uif/uif_codec_facts.h"

#include <memory>

#include "shared/uif/file_byte_source.h"
#include "shared/uif/trailer.h"
#include "shared/uif/uif_image.h"

namespace corv {
namespace {

// The level class a zlib stream header (RFC 1950) keeps in FLG bits 6-7,
// as zlib's deflate sets it: below 2, 2 to 5, 6, above 6.
std::optional<std::string> zlib_level_class(const uint8_t header[2]) {
  constexpr uint8_t kDeflate = 8;
  // CM must be 8 (deflate) and CMF*256 + FLG a multiple of 31, the RFC 1950 check; anything else
  // is not read as a zlib header.
  if ((header[0] & 0x0F) != kDeflate || ((header[0] << 8) | header[1]) % 31 != 0) return std::nullopt;
  static const char* const kClasses[] = {"1", "2 to 5", "6", "7 to 9"};
  // FLEVEL is FLG's top two bits, 0 to 3; header 78 9C passes the checks (0x789C = 31 x 996) and
  // 0x9C >> 6 = 2 gives "6".
  return std::string(kClasses[header[1] >> 6]);
}

std::optional<std::string> level_of(UifByteSource& source, const UifImage& image) {
  if (image.header().method != kUifMethodZlib || image.header().encrypted()) return std::nullopt;
  for (const UifBlockRecord& r : image.blocks().records()) {
    // Zero runs and uncompressed blocks carry no zlib header; only the first compressed block is
    // examined.
    if ((r.flags & uif_block::kFlagZeroRun) != 0 || (r.flags & uif_block::kFlagCompressed) == 0) continue;
    uint8_t header[2];
    if (r.stored_size < sizeof header || !source.read_at(r.offset, header, sizeof header)) return std::nullopt;
    return zlib_level_class(header);
  }
  return std::nullopt;
}

}  // namespace

bool ReadUifCodecFacts(const char* path, UifCodecFacts* out) {
  *out = UifCodecFacts{};
  const std::unique_ptr<FileByteSource> source = FileByteSource::open(path);
  if (!source) return false;
  UifHeader header;
  if (read_uif_header(*source, 0, &header) != UifStatus::kOk) return false;
  out->method = header.method;
  out->password_protected = header.password_protected();
  if (header.password_protected()) return true;  // the block table needs the password
  std::unique_ptr<UifImage> image;
  // Failing to open the image still returns true, with method and password state filled.
  if (UifImage::open(*source, UifOpenOptions{}, &image) != UifStatus::kOk) return true;
  out->level = level_of(*source, *image);
  const BlockSizeRange units = InferBlockSizeUnits(image->blocks().records());
  // Unit bounds scaled to bytes, and a zero bound stays zero; 128 units of 2048 bytes gives
  // 262144.
  out->block_size_at_least = units.at_least * header.trailer.unit_size;
  out->block_size_at_most = units.at_most * header.trailer.unit_size;
  return true;
}

}  // namespace corv
