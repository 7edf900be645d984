#pragma once
// What "corvadelctl info" tells about how a UIF file was compressed: its
// method, its level when the stored blocks show it, and its block size as
// far as the block table bounds it.
#include <cstdint>
#include <optional>
#include <string>

#include "tray/imagelib/uif/block_size_inference.h"

namespace corv {

struct UifCodecFacts {
  uint8_t method = 0;  // after the version rules: 0 zlib, 1 LZMA86, 2 LZMA86 with cascade
  bool password_protected = false;
  // zlib only, from the level field of the first compressed block's zlib
  // header (which keeps four classes of level): "1", "2 to 5", "6" or
  // "7 to 9". None for LZMA (its stream does not show the preset), for
  // encrypted files, and for files without a compressed block.
  std::optional<std::string> level;
  // [bytes]; zero bounds when the block table cannot be read (a password-
  // protected file) or bounds nothing.
  uint64_t block_size_at_least = 0;
  uint64_t block_size_at_most = 0;
};

// False when `path` does not open as a UIF file of a supported version.
bool ReadUifCodecFacts(const char* path, UifCodecFacts* out);

}  // namespace corv
