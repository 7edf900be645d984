/*
 * Builds UIF files by hand for the reader tests. A data area comes first, at file offset 0, and is
 * followed by the tag area and then a 64-byte little-endian trailer whose MD5 covers data and
 * tags. Data and tags go into separate buffers, so add_stored and add_tag may be called in any
 * order before build; offsets returned by add_stored stay valid because data always starts the
 * file. make_stream_fixture stores a six-unit stream over compressed, zero-run and raw blocks, and
 * add_block_table appends the matching "blhr" tag.
 */
#include "tests/uif/uif_fixture.h"

#include <cstring>

#include "shared/codec/lzma86.h"
#include "shared/codec/md5.h"
#include "shared/codec/zlib_codec.h"
#include "shared/records/endian.h"

namespace corv::uif_test {

// Each record is 24 bytes: a le64 offset at 0, then le32 stored size, first unit, unit count and
// flags at 8, 12, 16 and 20.
Bytes record_bytes(const std::vector<FixtureRecord>& records) {
  Bytes out(records.size() * 24);
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* r = out.data() + 24 * i;
    store_le64(r + 0, records[i].offset);
    store_le32(r + 8, records[i].stored_size);
    store_le32(r + 12, records[i].first_unit);
    store_le32(r + 16, records[i].unit_count);
    store_le32(r + 20, records[i].flags);
  }
  return out;
}

Bytes zlib_bytes(const Bytes& raw) {
  Bytes out(zlib_compress_bound(raw.size()));
  size_t len = out.size();
  // On a codec failure the result is empty rather than partial.
  if (zlib_compress(out.data(), &len, raw.data(), raw.size(), -1) != CodecStatus::kOk) return {};
  out.resize(len);
  return out;
}

Bytes lzma86_bytes(const Bytes& raw) {
  Bytes out(lzma86_encode_bound(raw.size()));
  size_t len = out.size();
  if (lzma86_encode(out.data(), &len, raw.data(), raw.size()) != CodecStatus::kOk) return {};
  out.resize(len);
  return out;
}

Bytes le32(uint32_t v) {
  Bytes out(4);
  store_le32(out.data(), v);
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

uint64_t UifFixture::add_stored(Bytes bytes, bool encrypt) {
  // Bytes are encrypted only when the caller asks and encrypt_data is set. This happens before
  // appending, so the returned offset points at the bytes as stored.
  if (encrypt && encrypt_data) encrypt_data(bytes.data(), bytes.size());
  const uint64_t at = data.size();
  data.insert(data.end(), bytes.begin(), bytes.end());
  return at;
}

void UifFixture::add_tag(const std::string& name, const Bytes& content) {
  add_tag_with_length(name, static_cast<uint32_t>(content.size()), content);
}

void UifFixture::add_tag_with_length(const std::string& name, uint32_t length, const Bytes& content) {
  Bytes head(8);
  // Exactly four name bytes are copied, followed by the le32 length. The content is appended apart
  // from the length, so add_tag_with_length can declare a length the content does not have.
  std::memcpy(head.data(), name.data(), 4);
  store_le32(head.data() + 4, length);
  tags.insert(tags.end(), head.begin(), head.end());
  tags.insert(tags.end(), content.begin(), content.end());
}

// The tag area offset at 28 is data.size() because tags follow the data directly. The tag area
// length at 36 and the digest at 40 to 55 stay zero here for build to fill.
Bytes UifFixture::trailer_before_digest() const {
  Bytes t(64, 0);
  std::memcpy(t.data(), signature, 4);
  store_le32(t.data() + 4, 64);
  store_le16(t.data() + 8, version);
  store_le16(t.data() + 10, image_type);
  store_le32(t.data() + 12, flags);
  store_le32(t.data() + 16, unit_count);
  store_le32(t.data() + 20, unit_size);
  store_le32(t.data() + 24, last_unit_bytes);
  store_le64(t.data() + 28, data.size());
  t[56] = key_index;
  t[57] = method;
  t[58] = key_selector;
  return t;
}

Bytes UifFixture::build() const {
  Bytes file = concat({data, tags});
  Bytes trailer = trailer_before_digest();
  // The tag area length counts the trailer too: 20 bytes of tags give 84.
  store_le32(trailer.data() + 36, static_cast<uint32_t>(tags.size() + 64));
  // The digest is taken over data and tags before the trailer is appended, so the trailer is not
  // part of it.
  const Md5Digest digest = md5_of(file.data(), file.size());
  std::memcpy(trailer.data() + 40, digest.data(), 16);
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

void add_block_table(UifFixture& file, const std::vector<FixtureRecord>& records, bool compressed,
                     const std::function<void(uint8_t*, size_t)>& encrypt_table) {
  Bytes payload = record_bytes(records);
  // The table is compressed with the file's method: 0 uses zlib and any other value uses lzma86.
  if (compressed) payload = file.method == 0 ? zlib_bytes(payload) : lzma86_bytes(payload);
  if (encrypt_table) encrypt_table(payload.data(), payload.size());
  // The second field is the record count, not the byte size of the payload.
  file.add_tag("blhr", concat({le32(compressed ? 1 : 0), le32(static_cast<uint32_t>(records.size())), payload}));
}

StreamFixture make_stream_fixture(uint8_t method) {
  StreamFixture f;
  UifFixture& file = f.file;
  file.method = method;
  // The version follows the method: 0 gives 1, 1 gives 3, and anything else gives 4.
  file.version = method == 0 ? 1 : method == 1 ? 3 : 4;
  file.unit_size = 512;
  file.unit_count = 6;
  file.last_unit_bytes = 100;
  f.stream.resize(5 * 512 + 100);
  // Values run from 1 to 251, so only the zeroed unit 2 holds zeros, and adding i / 512 makes each
  // unit differ from the others.
  for (size_t i = 0; i < f.stream.size(); ++i) f.stream[i] = static_cast<uint8_t>((i * 7 + i / 512) % 251 + 1);
  std::fill(f.stream.begin() + 1024, f.stream.begin() + 1536, 0);  // unit 2

  const Bytes units01(f.stream.begin(), f.stream.begin() + 1024);
  const Bytes packed = method == 0 ? zlib_bytes(units01) : lzma86_bytes(units01);
  const uint64_t at01 = file.add_stored(packed);
  // Units 3 and 4 are stored uncompressed in one 1024-byte block.
  const uint64_t at34 = file.add_stored(Bytes(f.stream.begin() + 1536, f.stream.begin() + 2560));
  const uint64_t at5 = file.add_stored(Bytes(f.stream.begin() + 2560, f.stream.end()));  // 100 of 512 bytes
  // Flags 5 is a compressed block, 3 a zero run with nothing stored, and 1 raw; unit 5 is stored
  // with only its 100 stream bytes.
  f.records = {
      {at01, static_cast<uint32_t>(packed.size()), 0, 2, 5},
      {0, 0, 2, 1, 3},
      {at34, 1024, 3, 2, 1},
      {at5, 100, 5, 1, 1},
  };
  return f;
}

}  // namespace corv::uif_test
