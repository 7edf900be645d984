#pragma once
// Small UIF images for the mount flow tests, written by the UIF format
// writer: single-track (type 8), zlib, optionally password protected; and
// helpers that change one thing in a written file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv::app::testing {

// A stream of `sectors` 2048-byte sectors of pseudo-random bytes, which
// compress so little that the UIF file is about as long as the stream.
std::vector<uint8_t> pattern_stream(uint32_t sectors);

// Writes `stream` as a UIF image to `path`. False when the writer fails.
bool write_uif_image(const std::string& path, const std::vector<uint8_t>& stream,
                     const std::optional<std::string>& password = std::nullopt);

// Rewrites the trailer's version field (the digest does not cover the trailer).
bool set_uif_version(const std::string& path, uint16_t version);

// Flips the bits of the byte at `offset` (the data area starts at 0).
bool flip_byte(const std::string& path, uint64_t offset);

}  // namespace corv::app::testing
