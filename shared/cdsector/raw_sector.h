#pragma once
// ECMA-130 raw CD sectors (2352 bytes): sync, BCD header, Mode 2 subheader,
// EDC and the P/Q parity (RSPC). Everything here works on caller-owned
// buffers and is table-driven; nothing allocates.
//
// Layout of a 2352-byte sector (byte offsets):
//   0    sync: 00, ten FF, 00                                  (12 bytes)
//   12   header: MIN, SEC, FRAME in BCD, mode byte              (4 bytes)
//   Mode 1:        16 user data (2048), 2064 EDC (4, little-endian),
//                  2068 zero (8), 2076 P parity (172), 2248 Q parity (104)
//   Mode 2 Form 1: 16 subheader (8), 24 user data (2048), 2072 EDC (4),
//                  2076 P parity (172), 2248 Q parity (104)
//   Mode 2 Form 2: 16 subheader (8), 24 user data (2324), 2348 EDC (4)
//
// Addresses: the header of logical block `lba` carries the absolute frame
// address lba + 150 (75 frames a second), each of MIN, SEC, FRAME as two BCD
// digits.
#include <cstddef>
#include <cstdint>

namespace corv::cdsector {

inline constexpr std::size_t kRawSectorSize = 2352;
inline constexpr std::size_t kSyncSize = 12;
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kSubheaderSize = 8;
inline constexpr std::size_t kUserDataSize = 2048;       // Mode 1 and Mode 2 Form 1
inline constexpr std::size_t kForm2UserDataSize = 2324;  // Mode 2 Form 2
inline constexpr std::size_t kMode2FormlessSize = 2336;  // everything after the header in Mode 2
inline constexpr std::size_t kMode1EdcEccSize = 288;     // EDC, 8 zero bytes, P, Q
inline constexpr std::size_t kForm1EdcEccSize = 280;     // EDC, P, Q
inline constexpr std::size_t kForm2EdcSize = 4;
inline constexpr std::size_t kEdcSize = 4;
inline constexpr std::size_t kPParitySize = 172;
inline constexpr std::size_t kQParitySize = 104;
inline constexpr std::size_t kC2Size = 294;          // C2 error bits of one sector
inline constexpr std::size_t kSubchannelSize = 96;   // raw P-W sub-channel of one sector

inline constexpr std::size_t kHeaderOffset = 12;
inline constexpr std::size_t kMode1UserOffset = 16;
inline constexpr std::size_t kSubheaderOffset = 16;
inline constexpr std::size_t kMode2UserOffset = 24;
inline constexpr std::size_t kMode1EdcOffset = 2064;
inline constexpr std::size_t kForm1EdcOffset = 2072;
inline constexpr std::size_t kForm2EdcOffset = 2348;
inline constexpr std::size_t kPParityOffset = 2076;
inline constexpr std::size_t kQParityOffset = 2248;

// Frames before LBA 0 (the 2-second pregap of track 1).
inline constexpr uint32_t kLbaToFrames = 150;

// The subheaders the drive uses when an image holds none:
// file 0, channel 0, submode 08 (data), coding 0, twice. Form 2 adds 0x20.
inline constexpr uint8_t kSubmodeForm2 = 0x20;
inline constexpr uint8_t kDefaultForm1Subheader[kSubheaderSize] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
inline constexpr uint8_t kDefaultForm2Subheader[kSubheaderSize] = {0, 0, 0x28, 0, 0, 0, 0x28, 0};

// Two BCD digits of `value` (0..99).
constexpr uint8_t to_bcd(uint32_t value) { return uint8_t(((value / 10) % 10) << 4 | (value % 10)); }

// Writes the 12 sync bytes.
// REQUIRES: out has room for 12 bytes.
void write_sync(uint8_t* out);

// Writes the 4-byte header for absolute frame address `frames`: BCD MIN, SEC,
// FRAME and `mode`. MIN beyond 99 keeps its last two decimal digits.
// REQUIRES: out has room for 4 bytes.
void write_header_frames(uint8_t* out, uint32_t frames, uint8_t mode);
// Same for logical block `lba` (frames = lba + 150). REQUIRES: lba >= -150.
void write_header(uint8_t* out, int32_t lba, uint8_t mode);

// EDC of ECMA-130: CRC with polynomial (x^16+x^15+x^2+1)(x^16+x^2+x+1), least
// significant bit first, initial value 0. `edc` continues a running value.
uint32_t compute_edc(const uint8_t* data, std::size_t length, uint32_t edc = 0);

// Writes P (172 bytes at 2076) and Q (104 bytes at 2248) parity over bytes
// 12..2075 of `sector` as they are (header included). For Mode 2 Form 1 the
// caller zeroes the header first, or uses finish_mode2_form1.
// REQUIRES: sector has room for 2352 bytes.
void write_ecc(uint8_t* sector);

// Completion of a sector whose sync, header, subheader and user data are in
// place. REQUIRES: sector has room for 2352 bytes.
//   Mode 1: EDC over 0..2063 at 2064, zeroes 2068..2075, P and Q.
void finish_mode1(uint8_t* sector);
//   Mode 2 Form 1: EDC over 16..2071 at 2072, P and Q computed with the four
//   header bytes taken as zero (the header itself is left as it is).
void finish_mode2_form1(uint8_t* sector);
//   Mode 2 Form 2: EDC over 16..2347 at 2348 (no parity in this form).
void finish_mode2_form2(uint8_t* sector);

// Whole sectors from user data and an LBA. `subheader` (8 bytes) may be null
// for the default subheader of the form.
// REQUIRES: out has room for 2352 bytes; user holds 2048 (2324 for Form 2) bytes.
void encode_mode1(uint8_t* out, int32_t lba, const uint8_t* user);
void encode_mode2_form1(uint8_t* out, int32_t lba, const uint8_t* subheader, const uint8_t* user);
void encode_mode2_form2(uint8_t* out, int32_t lba, const uint8_t* subheader, const uint8_t* user);

}  // namespace corv::cdsector
