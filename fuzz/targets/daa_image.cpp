// A single-volume DAA file: the header and descriptors, the bit-packed chunk
// table of both formats and the chunks (stored, LZMA with the x86 converter,
// and type 1 through a stand-in for qrvn_lib that keeps its call contract),
// read through the shared decoder, and through the tray program's image
// object (which has no plugin beside the fuzz program: type 1 images fail).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/image_file_walk.h"
#include "fuzz/support/scratch_folder.h"
#include "shared/daa/daa_image.h"
#include "shared/uif/byte_source.h"

namespace {

// _libproc_1's contract: at most *capacity bytes out, their count back, 0 on
// success. Copies the input, as a stored chunk would be, and fails on an
// empty one.
extern "C" int stand_in_decoder(void* destination, uint32_t* destination_length, const void* source,
                                uint32_t source_length) {
  if (source_length == 0) return 1;
  const uint32_t n = source_length < *destination_length ? source_length : *destination_length;
  std::memcpy(destination, source, n);
  *destination_length = n;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  corv::MemoryByteSource source(data, size);
  corv::DaaImage image;
  if (image.Open(&source, stand_in_decoder) == corv::DaaStatus::kOk) {
    std::vector<uint8_t> buffer(64 * 1024);
    const uint64_t image_size = image.Size();
    for (uint64_t at : {uint64_t(0), image_size / 2, image_size > 100 ? image_size - 100 : 0}) {
      if (image.Read(at, buffer.data(), buffer.size()) > buffer.size()) __builtin_trap();
    }
    // Again inside the cached range, then straight through the decoder.
    if (image.Read(10, buffer.data(), 4096) > 4096) __builtin_trap();
    const uint64_t chunk = image.Header().chunk_size;
    if (chunk != 0 && chunk <= buffer.size() && !image.Chunks().empty()) {
      if (image.DecodeChunks(0, 1, buffer.data()) > chunk) __builtin_trap();
    }
    image.Close();
  }

  // The same bytes as a file, through the classifying opener.
  static const std::string path = corv::fuzz::scratch_file("disc.daa");
  if (corv::fuzz::write_whole_file(path, data, size)) corv::fuzz::walk_image_file(path, nullptr);
  return 0;
}
