#pragma once
// How much a UIF reader is willing to decode for one piece of a file. Every
// size a decoder works towards comes from the file itself (a record's unit
// count, a table's record count, a section's raw size), and a few kilobytes of
// LZMA can expand to gigabytes, so a crafted file could otherwise make the
// reader (and the daemon that mounts it) allocate and fill any amount of
// memory. The limits sit far above anything a writer produces: the default
// block is 128 units of 2048 bytes (256 KiB), the largest block the compress
// options offer is 4 MiB, and our writer refuses chunks above the block limit.
#include <cstdint>

namespace corv {

// Largest decoded block, unit count * unit size [bytes].
inline constexpr uint64_t kUifMaxBlockBytes = uint64_t{64} << 20;
// Largest decoded section ("blms" track table, "blss" descriptor) [bytes].
inline constexpr uint64_t kUifMaxSectionBytes = uint64_t{64} << 20;
// Most records in a block table: one record per unit of 2048 bytes covers a
// 32 GiB stream even at one unit per block. The decoded table is 24 bytes a
// record (384 MiB at this limit).
inline constexpr uint64_t kUifMaxBlockRecords = uint64_t{1} << 24;

}  // namespace corv
