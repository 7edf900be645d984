#pragma once
// A private folder per fuzzing process for the parsers that read files by
// name: each input is written to a file there and the parser opens it. The
// folder lives in /dev/shm when it exists, so the writes stay in memory, and
// is removed when the process ends.
#include <cstddef>
#include <cstdint>
#include <string>

namespace corv::fuzz {

// The folder's path; made on first use.
const std::string& scratch_folder();
// scratch_folder() + "/" + name.
std::string scratch_file(const std::string& name);
// Replaces the file `path` with `size` bytes; false when that fails.
bool write_whole_file(const std::string& path, const uint8_t* data, std::size_t size);

}  // namespace corv::fuzz
