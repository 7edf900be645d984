#pragma once
// Content checks of the classifying opener. Each opens the file read-only,
// looks and closes it; a file that cannot be opened fails the check.
#include <cstdint>

namespace corv {

// UDIF: longer than 512 bytes, last 512 begin with "koly", data fork length
// (BE64 at trailer offset 32) <= L and resource fork offset (BE64 at 40) < L,
// L = file size - 512.
bool IsUdifImage(const char* path);

// DAA: the first 16 bytes hold the NUL-terminated text "DAA" or "DAA VOL".
bool IsDaaImage(const char* path);

// UIF: the last 64 bytes form a UIF trailer (file longer than 64 bytes,
// "bbis", image type 8 or 9, unit size >= last-unit bytes, tag area offset <=
// file size - 64). Reports the image type.
bool HasUifTrailer(const char* path, uint16_t* image_type);

}  // namespace corv
