#pragma once
// UifWriteOptions: the parameter record of WriteUifImage, and the writer's
// result codes. InitUifWriteOptions gives every field its default; the tray
// program's callers change only the flags, the password, the layout path,
// the progress callback and context, the source callback and user data, and
// the compress run also the method (0 or 1), the level and the units per
// block when the user chose them; the files it makes use no built-in key,
// and method 0 at zlib's default level in 256 KiB blocks unless so chosen.
#include <cstddef>
#include <cstdint>

#include "shared/crypto/des.h"
#include "tray/imagelib/uif/uif_progress.h"

namespace corv {

// Result codes written to UifWriteOptions::result.
enum UifWriteResultCode : int32_t {
  kUifWriteOk = 0,
  kUifWriteSourceFailed = 3,    // the source size cannot be determined, the source is empty, or a read failed
  kUifWriteDigestFailed = 4,    // computing the digest failed or was stopped
  kUifWriteStopped = 5,         // stopped through the progress callback
  kUifWriteTargetFailed = 6,    // the destination refused bytes
  kUifWriteBadOptions = 7,      // unit size 0, units per block below 1, a method above 2, or a level outside -1..9
  kUifWriteOutOfMemory = 8,
  kUifWriteNoSource = 10,       // no source object, no layout path and no source callback
  kUifWriteLayoutFailed = 11,   // no mount record could be built from the layout description
  kUifWriteDataFileFailed = 13, // the data file named in that record does not open
  kUifWriteNoTrackTable = 14,   // the record built from the layout description has no track table
};

// Phases written to UifWriteOptions::phase.
inline constexpr int32_t kUifPhaseCompressing = 0;
inline constexpr int32_t kUifPhaseDigest = 1;

// Operations of the source callback, used when there is neither a source
// object nor a layout path (image making from a disc).
enum UifSourceOperation : int {
  kUifSourceTotalSize = 1,   // buffer: uint64_t, the total stream size
  kUifSourceRead = 2,        // buffer: UifSourceReadRequest
  kUifSourceTrackTable = 3,  // buffer: kUifSourceTableCapacity bytes for a track table; false = none
  kUifSourceDescriptor = 4,  // buffer: UifSourceDescriptorRequest
};

// kUifSourceRead: copy `byte_count` bytes of the stream from `offset` to
// `destination`; the callback must leave `byte_count` equal to the request.
struct UifSourceReadRequest {
  uint8_t* destination = nullptr;
  uint64_t offset = 0;
  uint32_t byte_count = 0;
};

// kUifSourceDescriptor: fill `buffer` (kUifSourceDescriptorCapacity bytes)
// with the layout descriptor and set `length` (in: the capacity) and `kind`
// (preset 0xFFFFFFFF; the "blss" kinds 1 to 4).
struct UifSourceDescriptorRequest {
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  uint32_t kind = 0xFFFFFFFFu;
};

inline constexpr std::size_t kUifSourceTableCapacity = 65536;       // [bytes]
inline constexpr std::size_t kUifSourceDescriptorCapacity = 1 << 20; // [bytes]

// (user data, operation, buffer, length of the buffer) -> nonzero when done.
using UifSourceCallback = uint8_t (*)(void* user_data, int operation, void* buffer, uint32_t length);

inline constexpr uint32_t kUifWriteFlagPassword = 0x1;
inline constexpr std::size_t kUifPasswordCapacity = 32;  // 31 characters and the NUL
inline constexpr std::size_t kUifLayoutPathCapacity = 260;

struct UifWriteOptions {
  uint32_t flags;                          // bit 0: protect with `password`
  uint32_t unit_size;                      // [bytes], default 2048
  int32_t units_per_block;                 // chunk = units per block x unit size; default 128
  char password[kUifPasswordCapacity];     // NUL-terminated
  UifProgressCallback progress;            // optional
  void* progress_context;
  int32_t phase;                           // written by the writer: kUifPhase*
  int32_t result;                          // written by the writer: UifWriteResultCode
  char layout_path[kUifLayoutPathCapacity];  // CUE, CCD, MDS or NRG description; empty = none
  UifSourceCallback source_callback;       // optional
  void* user_data;                         // first argument of the source callback
  int32_t compression_level;               // zlib level (method 0) or LZMA preset (methods 1, 2), 1..9;
                                           // -1 and 0: the method's default (zlib's own, LZMA preset 5)
  DesSchedules key_schedules;              // used instead of the password when the flag below is set
  uint8_t use_key_schedules;
  uint32_t key_index;                      // trailer key index
  uint8_t method;                          // 0 zlib, 1 LZMA86, 2 LZMA86 with cascade
  uint32_t key_selector;                   // trailer key selector (method 2)
};

void InitUifWriteOptions(UifWriteOptions* options);

// Copies `path` into the layout path field; false (field left empty) when it
// does not fit with its NUL.
bool SetUifLayoutPath(UifWriteOptions* options, const char* path);

}  // namespace corv
