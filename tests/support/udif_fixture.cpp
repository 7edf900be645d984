/*
 * Builds UDIF images in memory from a whole-disk byte buffer and a list of block specs, each
 * covering the next run of 512-byte sectors. Every block's bytes are encoded by its kind and
 * appended to the data fork. A "mish" block table records each block's sectors, file offset and
 * length, framed by "+beg" and "+end" entries. The table is then stored in either a classic
 * resource fork or a base64 XML plist, and a 512-byte "koly" trailer that locates the forks always
 * ends the file. MakeUdifDisk supplies disks with both compressible and incompressible sectors.
 */
#include "tests/support/udif_fixture.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "shared/records/endian.h"

namespace corv::testing {
namespace {

constexpr uint32_t kSector = 512;

void Put(std::vector<uint8_t>& v, const uint8_t* p, std::size_t n) { v.insert(v.end(), p, p + n); }

// compressBound gives zlib's worst-case size; the buffer is cut to the real length, and a failure
// throws instead of returning bytes.
std::vector<uint8_t> Zlib(const uint8_t* p, std::size_t n) {
  uLongf len = compressBound(uLong(n));
  std::vector<uint8_t> out(len);
  if (compress2(out.data(), &len, p, uLong(n), 9) != Z_OK) throw std::runtime_error("zlib");
  out.resize(len);
  return out;
}

std::vector<uint8_t> Bzip2(const uint8_t* p, std::size_t n) {
  // n + 1% + 600 is bzip2's worst-case output size; the call uses block size 9, no verbosity and
  // the default work factor.
  unsigned len = unsigned(n + n / 100 + 600);
  std::vector<uint8_t> out(len);
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &len,
                               const_cast<char*>(reinterpret_cast<const char*>(p)), unsigned(n), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("bzip2");
  }
  out.resize(len);
  return out;
}

uint32_t TypeOf(UdifBlockKind kind) {
  switch (kind) {
    case UdifBlockKind::kRaw: return 0x00000001;
    case UdifBlockKind::kZeroFill: return 0x00000000;
    case UdifBlockKind::kZlib: return 0x80000005;
    case UdifBlockKind::kBzip2: return 0x80000006;
    case UdifBlockKind::kLzfse: return 0x80000007;
    case UdifBlockKind::kAdc: return 0x80000004;
  }
  return 0;
}

// One 40-byte table entry: big-endian type, a 4-byte comment (zero when null), then first sector,
// sector count, file offset and length as 64-bit values.
void PutBlock(std::vector<uint8_t>& t, uint32_t type, const char* comment, uint64_t first, uint64_t count,
              uint64_t offset, uint64_t length) {
  uint8_t b[40] = {};
  store_be32(b, type);
  if (comment != nullptr) std::memcpy(b + 4, comment, 4);
  store_be64(b + 8, first);
  store_be64(b + 16, count);
  store_be64(b + 24, offset);
  store_be64(b + 32, length);
  Put(t, b, sizeof b);
}

// Standard alphabet with '=' padding. After every 18 groups (72 characters) a newline and four
// tabs keep the plist indented. Example: {0x00, 0x01} gives "AAE=".
std::string Base64(const std::vector<uint8_t>& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0) |
                       (i + 2 < in.size() ? in[i + 2] : 0);
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += i + 1 < in.size() ? k[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? k[v & 63] : '=';
    if ((i / 3) % 18 == 17) out += "\n\t\t\t\t";
  }
  return out;
}

}  // namespace

// Deterministic for a given seed. Sectors 3, 10, 17, ... (index % 7 == 3) get linear-congruential
// bytes that do not compress. The rest cycle the 28-character text shifted by sector % 5; their
// bytes are never zero, so a zero-fill block over them throws in BuildUdif.
std::vector<uint8_t> MakeUdifDisk(uint32_t sectors, uint32_t seed) {
  std::vector<uint8_t> disk(std::size_t(sectors) * kSector);
  uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < disk.size(); ++i) {
    const std::size_t sector = i / kSector;
    if (sector % 7 == 3) {  // incompressible stretch
      x = x * 1103515245u + 12345u;
      disk[i] = uint8_t(x >> 16);
    } else {
      disk[i] = uint8_t("corvadel disk image fixture "[(i + seed) % 28] + (sector % 5));
    }
  }
  return disk;
}

UdifFixture BuildUdif(const std::vector<uint8_t>& disk, const std::vector<UdifBlockSpec>& blocks, UdifTableHome home) {
  UdifFixture f;
  f.disk = disk;
  std::vector<uint8_t>& file = f.file;
  // The block table, built while the data fork is written.
  std::vector<uint8_t> table(204, 0);
  std::memcpy(table.data(), "mish", 4);
  store_be32(table.data() + 4, 1);  // version
  uint64_t total = 0;
  for (const UdifBlockSpec& b : blocks) total += b.sectors;
  // Throws unless the specs cover exactly every sector of the disk.
  if (total * kSector != disk.size()) throw std::runtime_error("blocks do not cover the disk");
  store_be64(table.data() + 8, 0);
  store_be64(table.data() + 16, total);
  store_be64(table.data() + 24, 0);  // data offset: block offsets are file offsets
  // The entry count includes the "+beg" and "+end" entries, so 3 specs give 5 entries and a
  // 404-byte table.
  store_be32(table.data() + 200, uint32_t(blocks.size() + 2));
  PutBlock(table, 0x7FFFFFFE, "+beg", 0, 0, 0, 0);
  uint64_t sector = 0;
  for (const UdifBlockSpec& b : blocks) {
    const uint8_t* p = disk.data() + sector * kSector;
    const std::size_t n = std::size_t(b.sectors) * kSector;
    std::vector<uint8_t> data;
    switch (b.kind) {
      // Zero-fill blocks store no bytes at all. LZFSE and ADC blocks store fixed short byte
      // strings that do not encode the sectors.
      case UdifBlockKind::kRaw: data.assign(p, p + n); break;
      case UdifBlockKind::kZeroFill:
        for (std::size_t i = 0; i < n; ++i) {
          if (p[i] != 0) throw std::runtime_error("zero-fill block over nonzero bytes");
        }
        break;
      case UdifBlockKind::kZlib: data = Zlib(p, n); break;
      case UdifBlockKind::kBzip2: data = Bzip2(p, n); break;
      case UdifBlockKind::kLzfse: data.assign({'b', 'v', 'x', '2', 1, 2, 3, 4}); break;
      case UdifBlockKind::kAdc: data.assign({0x80, 1, 2, 3}); break;
    }
    // The offset is the file size before this block is appended, which equals the data fork offset
    // because the fork starts at 0.
    PutBlock(table, TypeOf(b.kind), nullptr, sector, b.sectors, file.size(), data.size());
    Put(file, data.data(), data.size());
    sector += b.sectors;
  }
  // The "+end" entry takes the first sector past the last block and the offset just after the data
  // fork.
  PutBlock(table, 0xFFFFFFFF, "+end", sector, 0, file.size(), 0);
  const uint64_t data_fork_length = file.size();

  uint64_t resource_offset = 0, resource_length = 0, xml_offset = 0, xml_length = 0;
  if (home == UdifTableHome::kResourceFork) {
    // Classic resource fork: a 16-byte header whose first word is the offset
    // of the resource data, then the data as length-prefixed entries.
    resource_offset = file.size();
    // Resource data starts at 256, as one entry: the table's 4-byte length, then the table. With a
    // 404-byte table the fork is 664 bytes, word 1 (map offset) is 664 and word 2 (data length) is
    // 408.
    std::vector<uint8_t> fork(256, 0);
    store_be32(fork.data(), 256);
    uint8_t length[4];
    store_be32(length, uint32_t(table.size()));
    Put(fork, length, 4);
    Put(fork, table.data(), table.size());
    store_be32(fork.data() + 4, uint32_t(fork.size()));          // map offset
    store_be32(fork.data() + 8, uint32_t(fork.size() - 256));    // data length
    Put(file, fork.data(), fork.size());
    resource_length = fork.size();
  } else {
    // A plist with one "blkx" entry whose Data holds the base64 table; only its offset and length
    // go into the trailer.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n\t<key>resource-fork</key>\n\t<dict>\n\t\t<key>blkx</key>\n\t\t<array>\n"
        "\t\t\t<dict>\n\t\t\t\t<key>Attributes</key>\n\t\t\t\t<string>0x0050</string>\n"
        "\t\t\t\t<key>CFName</key>\n\t\t\t\t<string>whole disk (Apple_HFS : 0)</string>\n"
        "\t\t\t\t<key>Data</key>\n\t\t\t\t<data>\n\t\t\t\t" +
        Base64(table) +
        "\n\t\t\t\t</data>\n\t\t\t\t<key>ID</key>\n\t\t\t\t<string>0</string>\n"
        "\t\t\t\t<key>Name</key>\n\t\t\t\t<string>whole disk (Apple_HFS : 0)</string>\n"
        "\t\t\t</dict>\n\t\t</array>\n\t</dict>\n</dict>\n</plist>\n";
    xml_offset = file.size();
    xml_length = xml.size();
    file.insert(file.end(), xml.begin(), xml.end());
  }

  // The trailer is always appended last, after whichever fork was written; the offsets and length
  // of the fork not written stay zero.
  uint8_t koly[512] = {};
  std::memcpy(koly, "koly", 4);
  store_be32(koly + 4, 4);    // version
  store_be32(koly + 8, 512);  // header size
  store_be32(koly + 12, 1);   // flags
  store_be64(koly + 24, 0);   // data fork offset
  store_be64(koly + 32, data_fork_length);
  store_be64(koly + 40, resource_offset);
  store_be64(koly + 48, resource_length);
  store_be32(koly + 56, 1);   // segment number
  store_be32(koly + 60, 1);   // segment count
  store_be64(koly + 216, xml_offset);
  store_be64(koly + 224, xml_length);
  // The sector count equals the sum of the blocks' sectors, checked against the disk size above.
  store_be64(koly + 492, total);  // sector count
  Put(file, koly, sizeof koly);
  return f;
}

}  // namespace corv::testing
