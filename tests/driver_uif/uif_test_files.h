#pragma once
// UIF files for the driver's UIF sources: written by the format-level writer
// of the tray program, built by hand with chosen block records, and damaged
// at chosen fields. Byte offsets of the damage come from the file itself
// (its trailer and its tag chain), never from constants that could drift.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/uif/block_record.h"

namespace ondrel::uif_test {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kUnit = 2048;
inline constexpr uint32_t kChunk = 128 * kUnit;  // the writer's default block

// Image-like content: runs of text, of zeros and of noise, from `seed`.
Bytes pattern_bytes(size_t n, uint64_t seed);
// Content without a single all-zero unit (so every chunk is one stored block).
Bytes dense_bytes(size_t n, uint64_t seed);

struct UifFileOptions {
  uint8_t method = 0;
  uint32_t key_index = 0;
  uint32_t key_selector = 5;
  std::string password;  // empty: not protected
  Bytes track_table;     // non-empty: image type 9
  int32_t units_per_block = 128;
};
std::string describe(const UifFileOptions& options);

// Writes `stream` as a UIF file at `path`; false when the writer fails.
bool write_uif(const std::string& path, const Bytes& stream, const UifFileOptions& options);

// A disc for image type 9: track 1 Mode 1 data stored as 2048-byte user data
// from stream offset 0, then track 2 audio stored as 2352-byte sectors, and
// the lead-out. `table` is the TRACK_TABLE (its first word its length) whose
// data path names `data_path`.
struct TableDisc {
  Bytes stream;
  Bytes table;
  uint32_t data_sectors = 0;
  uint32_t audio_sectors = 0;
};
TableDisc make_table_disc(uint32_t data_sectors, uint32_t audio_sectors, uint64_t seed, bool zero_data = false,
                          const std::string& data_path = "disc.bin");

// A file built by hand: `data_area` from offset 0, a raw (uncompressed,
// unencrypted) "blhr" holding `records` in the given order, and a version 1
// type 8 trailer with these unit fields. The digest is left zero (the driver
// does not check it).
Bytes build_uif(const Bytes& data_area, const std::vector<corv::UifBlockRecord>& records, uint32_t unit_count,
                uint32_t unit_size = kUnit, uint32_t last_unit_bytes = 0);

// Little-endian stores into a file image.
void put_le16(Bytes& file, size_t at, uint16_t v);
void put_le32(Bytes& file, size_t at, uint32_t v);
void put_le64(Bytes& file, size_t at, uint64_t v);
// Offset of the trailer (the last 64 bytes).
size_t trailer_offset(const Bytes& file);
// Offset of the head of the first tag named `name` on the file's chain; the
// test fails when there is none.
size_t tag_offset(const Bytes& file, const char name[4]);

}  // namespace ondrel::uif_test
