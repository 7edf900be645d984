/*
 * Maps each CodecStatus to a short lowercase name for diagnostics and test output.
 */
#include "shared/codec/codec_status.h"

namespace corv {

const char* codec_status_name(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk: return "ok";
    case CodecStatus::kOutputFull: return "output full";
    case CodecStatus::kInputEnd: return "input end";
    case CodecStatus::kCorruptData: return "corrupt data";
    case CodecStatus::kUnsupported: return "unsupported";
    case CodecStatus::kOutOfMemory: return "out of memory";
    case CodecStatus::kBadParameter: return "bad parameter";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from a raw byte.
  return "unknown";
}

}  // namespace corv
