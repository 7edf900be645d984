#pragma once
// Byte layout of the parts of an NRG image (second version, footer "NER5")
// that the image library reads. Every multi-byte number is big-endian.
//
// The file holds the disc's sectors followed by a chain of chunks, each an
// 8-byte header (identifier, data size) and its data; the footer in the last
// 12 bytes gives the offset of the first chunk. The chain ends with "END!".
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace corv::nrg {

// Footer: the last 12 bytes of the file.
inline constexpr FieldSpec kFooterSignature{0, 4};    // "NER5"
inline constexpr FieldSpec kFooterChunkOffset{4, 8};  // first chunk [bytes from file start]
inline constexpr std::size_t kFooterSize = 12;
inline constexpr FieldSpec kFooter[] = {kFooterSignature, kFooterChunkOffset};
static_assert(fields_are_contiguous(kFooter, kFooterSize));

// Chunk header, followed by `size` bytes of data.
inline constexpr FieldSpec kChunkId{0, 4};
inline constexpr FieldSpec kChunkSize{4, 4};  // [bytes of data after the header]
inline constexpr std::size_t kChunkHeaderSize = 8;
inline constexpr FieldSpec kChunkHeader[] = {kChunkId, kChunkSize};
static_assert(fields_are_contiguous(kChunkHeader, kChunkHeaderSize));

// Chunks whose data are interpreted are read into a buffer of this size;
// a larger one makes the image invalid.
inline constexpr uint32_t kMaxChunkData = 64 * 1024;

// "CUEX" data: consecutive 8-byte cue points.
inline constexpr FieldSpec kCueAdrControl{0, 1};  // CONTROL high nibble, ADR low nibble
inline constexpr FieldSpec kCueTrack{1, 1};       // BCD; 0 lead-in, 0xAA lead-out
inline constexpr FieldSpec kCueIndex{2, 1};       // BCD index; flag bits below
inline constexpr FieldSpec kCueZero{3, 1};
inline constexpr FieldSpec kCueAddress{4, 4};  // signed LBA
inline constexpr std::size_t kCuePointSize = 8;
inline constexpr FieldSpec kCuePoint[] = {kCueAdrControl, kCueTrack, kCueIndex, kCueZero, kCueAddress};
static_assert(fields_are_contiguous(kCuePoint, kCuePointSize));
// When kCueIndexHasTime is set, bytes 5..7 hold minutes, seconds, frames
// (overlapping the address) instead of the LBA.
inline constexpr FieldSpec kCueTime{5, 3};
inline constexpr uint8_t kCueIndexOne = 0x01;      // index 01 (bit 0 of the index byte)
inline constexpr uint8_t kCueIndexHasTime = 0x10;  // time instead of LBA
inline constexpr uint8_t kCueLeadOut = 0xAA;

// "DAOX" data: a header and one 42-byte entry per track, first to last.
inline constexpr FieldSpec kDaoSize{0, 4};
inline constexpr FieldSpec kDaoUpc{4, 14};
inline constexpr FieldSpec kDaoTocType{18, 2};
inline constexpr FieldSpec kDaoFirstTrack{20, 1};  // binary
inline constexpr FieldSpec kDaoLastTrack{21, 1};   // binary
inline constexpr std::size_t kDaoHeaderSize = 22;
inline constexpr FieldSpec kDaoHeader[] = {kDaoSize, kDaoUpc, kDaoTocType, kDaoFirstTrack, kDaoLastTrack};
static_assert(fields_are_contiguous(kDaoHeader, kDaoHeaderSize));

inline constexpr FieldSpec kDaoTrackIsrc{0, 12};
inline constexpr FieldSpec kDaoTrackSectorSize{12, 2};  // [bytes per sector in the file]
inline constexpr FieldSpec kDaoTrackMode{14, 1};
inline constexpr FieldSpec kDaoTrackUnused{15, 3};
inline constexpr FieldSpec kDaoTrackIndex0{18, 8};  // [file offset], not used
inline constexpr FieldSpec kDaoTrackIndex1{26, 8};  // [file offset] of the track's first sector
inline constexpr FieldSpec kDaoTrackEnd{34, 8};     // [file offset] of the end of the track
inline constexpr std::size_t kDaoTrackSize = 42;
inline constexpr FieldSpec kDaoTrack[] = {kDaoTrackIsrc,   kDaoTrackSectorSize, kDaoTrackMode, kDaoTrackUnused,
                                          kDaoTrackIndex0, kDaoTrackIndex1,     kDaoTrackEnd};
static_assert(fields_are_contiguous(kDaoTrack, kDaoTrackSize));

// "ETN2" data: 32-byte entries; only the first entry's track size is read.
inline constexpr FieldSpec kEtnTrackBytes{8, 8};  // [bytes] of the track, 2048 per sector
inline constexpr std::size_t kEtnEntrySize = 32;

// Identifiers, as the four bytes appear in the file.
inline constexpr char kSignatureV2[] = "NER5";
inline constexpr char kChunkCuex[] = "CUEX";
inline constexpr char kChunkDaox[] = "DAOX";
inline constexpr char kChunkEtn2[] = "ETN2";
inline constexpr char kChunkEnd[] = "END!";

}  // namespace corv::nrg
