#pragma once
// Reading a file once before it is measured, so that the measurement reads
// from the page cache rather than the disk.
#include <cstdint>
#include <string>

namespace corv::bench {

// Reads `path` front to back in 1 MiB pieces; its size in bytes, or -1 when
// it does not open.
int64_t warm_page_cache(const std::string& path);

}  // namespace corv::bench
