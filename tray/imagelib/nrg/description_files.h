#pragma once
// File access shared by the NRG, MDS and CCD readers: positioned reads that
// are whole or fail, and the size of a file opened "rb".
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {

// Opens `path` "rb"; nullptr when it cannot be opened.
std::unique_ptr<ZellRAWFile> OpenForReading(const char* path);

// Reads exactly `n` bytes at `offset`; false on a short read or an offset
// beyond what a 64-bit signed position holds.
bool ReadExactlyAt(ZellRAWFile& file, uint64_t offset, void* out, std::size_t n);

// Size of the open file [bytes].
uint64_t FileSizeOf(ZellRAWFile& file);

// Size of the file at `path` [bytes]; false when it cannot be opened "rb".
bool SizeOfFileAt(const char* path, uint64_t* size);

}  // namespace corv
