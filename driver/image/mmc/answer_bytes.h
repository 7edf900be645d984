#pragma once
// Small helpers shared by the MMC answers of every kind: the flag bits of
// READ CD, the expected sector types, binary MSF addresses, and the copy of a
// built answer into a caller's buffer that may be shorter than the answer.
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ondrel::mmc {

// READ CD byte 9: the parts of each sector a read returns.
inline constexpr uint8_t kFlagSync = 0x80;
inline constexpr uint8_t kFlagSubheader = 0x40;
inline constexpr uint8_t kFlagHeader = 0x20;
inline constexpr uint8_t kFlagUserData = 0x10;
inline constexpr uint8_t kFlagEdcEcc = 0x08;
inline constexpr uint8_t kFlagC2Mask = 0x06;  // either bit: 294 zero bytes after the sector

// READ CD byte 1 bits 2..4.
inline constexpr uint32_t kTypeAny = 0;
inline constexpr uint32_t kTypeCdda = 1;
inline constexpr uint32_t kTypeMode1 = 2;
inline constexpr uint32_t kTypeMode2Formless = 3;
inline constexpr uint32_t kTypeMode2Form1 = 4;
inline constexpr uint32_t kTypeMode2Form2 = 5;

// READ TOC formats.
inline constexpr uint8_t kTocFormatToc = 0;
inline constexpr uint8_t kTocFormatSessionInfo = 1;
inline constexpr uint8_t kTocFormatFullToc = 2;
inline constexpr uint8_t kTocFormatCdText = 5;
// Track number of the lead-out descriptor; also the highest starting track
// for which READ TOC format 0 still lists the lead-out.
inline constexpr uint8_t kLeadOutTrack = 0xAA;

// Disc and track information answers: 34 bytes, data length 32.
inline constexpr uint32_t kInfoAnswerSize = 34;

// The disc turns into a DVD above this many sectors (80 minutes of CD frames).
inline constexpr uint32_t kMaxCdSectors = 359999;

// Writes a READ TOC address of absolute frame address `frames` in MSF form:
// 0, MIN, SEC, FRAME, all binary.
inline void store_msf(uint8_t* out, uint32_t frames) {
  out[0] = 0;
  out[1] = uint8_t(frames / 4500);
  out[2] = uint8_t((frames % 4500) / 75);
  out[3] = uint8_t(frames % 75);
}

// Copies as much of a `size`-byte answer as `length` allows.
inline void copy_answer(const uint8_t* answer, uint32_t size, uint8_t* buffer, uint32_t length,
                        uint32_t* out_length) {
  const uint32_t n = std::min(size, length);
  if (n > 0) std::memcpy(buffer, answer, n);
  *out_length = n;
}

}  // namespace ondrel::mmc
