#pragma once
// How the 2048-byte stream of a single-track image lies in its file, given the
// file offset d of the first volume descriptor and the sector stride s:
//  - stream sectors 0..15 (positions below 32768) are zeros, not file bytes;
//  - position p >= 32768, n = p / 2048, o = p mod 2048, lies at file offset
//    d + (n - 16) x s + o;
//  - the stream ends after the last sector whose 2048 user bytes lie wholly
//    inside the file;
//  - a straight mapping (a plain 2048-byte image, d = 32768) maps every
//    position to the same file offset.
#include <cstddef>
#include <cstdint>

namespace corv {

class ZellRAWFile;

inline constexpr uint64_t kSystemAreaBytes = 16 * 2048;  // stream sectors 0..15 [bytes]

struct SectorMapping {
  uint64_t descriptor_offset = 0;  // d [bytes]
  uint32_t stride = 0;             // s [bytes]
  bool straight = false;

  // End of the stream [bytes] for a file of `file_size` bytes.
  uint64_t StreamEnd(uint64_t file_size) const;
  // File offset of stream position p >= 32768 (or any p when straight).
  uint64_t FileOffset(uint64_t p) const;
};

// Reads up to n stream bytes at `position`, never past `end`, one sector at a
// time, repositioning the file before each. Returns the bytes delivered;
// short only at the end or on a read error.
std::size_t MappedRead(ZellRAWFile& file, const SectorMapping& map, uint64_t end, uint64_t position,
                       uint8_t* out, std::size_t n);

// Writes n stream bytes at `position`: bytes aimed below 32768 are dropped
// (and counted as written) unless the mapping is straight. Returns the bytes
// taken; *file_end grows to the highest file offset written.
std::size_t MappedWrite(ZellRAWFile& file, const SectorMapping& map, uint64_t position, const uint8_t* in,
                        std::size_t n, uint64_t* file_end);


}  // namespace corv
