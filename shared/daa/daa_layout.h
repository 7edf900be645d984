#pragma once
// Byte layout of the DAA header (start of the first volume; little-endian).
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace corv::daa {

inline constexpr FieldSpec kSignature{0, 16};       // "DAA" (first volume), "DAA VOL" (further volumes)
inline constexpr FieldSpec kTableOffset{16, 4};     // chunk table offset; also the header's length
inline constexpr FieldSpec kFormat{20, 4};          // 0x100 or 0x110
inline constexpr FieldSpec kDataOffset{24, 4};      // format 0x110: low 24 bits only
inline constexpr FieldSpec kChunkSize{36, 4};       // format 0x110: (value & 0xFFF) x 16384
inline constexpr FieldSpec kImageSize{40, 8};
inline constexpr FieldSpec kTypeWidth{61, 1};       // format 0x110: bits of the chunk type field
inline constexpr FieldSpec kLzmaProperties{63, 5};  // format 0x110: properties of type 0 chunks
inline constexpr std::size_t kDescriptorsStart = 76;
static_assert(kLzmaProperties.end() <= kDescriptorsStart);

// Descriptor head: u32 type, u32 length of the whole descriptor.
inline constexpr std::size_t kDescriptorHeadSize = 8;
inline constexpr uint32_t kDescriptorNaming = 1;
inline constexpr FieldSpec kNamingStyle{48, 4};     // inside a naming descriptor
inline constexpr uint32_t kDescriptorVolumes = 2;
inline constexpr FieldSpec kVolumeCount{8, 4};      // inside a volume list descriptor
inline constexpr std::size_t kVolumeEntriesStart = 16;
inline constexpr std::size_t kVolumeEntrySize = 5;  // u32 volume file size, one unused byte

// Every further volume starts with a header of this many bytes.
inline constexpr uint64_t kFurtherVolumeHeader = 100;

inline constexpr uint32_t kFormat100 = 0x100;
inline constexpr uint32_t kFormat110 = 0x110;
inline constexpr uint32_t kChunkUnit110 = 16384;

// Chunk types.
inline constexpr int32_t kChunkStored = -1;
inline constexpr int32_t kChunkLzma = 0;
inline constexpr int32_t kChunkPlugin = 1;  // decoded by qrvn_lib's _libproc_1

}  // namespace corv::daa
