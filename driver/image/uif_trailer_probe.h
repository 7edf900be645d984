#pragma once
// Recognises a UIF container by its 64-byte trailer (the last 64 bytes of the
// file): signature "bbis", format version at most 4, image type 8 or 9, unit
// size not below the last unit's bytes, and a tag area that starts before the
// trailer. Only the fields the driver needs to choose a reader kind are read.
#include <cstdint>

namespace ondrel {

inline constexpr uint16_t kUifTypeSingleTrack = 8;
inline constexpr uint16_t kUifTypeTrackTable = 9;

// The image type (8 or 9) of a valid trailer at the end of `path`; 0 for a
// null path, a file that cannot be opened or read, or no valid trailer.
uint16_t probe_uif_image_type(const char* path);

// The same test on the last 64 bytes of a file of `file_size` bytes.
uint16_t uif_image_type_of_trailer(const uint8_t* trailer, int64_t file_size);

}  // namespace ondrel
