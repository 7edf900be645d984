#pragma once
// The lines "corvadelctl info" adds for a UIF image about its compression:
//   UIF method: zlib | LZMA | LZMA with the built-in cascade
//   UIF level: 6                      (only when the file shows it)
//   UIF block size: 256 KiB | 64 KiB to 256 KiB | at least 32 KiB | unknown
//                   | unknown without the password
#include <cstdio>

namespace corv::cli {

// Prints them to `out`; nothing when `path` does not open as a UIF file.
void print_uif_codec_lines(std::FILE* out, const char* path);

}  // namespace corv::cli
