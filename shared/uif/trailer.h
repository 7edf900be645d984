#pragma once
// The UIF trailer: the last 64 bytes of every UIF file. A UIF file is, in
// file order, the data area (stored blocks from offset 0), the tag area (a
// chain of tagged sections, see tag.h) and this trailer. Little-endian.
#include <cstddef>
#include <cstdint>

#include "shared/codec/md5.h"
#include "shared/records/layout.h"

namespace corv {

namespace uif_trailer {
inline constexpr FieldSpec kSignature{0, 4};       // "bbis"
inline constexpr FieldSpec kTrailerSize{4, 4};     // 64
inline constexpr FieldSpec kVersion{8, 2};         // 1 to 4
inline constexpr FieldSpec kImageType{10, 2};      // 8 or 9
inline constexpr FieldSpec kFlags{12, 4};          // bit 0: user password
inline constexpr FieldSpec kUnitCount{16, 4};      // N
inline constexpr FieldSpec kUnitSize{20, 4};       // U [bytes]
inline constexpr FieldSpec kLastUnitBytes{24, 4};  // S mod U
inline constexpr FieldSpec kTagAreaOffset{28, 8};  // file offset of the first tag
inline constexpr FieldSpec kTagAreaLength{36, 4};  // first tag to end of file, trailer included
inline constexpr FieldSpec kDigest{40, 16};        // MD5 of every byte before the trailer
inline constexpr FieldSpec kKeyIndex{56, 1};
inline constexpr FieldSpec kMethod{57, 1};
inline constexpr FieldSpec kKeySelector{58, 1};
inline constexpr FieldSpec kReserved{59, 5};
inline constexpr std::size_t kSize = 64;
inline constexpr FieldSpec kFields[] = {kSignature,    kTrailerSize,   kVersion,       kImageType, kFlags,
                                        kUnitCount,    kUnitSize,      kLastUnitBytes, kTagAreaOffset,
                                        kTagAreaLength, kDigest,       kKeyIndex,      kMethod,
                                        kKeySelector,  kReserved};
static_assert(fields_are_contiguous(kFields, kSize));
static_assert(kDigest.offset == kTagAreaLength.end());
}  // namespace uif_trailer

inline constexpr char kUifSignature[4] = {'b', 'b', 'i', 's'};
inline constexpr uint16_t kUifImageTypeSingleTrack = 8;
inline constexpr uint16_t kUifImageTypeTrackTable = 9;
inline constexpr uint32_t kUifFlagPassword = 0x1;
inline constexpr uint8_t kUifMethodZlib = 0;
inline constexpr uint8_t kUifMethodLzma86 = 1;
inline constexpr uint8_t kUifMethodLzma86Cascade = 2;
inline constexpr uint16_t kUifMaxVersion = 4;
inline constexpr uint32_t kUifDefaultUnitSize = 2048;

struct UifTrailer {
  uint16_t version = 1;
  uint16_t image_type = kUifImageTypeSingleTrack;
  uint32_t flags = 0;
  uint32_t unit_count = 0;
  uint32_t unit_size = kUifDefaultUnitSize;
  uint32_t last_unit_bytes = 0;
  uint64_t tag_area_offset = 0;
  uint32_t tag_area_length = 0;
  Md5Digest digest{};
  uint8_t key_index = 0;
  uint8_t method = 0;
  uint8_t key_selector = 0;
};

// Writes all 64 bytes: signature, trailer size 64, the fields, reserved zero.
void encode_uif_trailer(const UifTrailer& trailer, uint8_t out[uif_trailer::kSize]);
// Reads the fields (signature, trailer size and reserved bytes are not kept).
UifTrailer decode_uif_trailer(const uint8_t in[uif_trailer::kSize]);
bool has_uif_signature(const uint8_t in[uif_trailer::kSize]);

// Logical stream size: N * U, minus (U - L) when L != 0.
uint64_t uif_stream_size(const UifTrailer& trailer);

}  // namespace corv
