#pragma once
// Result of every codec call (zlib and LZMA86). Anything but kOk is a failure
// for the caller; the distinctions exist for tests and diagnostics.
#include <cstdint>

namespace corv {

enum class CodecStatus : uint8_t {
  kOk = 0,
  kOutputFull,      // the result does not fit in the caller's capacity
  kInputEnd,        // the input is too short to hold even the format's header
  kCorruptData,     // the stream is malformed or incomplete
  kUnsupported,     // a header value this codec does not handle (filter flag, properties)
  kOutOfMemory,
  kBadParameter,    // e.g. a compression level the library refuses
};

const char* codec_status_name(CodecStatus status);

}  // namespace corv
