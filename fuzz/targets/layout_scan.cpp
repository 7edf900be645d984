// The layout-detecting image source (every image mounted by path that is not
// a UIF file): the volume descriptor scan over the file, then reads of the
// logical byte space, each checked against the file bytes the found layout
// maps it to.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/image/layout_detecting/layout_detecting_source.h"
#include "fuzz/support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = corv::fuzz::scratch_file("scan.img");
  if (!corv::fuzz::write_whole_file(path, data, size)) return 0;
  auto* source = new ondrel::LayoutDetectingSource();
  if (source->open(path.c_str()) == 0) {
    const ondrel::VolumeLayout layout = source->layout();
    if (layout.stride == 0 || layout.stride > 2352) __builtin_trap();
    const int64_t logical = source->size();
    std::vector<uint8_t> buffer(3 * 2048);
    // The zero area's end, the first sectors after it, and the last bytes.
    for (int64_t at : {ondrel::LayoutDetectingSource::kZeroArea - 100, ondrel::LayoutDetectingSource::kZeroArea,
                       ondrel::LayoutDetectingSource::kZeroArea + 2047, logical - 3000, logical - 1}) {
      if (at < 0 || at >= logical) continue;
      uint32_t got = 0;
      if (source->read_bytes(at, buffer.data(), uint32_t(buffer.size()), &got) != 0) continue;
      // A read may run past the logical size into a partial last sector of
      // the file; those bytes are still checked against the file below.
      if (got > buffer.size()) __builtin_trap();
      for (uint32_t i = 0; i < got; ++i) {
        const int64_t a = at + i;
        uint8_t want = 0;
        if (a >= ondrel::LayoutDetectingSource::kZeroArea) {
          const uint64_t f = uint64_t(a / 2048 - 16) * layout.stride + uint64_t(a % 2048) + layout.first;
          want = f < size ? data[f] : 0;
        }
        if (buffer[i] != want) __builtin_trap();  // wrong data, never allowed
      }
    }
  }
  source->release();
  return 0;
}
