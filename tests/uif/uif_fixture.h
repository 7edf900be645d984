#pragma once
// Builds UIF files byte by byte for the reader tests, from the documented
// layout (literal offsets, not the library's layout constants), so that the
// reader is checked against the format rather than against its own writer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corv::uif_test {

using Bytes = std::vector<uint8_t>;

struct FixtureRecord {
  uint64_t offset = 0;
  uint32_t stored_size = 0;
  uint32_t first_unit = 0;
  uint32_t unit_count = 0;
  uint32_t flags = 0;
};

Bytes record_bytes(const std::vector<FixtureRecord>& records);
Bytes zlib_bytes(const Bytes& raw);
Bytes lzma86_bytes(const Bytes& raw);
Bytes le32(uint32_t v);
Bytes concat(std::initializer_list<Bytes> parts);

class UifFixture {
 public:
  // Trailer fields (offsets 8 to 35 and 56 to 58).
  uint16_t version = 1;
  uint16_t image_type = 8;
  uint32_t flags = 0;
  uint32_t unit_count = 0;
  uint32_t unit_size = 2048;
  uint32_t last_unit_bytes = 0;
  uint8_t key_index = 0;
  uint8_t method = 0;
  uint8_t key_selector = 0;
  char signature[5] = "bbis";
  // Applied to stored block bytes and to tag payloads passed with `encrypt`.
  std::function<void(uint8_t*, size_t)> encrypt_data;

  // Appends bytes to the data area (encrypted with encrypt_data when set)
  // and returns the offset at which they lie.
  uint64_t add_stored(Bytes bytes, bool encrypt = true);
  // Appends a tag with `content` and a length field of content.size() (or
  // `length` when given, to make lying tags).
  void add_tag(const std::string& name, const Bytes& content);
  void add_tag_with_length(const std::string& name, uint32_t length, const Bytes& content);

  // The 64 trailer bytes before the digest and tag area length are known.
  Bytes trailer_before_digest() const;
  // Data area, tags, trailer with tag area length and MD5 digest filled in.
  Bytes build() const;

  Bytes data;
  Bytes tags;
};

// A small stream image: 5 units of 512 bytes plus 100 bytes (S = 2660):
// units 0-1 in one compressed block, unit 2 a zero run, units 3-4 raw, unit 5
// (the last, 100 bytes) raw and stored short. `stream` gets the expected bytes.
struct StreamFixture {
  UifFixture file;
  Bytes stream;
  std::vector<FixtureRecord> records;
};
StreamFixture make_stream_fixture(uint8_t method = 0);
// Appends the "blhr" tag of `records` (compressed with the file's method when
// `compressed`), its payload passed through `encrypt_table` when set.
void add_block_table(UifFixture& file, const std::vector<FixtureRecord>& records, bool compressed,
                     const std::function<void(uint8_t*, size_t)>& encrypt_table = nullptr);

}  // namespace corv::uif_test
