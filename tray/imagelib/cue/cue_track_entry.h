#pragma once
// CUE_TRACK_ENTRY: one track as the 2048-byte sector view of ZellCUEFile and
// its derived classes sees it. Every track's sectors are 2352 bytes in the
// byte source; index frames is the track's first sector there.
#include <cstdint>

namespace corv {

enum CueTrackMode : int32_t {
  kCueModeAudio = 0,
  kCueModeMode0 = 1,
  kCueModeMode1 = 2,
  kCueModeMode2 = 3,
};

// FLAGS bits as the reader keeps them (high nibble).
inline constexpr int32_t kCueFlagPre = 0x10;
inline constexpr int32_t kCueFlagDcp = 0x20;
inline constexpr int32_t kCueFlag4Ch = 0x80;

// Length of the creation date text "YYYY-MM-DD-HH MM:SS:CC" with its NUL.
inline constexpr int kCreationDateTextSize = 23;

struct CUE_TRACK_ENTRY {
  int32_t track = 0;
  int32_t session = 1;
  int32_t mode = kCueModeAudio;
  int32_t has_volume = 0;  // 1 when the track begins an ISO 9660 volume
  // Creation date of that volume's primary descriptor: year "-" month "-" day
  // "-" hour " " minute ":" second ":" hundredths.
  char creation_date[kCreationDateTextSize] = {};
  uint8_t index_minutes = 0;
  uint8_t index_seconds = 0;
  uint8_t index_frames_part = 0;  // FRAME of the INDEX 01 time
  uint32_t index_frames = 0;      // INDEX 01 time [frames]; no 150-frame offset
  uint32_t pregap = 0;            // [frames]
  uint32_t postgap = 0;           // [frames]
  int32_t flags = 0;

  bool is_data() const { return mode == kCueModeMode1 || mode == kCueModeMode2; }
  // Bytes before the user data in a 2352-byte sector: 16 Mode 1, 24 Mode 2, 0 otherwise.
  uint32_t header_skip() const { return mode == kCueModeMode1 ? 16 : mode == kCueModeMode2 ? 24 : 0; }
};

}  // namespace corv
