/*
 * Builds small DAA images for tests. MakeDaaImage gives a deterministic input. BuildDaa cuts it
 * into chunks and stores each one raw, LZMA-coded or raw-deflated. It writes the chunk-length
 * table in the chosen format's layout, with the 76-byte header and any split-set descriptors
 * before it. Last, it cuts the stream into volumes and records their sizes in the first one.
 * WriteDaaVolumes saves those volumes under the names of their naming style.
 */
#include "tests/support/daa_fixture.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "shared/codec/lzma86.h"
#include "shared/codec/x86_branch_converter.h"
#include "shared/records/endian.h"

namespace corv::testing {
namespace {

constexpr uint32_t kHeaderFixed = 76;
constexpr uint32_t kTypeWidth = 1;

std::vector<uint8_t> RawDeflate(const uint8_t* p, std::size_t n) {
  z_stream s{};
  // Negative window bits give raw deflate, with no zlib header or trailer, at level 9.
  if (deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  // deflateBound sizes the output so that one Z_FINISH call has room to end the stream; any other
  // result throws.
  std::vector<uint8_t> out(deflateBound(&s, uLong(n)));
  s.next_in = const_cast<Bytef*>(p);
  s.avail_in = uInt(n);
  s.next_out = out.data();
  s.avail_out = uInt(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// LZMA chunk bytes (the stream without the 14-byte header) and the properties.
std::vector<uint8_t> Lzma(const uint8_t* p, std::size_t n, uint8_t* properties) {
  std::vector<uint8_t> converted(p, p + n);
  X86ConverterState state;
  // Chunk bytes go through the x86 branch converter before LZMA encoding.
  x86_convert(converted.data(), converted.size(), 0, &state, true);
  std::vector<uint8_t> out(lzma86_encode_bound(n));
  std::size_t len = out.size();
  Lzma86EncodeParams params;
  params.dictionary_size = 1u << 16;
  if (lzma86_encode(out.data(), &len, converted.data(), converted.size(), params) != CodecStatus::kOk) {
    throw std::runtime_error("lzma");
  }
  // Five property bytes are copied from offset 1 of the encoder output into the caller's array.
  // Every LZMA chunk overwrites that array, and the header then carries it.
  std::memcpy(properties, out.data() + 1, 5);
  return std::vector<uint8_t>(out.begin() + 14, out.begin() + std::ptrdiff_t(len));
}

uint32_t LengthWidth(uint32_t chunk_size, uint32_t type_width) {
  uint32_t n = 0;
  while ((chunk_size >> n) > type_width) ++n;
  return n - (type_width & ~7u);
}

// Packs values least significant bit first into a growing byte vector. bit_ is the next free bit
// across all Put calls, so a field may straddle bytes.
class BitWriter {
 public:
  void Put(uint32_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i, ++bit_) {
      if (bit_ / 8 >= bytes_.size()) bytes_.push_back(0);
      bytes_[bit_ / 8] |= uint8_t(((value >> i) & 1u) << (bit_ % 8));
    }
  }
  std::vector<uint8_t> bytes_;

 private:
  uint64_t bit_ = 0;
};

}  // namespace

std::vector<uint8_t> MakeDaaImage(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> image(size);
  uint32_t x = seed * 747796405u + 7;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t block = i / 4096;
    // Every fifth 4096-byte block is zeros.
    if (block % 5 == 4) {
      image[i] = 0;
    } else if (i % 64 == 0 && i + 5 <= size) {
      image[i] = (block & 1) ? 0xE8 : 0xE9;  // a call or jump to a near target
    } else {
      x = x * 1103515245u + 12345u;
      // Every third byte takes the top byte of a linear congruential sequence; the rest cycle
      // through the 23 characters of a text, shifted by the seed.
      image[i] = (i % 3 == 0) ? uint8_t(x >> 24) : uint8_t("DAA chunk fixture text "[(i + seed) % 23]);
    }
  }
  return image;
}

std::vector<std::vector<uint8_t>> BuildDaa(const std::vector<uint8_t>& image, const DaaFixtureOptions& o) {
  const uint32_t c = o.chunk_size;
  // The chunk count is rounded up: 40000 bytes in 16384-byte chunks makes 3, and the last is
  // zero-padded to a full chunk.
  const std::size_t count = (image.size() + c - 1) / c;
  uint8_t properties[5] = {0x5D, 0, 0, 1, 0};
  std::vector<std::vector<uint8_t>> stored(count);
  std::vector<int32_t> types(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<uint8_t> chunk(c, 0);
    const std::size_t n = std::min<std::size_t>(c, image.size() - i * c);
    std::memcpy(chunk.data(), image.data() + i * c, n);
    // Format 0x100 forces type 1; otherwise the types repeat, e.g. {0, -1} gives 0, -1, 0, ...
    const int32_t type = o.format == 0x100 ? 1 : o.types[i % o.types.size()];
    types[i] = type;
    if (type == -1) stored[i] = chunk;
    else if (type == 0) stored[i] = Lzma(chunk.data(), chunk.size(), properties);
    else stored[i] = RawDeflate(chunk.data(), chunk.size());
    // A compressed chunk must stay below the chunk size minus 5 bytes, or the build throws.
    if (type != -1 && stored[i].size() + 5 >= c) throw std::runtime_error("fixture chunk does not compress");
  }

  // Descriptors of a split set.
  std::vector<uint8_t> descriptors;
  if (o.volumes > 1) {
    // The naming descriptor holds type 1, its length 52 and the naming style at 48. The list
    // descriptor after it holds type 2, its length 16 + 5 per volume, the volume count, and then 5
    // bytes per volume.
    std::vector<uint8_t> naming(52, 0);
    store_le32(naming.data(), 1);
    store_le32(naming.data() + 4, uint32_t(naming.size()));
    store_le32(naming.data() + 48, o.naming_style);
    descriptors.insert(descriptors.end(), naming.begin(), naming.end());
    std::vector<uint8_t> list(16 + 5 * o.volumes, 0);
    store_le32(list.data(), 2);
    store_le32(list.data() + 4, uint32_t(list.size()));
    store_le32(list.data() + 8, o.volumes);
    descriptors.insert(descriptors.end(), list.begin(), list.end());  // sizes filled in below
  }
  const uint32_t table_offset = kHeaderFixed + uint32_t(descriptors.size());

  std::vector<uint8_t> table;
  if (o.format == 0x110) {
    const uint32_t l = LengthWidth(c, kTypeWidth);
    BitWriter bits;
    for (std::size_t i = 0; i < count; ++i) {
      // In format 0x110, each chunk takes its stored size minus 5 in l bits, then a 1-bit type in
      // which stored chunks (-1) are written as 0.
      bits.Put(uint32_t(stored[i].size() - 5), l);
      bits.Put(types[i] == -1 ? 0 : uint32_t(types[i]), kTypeWidth);
    }
    table = bits.bytes_;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const uint32_t len = uint32_t(stored[i].size());
      // In format 0x100, each chunk takes three bytes: a 1 when the size reaches 65536, then the
      // low 16 bits little-endian. For example, 70000 gives 1, 0x70, 0x11.
      const uint32_t low = len >= 65536 ? len - 65536 : len;
      table.push_back(len >= 65536 ? 1 : 0);
      table.push_back(uint8_t(low));
      table.push_back(uint8_t(low >> 8));
    }
  }
  const uint32_t data_offset = table_offset + uint32_t(table.size());

  std::vector<uint8_t> stream(kHeaderFixed, 0);
  std::memcpy(stream.data(), "DAA", 3);
  store_le32(stream.data() + 16, table_offset);
  store_le32(stream.data() + 20, o.format);
  store_le32(stream.data() + 24, data_offset);
  // Format 0x110 records the chunk size in units of 16384 (32768 gives 2); format 0x100 records it
  // in bytes.
  store_le32(stream.data() + 36, o.format == 0x110 ? c / 16384 : c);
  store_le64(stream.data() + 40, image.size());
  stream[61] = kTypeWidth;
  std::memcpy(stream.data() + 63, properties, 5);
  stream.insert(stream.end(), descriptors.begin(), descriptors.end());
  stream.insert(stream.end(), table.begin(), table.end());
  for (const std::vector<uint8_t>& s : stored) stream.insert(stream.end(), s.begin(), s.end());

  // Split the stream: the first volume takes a share with the header, the
  // others a 100-byte "DAA VOL" header and their share.
  std::vector<std::vector<uint8_t>> volumes;
  // Shares are rounded up: a 1001-byte stream over 2 volumes gives 501 and 500 bytes, and a later
  // volume can be left with no share at all.
  const std::size_t share = (stream.size() + o.volumes - 1) / o.volumes;
  for (uint32_t v = 0; v < o.volumes; ++v) {
    const std::size_t from = std::min(stream.size(), v * share);
    const std::size_t to = std::min(stream.size(), from + share);
    std::vector<uint8_t> file;
    if (v > 0) {
      file.assign(100, 0);
      std::memcpy(file.data(), "DAA VOL", 7);
    }
    file.insert(file.end(), stream.begin() + std::ptrdiff_t(from), stream.begin() + std::ptrdiff_t(to));
    volumes.push_back(std::move(file));
  }
  if (o.volumes > 1) {
    // The volume list follows the 52-byte naming descriptor right after the header, at byte 128.
    // Each later volume's recorded size includes its 100-byte header.
    const std::size_t list_at = kHeaderFixed + 52;
    for (uint32_t v = 0; v < o.volumes; ++v) {
      store_le32(volumes[0].data() + list_at + 16 + 5 * v, uint32_t(volumes[v].size()));
    }
    if (volumes[0].size() < table_offset) throw std::runtime_error("first volume shorter than its header");
  }
  return volumes;
}

std::vector<std::string> WriteDaaVolumes(const std::string& first_path, uint32_t naming_style,
                                         const std::vector<std::vector<uint8_t>>& volumes) {
  std::vector<std::string> paths;
  std::string base = first_path.substr(0, first_path.rfind('.'));
  const std::string part = naming_style == 0 ? ".part01" : ".part001";
  // A trailing ".part01" (or ".part001") is cut from the base, so "x.part01.daa" names the second
  // volume "x.part02.daa"; the first volume keeps first_path.
  if (base.size() >= part.size() && base.compare(base.size() - part.size(), part.size(), part) == 0) {
    base.resize(base.size() - part.size());
  }
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    std::string path = first_path;
    if (i > 0) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, naming_style == 0 ? ".part%02zu.daa" : ".part%03zu.daa", i + 1);
      path = base + suffix;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(volumes[i].data()), std::streamsize(volumes[i].size()));
    // The first failed write ends the call with an empty result; files already written stay on
    // disk.
    if (!out) return {};
    paths.push_back(path);
  }
  return paths;
}

}  // namespace corv::testing
