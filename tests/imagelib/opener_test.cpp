// The classifying opener: order of tests, content probes, Apple volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/records/endian.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/opener/apple_volume.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/opener/format_probes.h"

namespace corv {
namespace {

using testing::TempDir;
using testing::write_file;

// Only the signature's characters are copied, with no NUL. The rest of the 4096 bytes stays zero,
// so "DAA" is followed by a zero byte and "DAAX" is not.
std::vector<uint8_t> WithDaaHead(const char* signature) {
  std::vector<uint8_t> b(4096, 0);
  std::memcpy(b.data(), signature, std::strlen(signature));
  return b;
}

// A file ending in a 512-byte "koly" trailer with the given fork fields.
std::vector<uint8_t> WithKoly(std::size_t body, uint64_t data_fork_length, uint64_t resource_fork_offset,
                              const char* magic = "koly") {
  // The trailer fills the last 512 bytes: the magic at offset 0, then the data fork length and the
  // resource fork offset as big-endian 64-bit values at offsets 32 and 40. The table accepts a
  // data fork length equal to the 4096-byte body. It refuses 4097, and it refuses a resource fork
  // at 4096 after a 10-byte data fork.
  std::vector<uint8_t> b(body + 512, 0);
  uint8_t* t = b.data() + body;
  std::memcpy(t, magic, 4);
  store_be64(t + 32, data_fork_length);
  store_be64(t + 40, resource_fork_offset);
  return b;
}

// A file ending in a 64-byte UIF trailer of `type`.
std::vector<uint8_t> WithUifTrailer(uint16_t type, uint32_t unit_size = 2048, uint32_t last_unit = 0,
                                    uint64_t tag_area_offset = 100) {
  // The trailer starts at byte 300: "bbis", the length 64, then the type at offset 10, the unit
  // size at 20, the last unit at 24 and the tag area offset at 28. The table accepts types 8 and
  // 9. It refuses type 7, a unit size of 100 with last unit 200, and a tag area offset of 301,
  // which lies past the trailer's start.
  std::vector<uint8_t> b(300 + 64, 0);
  uint8_t* t = b.data() + 300;
  std::memcpy(t, "bbis", 4);
  store_le32(t + 4, 64);
  store_le16(t + 8, 4);
  store_le16(t + 10, type);
  store_le32(t + 20, unit_size);
  store_le32(t + 24, last_unit);
  store_le64(t + 28, tag_area_offset);
  return b;
}

std::vector<uint8_t> WithSignatureAt(std::size_t size, std::size_t at, const char* sig) {
  std::vector<uint8_t> b(size, 0);
  // Exactly two bytes are copied, which is the length of each volume signature used here.
  std::memcpy(b.data() + at, sig, 2);
  return b;
}

// An Apple partition map ("PM", one entry per block from block 1): entry 0 of
// another type, entry 1 "Apple_HFS" starting at block 64, whose volume
// carries `volume_signature` at byte 1024.
std::vector<uint8_t> ApplePartitionMap(const char* volume_signature, uint32_t hfs_start = 64) {
  // The buffer reaches 8 blocks past the HFS start, so the signature at hfs_start * 512 + 1024
  // always fits. With hfs_start 0, the signature lands at byte 1024, which is the start of entry
  // 1, so "PM" leaves the map as it was.
  std::vector<uint8_t> b((hfs_start + 8) * 512, 0);
  for (int i = 0; i < 2; ++i) {
    uint8_t* e = b.data() + (1 + i) * 512;
    std::memcpy(e, "PM", 2);
    // Offset 4 holds the entry count (2), offset 8 holds the start block, and offset 48 holds the
    // type name.
    store_be32(e + 4, 2);
    store_be32(e + 8, i == 0 ? 1 : hfs_start);
    std::memcpy(e + 48, i == 0 ? "Apple_partition_map" : "Apple_HFS", i == 0 ? 19 : 9);
  }
  std::memcpy(b.data() + hfs_start * 512 + 1024, volume_signature, 2);
  return b;
}

// An old "TS" map with a TFS1 entry at block 16 and an HFS volume there.
std::vector<uint8_t> OldPartitionMap() {
  std::vector<uint8_t> b(40 * 512, 0);
  // The map sits at block 1, with 12-byte entries starting at offset 2.
  uint8_t* m = b.data() + 512;
  std::memcpy(m, "TS", 2);
  store_be32(m + 2 + 12 * 3, 16);      // fourth entry: start
  store_be32(m + 2 + 12 * 3 + 4, 10);  // count
  std::memcpy(m + 2 + 12 * 3 + 8, "TFS1", 4);
  // An HFS signature at byte 1024 of block 16, where the TFS1 entry starts.
  std::memcpy(b.data() + 16 * 512 + 1024, "BD", 2);
  return b;
}

// One table covers the extension rules and the content probes together. Extensions match without
// regard to case, and missing files are classed by extension alone. HFS signatures make a file
// Plain under any extension. The DAA probe runs for .iso and .bin files, while koly only counts
// for .dmg. A force_cif of 1 turns a.iso and forced.dmg into CIF but leaves cd.UIF as a UIF image.
TEST(OpenerTest, ClassificationTable) {
  TempDir dir;
  struct Case {
    std::string name;
    std::vector<uint8_t> content;  // empty: the file is not created
    bool create;
    uint8_t force_cif;
    ImageKind kind;
  };
  const std::vector<uint8_t> plain(40000, 0x11);
  const std::vector<Case> cases = {
      {"a.ISO", plain, true, 0, ImageKind::kISO},
      {"a.iso", plain, true, 1, ImageKind::kCIF},
      {"noextension", plain, true, 0, ImageKind::kCIF},
      {"x.xyz", plain, true, 0, ImageKind::kCIF},
      {"x.Bin", plain, true, 0, ImageKind::kBIN},
      {"x.cif", plain, true, 0, ImageKind::kCIF},
      {"x.cue", plain, true, 0, ImageKind::kCUE},
      {"x.CCD", plain, true, 0, ImageKind::kCCD},
      {"x.mds", plain, true, 0, ImageKind::kMDS},
      {"x.nrg", plain, true, 0, ImageKind::kNRG},
      {"missing.iso", {}, false, 0, ImageKind::kISO},
      {"missing.dmg", {}, false, 0, ImageKind::kPlain},
      {"daa.iso", WithDaaHead("DAA"), true, 0, ImageKind::kDAA},
      {"vol.bin", WithDaaHead("DAA VOL"), true, 0, ImageKind::kDAA},
      {"notdaa.iso", WithDaaHead("DAAX"), true, 0, ImageKind::kISO},
      {"short.iso", {'D', 'A', 'A', 0}, true, 0, ImageKind::kISO},
      {"udif.DMG", WithKoly(4096, 4096, 0), true, 0, ImageKind::kUDIF},
      {"udif.iso", WithKoly(4096, 4096, 0), true, 0, ImageKind::kISO},
      {"nokoly.dmg", WithKoly(4096, 4096, 0, "kolx"), true, 0, ImageKind::kPlain},
      {"bigfork.dmg", WithKoly(4096, 4097, 0), true, 0, ImageKind::kPlain},
      {"badrsrc.dmg", WithKoly(4096, 10, 4096), true, 0, ImageKind::kPlain},
      {"forced.dmg", WithKoly(4096, 4096, 0), true, 1, ImageKind::kCIF},
      {"hfsplus.bin", WithSignatureAt(8192, 1024, "H+"), true, 0, ImageKind::kPlain},
      {"hfs.xyz", WithSignatureAt(8192, 1024, "BD"), true, 0, ImageKind::kPlain},
      {"hfsx.iso", WithSignatureAt(8192, 1024, "HX"), true, 0, ImageKind::kPlain},
      {"mapped.img", ApplePartitionMap("H+"), true, 0, ImageKind::kPlain},
      {"mapped_nohfs.img", ApplePartitionMap("XX"), true, 0, ImageKind::kCIF},
      {"mapped_at0.img", ApplePartitionMap("PM", 0), true, 0, ImageKind::kCIF},
      {"oldmap.img", OldPartitionMap(), true, 0, ImageKind::kPlain},
      {"data.uif", WithUifTrailer(8), true, 0, ImageKind::kUIF},
      {"cd.UIF", WithUifTrailer(9), true, 1, ImageKind::kUIFImage},
      {"trailer.iso", WithUifTrailer(9), true, 0, ImageKind::kISO},
      {"badtype.uif", WithUifTrailer(7), true, 0, ImageKind::kCIF},
      {"badunit.uif", WithUifTrailer(8, 100, 200), true, 0, ImageKind::kCIF},
      {"badtags.uif", WithUifTrailer(8, 2048, 0, 301), true, 0, ImageKind::kCIF},
      {"plain.uif", plain, true, 0, ImageKind::kCIF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    // Uncreated cases keep the file absent, because each name is used only once in the temporary
    // directory.
    if (c.create) {
      ASSERT_TRUE(write_file(path, c.content));
    }
    EXPECT_EQ(ClassifyImage(path.c_str(), c.force_cif), c.kind);
  }
  // A physical drive name is decided before any file is touched.
  EXPECT_EQ(ClassifyImage("?*\\E", 0), ImageKind::kRawCDImage);
  EXPECT_EQ(ClassifyImage("?*\\E.iso", 1), ImageKind::kRawCDImage);
}

// CreateImageFile picks the class from the extension and returns the object without opening it. An
// unknown extension gives CIF, and .dmg gives Plain.
TEST(OpenerTest, CreatedObjectsReportTheirClass) {
  TempDir dir;
  const ImageKind kinds[] = {ImageKind::kISO, ImageKind::kBIN, ImageKind::kCIF, ImageKind::kCUE, ImageKind::kPlain,
                             ImageKind::kCCD, ImageKind::kMDS, ImageKind::kNRG};
  const char* names[] = {"a.iso", "a.bin", "a.xyz", "a.cue", "a.dmg", "a.ccd", "a.mds", "a.nrg"};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(names[i]);
    std::unique_ptr<ZellFile> image(CreateImageFile(dir.file(names[i]).c_str(), 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Kind(), kinds[i]);
    EXPECT_FALSE(image->IsOpen());
    // The CUE family covers CUE itself and every layout image kind.
    EXPECT_EQ(IsCueFamily(image->Kind()), kinds[i] == ImageKind::kCUE || IsLayoutImageFamily(kinds[i]));
  }
}

TEST(OpenerTest, PathExtension) {
  EXPECT_EQ(PathExtension("/a/b.c/image.Iso"), "Iso");
  // The text after the last '.' is taken even when that dot sits in a directory name.
  EXPECT_EQ(PathExtension("/a/b.c/image"), "c/image");  // the last "." of the path decides
  EXPECT_EQ(PathExtension("/a/b/image"), "");
  // A trailing dot leaves an empty extension.
  EXPECT_EQ(PathExtension("image."), "");
}

}  // namespace
}  // namespace corv
