/*
 * Maps reader statuses and UDIF block type words to fixed English text for messages.
 */
#include "shared/udif/udif_status.h"

#include "shared/udif/udif_layout.h"

namespace corv {

const char* UdifStatusText(UdifStatus status) {
  switch (status) {
    case UdifStatus::kOk: return "no error";
    case UdifStatus::kNoTrailer: return "no UDIF trailer";
    case UdifStatus::kForksOutside: return "the trailer's forks lie outside the file";
    case UdifStatus::kNoBlockTable: return "no block table";
    case UdifStatus::kBadBlockTable: return "a block table points outside the data fork";
    case UdifStatus::kReadFailed: return "the file could not be read";
    case UdifStatus::kNoBlock: return "a sector belongs to no block";
    case UdifStatus::kCorruptBlock: return "a block does not decode";
    case UdifStatus::kUnsupportedBlock: return "a block is compressed by a method that cannot be decoded";
    case UdifStatus::kOutOfMemory: return "out of memory";
  }
  // A value outside the enumerators, such as one cast from a stored byte, matches no case and gets
  // this text.
  return "unknown error";
}

const char* UdifBlockKindName(uint32_t type) {
  switch (type) {
    case udif::kTypeZeroFill:
    // Ignored blocks read as zeros, so they share the zero-fill name.
    case udif::kTypeIgnored: return "zero-fill";
    case udif::kTypeRaw: return "raw";
    case udif::kTypeAdc: return "ADC";
    case udif::kTypeZlib: return "zlib";
    case udif::kTypeBzip2: return "bzip2";
    case udif::kTypeLzfse: return "LZFSE";
    // Comment and end markers, and any other type word, fall through to here.
    default: return "unknown";
  }
}

}  // namespace corv
