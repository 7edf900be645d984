#pragma once
// ZVX_TRACK_STRUCTURE: the 68-byte track entry that carries one Q sub-channel
// lead-in entry of a full TOC plus where the entry's sectors lie in the data
// file. It crosses from the tray program to the driver inside a TRACK_TABLE and
// is persisted by the driver, so its bytes are an on-disk format.
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace corv {

namespace zvx_track {
// Field offsets and widths, little-endian where wider than a byte.
inline constexpr FieldSpec kSession{0, 1};
inline constexpr FieldSpec kAdrControl{1, 1};
inline constexpr FieldSpec kTno{2, 1};
inline constexpr FieldSpec kPoint{3, 1};
inline constexpr FieldSpec kMin{4, 1};
inline constexpr FieldSpec kSec{5, 1};
inline constexpr FieldSpec kFrame{6, 1};
inline constexpr FieldSpec kZero{7, 1};
inline constexpr FieldSpec kPmin{8, 1};
inline constexpr FieldSpec kPsec{9, 1};
inline constexpr FieldSpec kPframe{10, 1};
inline constexpr FieldSpec kTrackMode{11, 1};
inline constexpr FieldSpec kLength{12, 4};
inline constexpr FieldSpec kFileOffset{16, 8};
inline constexpr FieldSpec kStride{24, 4};
inline constexpr FieldSpec kMainSectorSize{28, 4};
inline constexpr FieldSpec kSyncStored{32, 4};
inline constexpr FieldSpec kHeaderStored{36, 4};
inline constexpr FieldSpec kSubheaderStored{40, 4};
inline constexpr FieldSpec kUserDataStored{44, 4};
inline constexpr FieldSpec kEdcEccStored{48, 4};
inline constexpr FieldSpec kHeaderTemplate{52, 4};
inline constexpr FieldSpec kSubheaderTemplate{56, 8};
inline constexpr FieldSpec kStartFrames{64, 4};
inline constexpr std::size_t kSize = 68;

inline constexpr FieldSpec kAll[] = {kSession,       kAdrControl,    kTno,           kPoint,         kMin,
                                     kSec,           kFrame,         kZero,          kPmin,          kPsec,
                                     kPframe,        kTrackMode,     kLength,        kFileOffset,    kStride,
                                     kMainSectorSize, kSyncStored,   kHeaderStored,  kSubheaderStored,
                                     kUserDataStored, kEdcEccStored, kHeaderTemplate, kSubheaderTemplate,
                                     kStartFrames};
static_assert(fields_are_contiguous(kAll, kSize), "ZVX_TRACK_STRUCTURE must be 68 contiguous bytes");

// POINT values with a meaning of their own.
inline constexpr uint8_t kPointFirstTrack = 0xA0;
inline constexpr uint8_t kPointLastTrack = 0xA1;
inline constexpr uint8_t kPointLeadOut = 0xA2;
// Presence fields: -1 = the part is not in the file; the builders write 1 for "stored".
inline constexpr int32_t kNotStored = -1;
inline constexpr int32_t kStored = 1;
// Track mode byte values.
inline constexpr uint8_t kModeAudio = 15;
// CONTROL bit that marks a data track.
inline constexpr uint8_t kControlData = 0x04;
}  // namespace zvx_track

// Host form of one entry. Every field has its natural width; encode/decode move
// it to and from the 68 bytes.
struct ZVX_TRACK_STRUCTURE {
  uint8_t session = 0;
  uint8_t adr_control = 0;
  uint8_t tno = 0;
  uint8_t point = 0;
  uint8_t min = 0;
  uint8_t sec = 0;
  uint8_t frame = 0;
  uint8_t zero = 0;
  uint8_t pmin = 0;
  uint8_t psec = 0;
  uint8_t pframe = 0;
  uint8_t track_mode = 0;
  uint32_t length = 0;
  uint64_t file_offset = 0;
  uint32_t stride = 0;
  uint32_t main_sector_size = 0;
  int32_t sync_stored = zvx_track::kNotStored;
  int32_t header_stored = zvx_track::kNotStored;
  int32_t subheader_stored = zvx_track::kNotStored;
  int32_t user_data_stored = zvx_track::kNotStored;
  int32_t edc_ecc_stored = zvx_track::kNotStored;
  std::array<uint8_t, 4> header_template{};     // MIN, SEC, FRAME, mode byte
  std::array<uint8_t, 8> subheader_template{};  // two copies of file, channel, submode, coding
  int32_t start_frames = 0;

  uint8_t adr() const { return uint8_t(adr_control >> 4); }
  uint8_t control() const { return uint8_t(adr_control & 0x0F); }
  bool is_data() const { return (adr_control & zvx_track::kControlData) != 0; }
  bool is_track_point() const { return point >= 1 && point <= 99; }
};

// Absolute frame address of MIN:SEC:FRAME (75 frames a second).
inline constexpr uint32_t msf_to_frames(uint32_t min, uint32_t sec, uint32_t frame) {
  return min * 4500 + sec * 75 + frame;
}

// REQUIRES: `bytes` holds at least 68 bytes.
ZVX_TRACK_STRUCTURE decode_zvx_track(const uint8_t* bytes);
// REQUIRES: `bytes` has room for 68 bytes.
void encode_zvx_track(const ZVX_TRACK_STRUCTURE& track, uint8_t* bytes);

}  // namespace corv
