#pragma once
// ZELL_TRACK_STRUCTURE: the image library's 120-byte track entry of a disc
// layout. Bytes 0..63 are laid out as ZVX_TRACK_STRUCTURE, except that byte 7
// holds PMIN / 256 and byte 8 PMIN mod 256, so that addresses of DVD-sized
// layouts fit: frames = (b7 x 256 + b8) x 4500 + b9 x 75 + b10. Then the start
// frames, the pregap and 48 reserved bytes. Little-endian.
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"
#include "shared/records/zvx_track.h"

namespace corv {

namespace zell_track {
// Bytes 0..63: the fields of ZVX_TRACK_STRUCTURE, byte 7 aside.
using zvx_track::kSession;
using zvx_track::kAdrControl;
using zvx_track::kTno;
using zvx_track::kPoint;
using zvx_track::kMin;
using zvx_track::kSec;
using zvx_track::kFrame;
inline constexpr FieldSpec kPminHigh = zvx_track::kZero;  // minutes / 256
using zvx_track::kPmin;                                    // minutes mod 256
using zvx_track::kPsec;
using zvx_track::kPframe;
using zvx_track::kTrackMode;
using zvx_track::kLength;
using zvx_track::kFileOffset;
using zvx_track::kStride;
using zvx_track::kMainSectorSize;
using zvx_track::kSyncStored;
using zvx_track::kHeaderStored;
using zvx_track::kSubheaderStored;
using zvx_track::kUserDataStored;
using zvx_track::kEdcEccStored;
using zvx_track::kHeaderTemplate;
using zvx_track::kSubheaderTemplate;
using zvx_track::kStartFrames;
inline constexpr FieldSpec kPregap{68, 4};
inline constexpr FieldSpec kReserved{72, 48};
inline constexpr std::size_t kSize = 120;

inline constexpr FieldSpec kAll[] = {
    kSession,         kAdrControl,    kTno,           kPoint,           kMin,          kSec,
    kFrame,           kPminHigh,      kPmin,          kPsec,            kPframe,       kTrackMode,
    kLength,          kFileOffset,    kStride,        kMainSectorSize,  kSyncStored,   kHeaderStored,
    kSubheaderStored, kUserDataStored, kEdcEccStored, kHeaderTemplate,  kSubheaderTemplate,
    kStartFrames,     kPregap,        kReserved};
static_assert(fields_are_contiguous(kAll, kSize), "ZELL_TRACK_STRUCTURE must be 120 contiguous bytes");
static_assert(kPregap.offset == zvx_track::kSize, "the entry goes on where ZVX_TRACK_STRUCTURE ends");

// Pregap a reader gives a track unless it knows better [sectors].
inline constexpr uint32_t kDefaultPregap = 150;
// Entry arrays of readers grow by this many entries.
inline constexpr std::size_t kGrowthStep = 17;
}  // namespace zell_track

// Host form of one entry; encode/decode move it to and from the 120 bytes.
struct ZELL_TRACK_STRUCTURE {
  uint8_t session = 0;
  uint8_t adr_control = 0;
  uint8_t tno = 0;
  uint8_t point = 0;
  uint8_t min = 0;
  uint8_t sec = 0;
  uint8_t frame = 0;
  uint8_t pmin_high = 0;  // minutes / 256
  uint8_t pmin = 0;       // minutes mod 256
  uint8_t psec = 0;
  uint8_t pframe = 0;
  uint8_t track_mode = 0;
  uint32_t length = 0;       // [sectors]
  uint64_t file_offset = 0;  // [bytes] of the first sector in the data file
  uint32_t stride = 0;       // [bytes] per sector in the data file
  uint32_t main_sector_size = 0;
  int32_t sync_stored = zvx_track::kNotStored;
  int32_t header_stored = zvx_track::kNotStored;
  int32_t subheader_stored = zvx_track::kNotStored;
  int32_t user_data_stored = zvx_track::kNotStored;
  int32_t edc_ecc_stored = zvx_track::kNotStored;
  std::array<uint8_t, 4> header_template{};     // MIN, SEC, FRAME, mode byte
  std::array<uint8_t, 8> subheader_template{};  // two copies of file, channel, submode, coding
  int32_t start_frames = 0;                     // absolute [frames] of the entry
  uint32_t pregap = zell_track::kDefaultPregap;  // [sectors] before index 01

  uint8_t adr() const { return uint8_t(adr_control >> 4); }
  bool is_data() const { return (adr_control & zvx_track::kControlData) != 0; }
  bool is_track_point() const { return point >= 1 && point <= 99; }
  // PMIN:PSEC:PFRAME with the wide minutes, in frames.
  uint32_t address_frames() const {
    return (uint32_t(pmin_high) * 256 + pmin) * 4500 + uint32_t(psec) * 75 + pframe;
  }
  // Sets PMIN (both bytes), PSEC and PFRAME from a frame address.
  void set_address_frames(uint32_t frames);
};

// REQUIRES: `bytes` holds at least 120 bytes.
ZELL_TRACK_STRUCTURE decode_zell_track(const uint8_t* bytes);
// REQUIRES: `bytes` has room for 120 bytes. The reserved bytes are zeroed.
void encode_zell_track(const ZELL_TRACK_STRUCTURE& track, uint8_t* bytes);

}  // namespace corv
