#pragma once
// UIF files made directly with WriteUifImage for the reader and worker tests,
// and small edits of written files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tray/imagelib/uif/uif_write_options.h"

namespace corv::uiftest {

// Bytes that compress poorly, `size` long.
std::vector<uint8_t> noise(std::size_t size, uint32_t seed = 1);

// Writes `content` to `source_path`, then compresses it as a plain source
// object to `uif_path`. Returns the writer's result code.
int32_t write_uif_from_bytes(const std::string& source_path, const std::string& uif_path,
                             const std::vector<uint8_t>& content,
                             const std::optional<std::string>& password = std::nullopt);

// Compresses `content` through the source callback, with an optional track
// table (making the file type 9) and descriptor. Returns the result code.
struct CallbackContent {
  std::vector<uint8_t> stream;
  std::optional<std::vector<uint8_t>> track_table;
  std::optional<std::pair<uint32_t, std::vector<uint8_t>>> descriptor;  // kind, bytes
  bool short_read = false;  // answer operation 2 with one byte less than asked
};
int32_t write_uif_from_callback(const std::string& uif_path, const CallbackContent& content);

// A minimal track table: A0, A1, A2 and one Mode 1 track of `sectors` 2048-
// byte sectors at offset 0 of the stream, data path "stream.bin".
std::vector<uint8_t> one_track_table(uint32_t sectors);

// Rewrites the trailer's 16-bit version (the digest does not cover it).
void set_version(const std::string& uif_path, uint16_t version);
// Flips the bits of the byte at `offset`.
void flip_byte(const std::string& path, uint64_t offset);

}  // namespace corv::uiftest
