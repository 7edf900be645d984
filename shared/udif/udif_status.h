#pragma once
// Results of the UDIF reader.
#include <cstdint>

namespace corv {

enum class UdifStatus : uint8_t {
  kOk = 0,
  kNoTrailer,          // not longer than 512 bytes, or the last 512 bytes do not begin with "koly"
  kForksOutside,       // data fork length or resource fork offset outside the file
  kNoBlockTable,       // no "mish" table found (or a resource entry of length 0 before one)
  kBadBlockTable,      // a table or a block points outside the data fork
  kReadFailed,         // the file could not be read
  kNoBlock,            // a sector that no block holds
  kCorruptBlock,       // a block that does not decode to its size
  kUnsupportedBlock,   // a block compressed by a method this reader cannot decode (LZFSE, ADC, ...)
  kOutOfMemory,
};

const char* UdifStatusText(UdifStatus status);

// "LZFSE", "ADC", "zlib", "bzip2", "raw", "zero-fill" or "unknown".
const char* UdifBlockKindName(uint32_t type);

}  // namespace corv
