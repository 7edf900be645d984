// A DMG (UDIF) file: the trailer, the classic resource fork or the XML
// property list, the "mish" block tables and every block kind, read through
// the shared decoder as both programs read it, and through the tray
// program's image object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/image_file_walk.h"
#include "fuzz/support/scratch_folder.h"
#include "shared/udif/udif_image.h"
#include "shared/uif/byte_source.h"

namespace {

// Reads at the start, in the middle and at the end of the disk image, and
// one read across a block edge when there are several blocks.
void read_around(corv::UdifImage& image) {
  std::vector<uint8_t> buffer(64 * 1024);
  const uint64_t size = image.Size();
  std::vector<uint64_t> offsets = {0, size / 2, size > 4096 ? size - 4096 : 0, size + 1};
  const auto& blocks = image.Blocks();
  if (blocks.size() > 1) offsets.push_back(blocks[1].first_sector * 512 - std::min<uint64_t>(100, blocks[1].first_sector * 512));
  for (uint64_t offset : offsets) {
    std::size_t done = 0;
    (void)image.Read(offset, buffer.data(), buffer.size(), &done);
    if (done > buffer.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  corv::MemoryByteSource source(data, size);
  corv::UdifImage image;
  if (image.Open(&source) == corv::UdifStatus::kOk) {
    read_around(image);
    image.Close();
  }

  // The same bytes as a file, through the classifying opener.
  static const std::string path = corv::fuzz::scratch_file("disk.dmg");
  if (corv::fuzz::write_whole_file(path, data, size)) corv::fuzz::walk_image_file(path, nullptr);
  return 0;
}
