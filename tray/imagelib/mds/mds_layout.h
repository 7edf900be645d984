#pragma once
// Byte layout of the parts of an MDS file that the image library reads. All
// numbers are little-endian; offsets inside the file are counted from its
// first byte. Bytes not named here are not read.
//
// The header points at consecutive 24-byte session blocks; each session block
// points at its consecutive 80-byte entry blocks (the Q sub-channel entries of
// its lead-in, tracks included); a track's entry block points at an 8-byte
// extra block (pregap, length) and a file name block, which in turn points at
// the NUL-terminated name of the data file.
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace corv::mds {

// Header, at offset 0.
inline constexpr FieldSpec kSignature{0, 16};  // "MEDIA DESCRIPTOR", case as written
inline constexpr FieldSpec kSessionCount{20, 1};
inline constexpr FieldSpec kSessionsOffset{80, 4};
inline constexpr std::size_t kHeaderBytesRead = 84;
inline constexpr char kSignatureText[] = "MEDIA DESCRIPTOR";

// Session block.
inline constexpr FieldSpec kSessionLeadOut{4, 4};  // signed LBA of the session's lead-out
inline constexpr FieldSpec kSessionNumber{8, 1};
inline constexpr FieldSpec kSessionEntryCount{10, 1};
inline constexpr FieldSpec kSessionEntriesOffset{20, 4};
inline constexpr std::size_t kSessionBlockSize = 24;

// Entry block: bytes 2..11 are the Q entry as the track table carries it.
inline constexpr FieldSpec kEntryQ{2, 10};  // ADR/CONTROL, TNO, POINT, MIN, SEC, FRAME, ZERO, PMIN, PSEC, PFRAME
inline constexpr FieldSpec kEntryAdrControl{2, 1};
inline constexpr FieldSpec kEntryTno{3, 1};
inline constexpr FieldSpec kEntryPoint{4, 1};
inline constexpr FieldSpec kEntryMin{5, 1};
inline constexpr FieldSpec kEntrySec{6, 1};
inline constexpr FieldSpec kEntryFrame{7, 1};
inline constexpr FieldSpec kEntryZero{8, 1};
inline constexpr FieldSpec kEntryPmin{9, 1};
inline constexpr FieldSpec kEntryPsec{10, 1};
inline constexpr FieldSpec kEntryPframe{11, 1};
inline constexpr FieldSpec kEntryQFields[] = {kEntryAdrControl, kEntryTno,  kEntryPoint, kEntryMin,
                                              kEntrySec,        kEntryFrame, kEntryZero, kEntryPmin,
                                              kEntryPsec,       kEntryPframe};
static_assert(kEntryQFields[0].offset == kEntryQ.offset && kEntryPframe.end() == kEntryQ.end());
inline constexpr FieldSpec kEntryExtraOffset{12, 4};
inline constexpr FieldSpec kEntrySectorSize{16, 2};  // [bytes per sector in the data file]
inline constexpr FieldSpec kEntryFileOffset{40, 8};  // [bytes] of the track's first sector
inline constexpr FieldSpec kEntryNameBlockOffset{52, 4};
inline constexpr std::size_t kEntryBlockSize = 80;
static_assert(kEntryNameBlockOffset.end() <= kEntryBlockSize);

// Extra block of a track.
inline constexpr FieldSpec kExtraPregap{0, 4};  // [sectors]
inline constexpr FieldSpec kExtraLength{4, 4};  // [sectors]
inline constexpr std::size_t kExtraBlockSize = 8;
inline constexpr FieldSpec kExtraBlock[] = {kExtraPregap, kExtraLength};
static_assert(fields_are_contiguous(kExtraBlock, kExtraBlockSize));

// File name block: the offset of the NUL-terminated single-byte name.
inline constexpr FieldSpec kNameOffset{0, 4};

// A name that stands for the MDS path with the extension ".mdf".
inline constexpr char kSameNameMdf[] = "*.mdf";

}  // namespace corv::mds
