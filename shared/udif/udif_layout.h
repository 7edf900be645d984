#pragma once
// Byte layouts of the UDIF format. Every number is big-endian.
//
// Trailer ("koly"): the last 512 bytes of the file.
// Block table ("mish"): a header of 204 bytes followed by 40-byte blocks.
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace corv::udif {

inline constexpr std::size_t kTrailerSize = 512;
inline constexpr FieldSpec kTrailerSignature{0, 4};       // "koly"
inline constexpr FieldSpec kDataForkLength{32, 8};
inline constexpr FieldSpec kResourceForkOffset{40, 8};
inline constexpr FieldSpec kResourceForkLength{48, 8};
inline constexpr FieldSpec kXmlOffset{216, 8};             // property list with the block tables
inline constexpr FieldSpec kXmlLength{224, 8};
static_assert(kXmlLength.end() <= kTrailerSize);

inline constexpr FieldSpec kTableSignature{0, 4};          // "mish"
inline constexpr FieldSpec kTableFirstSector{8, 8};        // where this table's sectors begin in the image
inline constexpr FieldSpec kTableSectorCount{16, 8};       // the low 32 bits at 20 are what a classic reader takes
inline constexpr FieldSpec kTableDataOffset{24, 8};        // base of every block data offset
inline constexpr FieldSpec kTableBlockCount{200, 4};
inline constexpr std::size_t kTableHeaderSize = 204;
static_assert(kTableBlockCount.end() == kTableHeaderSize);

inline constexpr std::size_t kBlockSize = 40;
inline constexpr FieldSpec kBlockType{0, 4};
inline constexpr FieldSpec kBlockComment{4, 4};            // "+beg", "+end" on comment blocks
inline constexpr FieldSpec kBlockFirstSector{8, 8};
inline constexpr FieldSpec kBlockSectorCount{16, 8};
inline constexpr FieldSpec kBlockDataOffset{24, 8};
inline constexpr FieldSpec kBlockDataLength{32, 8};
inline constexpr FieldSpec kBlock[] = {kBlockType, kBlockComment, kBlockFirstSector,
                                       kBlockSectorCount, kBlockDataOffset, kBlockDataLength};
static_assert(fields_are_contiguous(kBlock, kBlockSize));

inline constexpr uint32_t kSectorSize = 512;

// Block types. Bit 31 set means the data is compressed.
inline constexpr uint32_t kCompressedBit = 0x80000000u;
inline constexpr uint32_t kTypeZeroFill = 0x00000000u;
inline constexpr uint32_t kTypeRaw = 0x00000001u;
inline constexpr uint32_t kTypeIgnored = 0x00000002u;  // reads as zeros
inline constexpr uint32_t kTypeAdc = 0x80000004u;
inline constexpr uint32_t kTypeZlib = 0x80000005u;
inline constexpr uint32_t kTypeBzip2 = 0x80000006u;
inline constexpr uint32_t kTypeLzfse = 0x80000007u;
inline constexpr uint32_t kTypeComment = 0x7FFFFFFEu;
inline constexpr uint32_t kTypeEnd = 0xFFFFFFFFu;

}  // namespace corv::udif
