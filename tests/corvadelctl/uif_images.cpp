/*
 * Wraps the image library's UIF writer for tests. Each writer function opens its files, sets
 * options with 16-unit blocks and returns the writer's result code. It returns -1 before writing
 * when a file or the layout path is refused. set_uif_version reads a whole UIF file, patches the
 * version in the trailer at its end and writes all bytes back.
 */
#include "tests/corvadelctl/uif_images.h"

#include <cstdio>
#include <vector>

#include "shared/uif/trailer.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/uif/write_uif_image.h"

namespace corv::cli::testing {
namespace {

constexpr int32_t kUnitsPerBlock = 16;  // 32 KiB blocks of 2048-byte units

// Every option except the block size keeps the value InitUifWriteOptions gives it.
UifWriteOptions small_block_options() {
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  options.units_per_block = kUnitsPerBlock;
  return options;
}

}  // namespace

int32_t write_uif_of_image(const std::string& image_path, const std::string& uif_path) {
  ZellFile source, target;
  // If either file fails to open, -1 is returned and the writer is never called.
  if (!source.Open(image_path.c_str(), "rb") || !target.Create(uif_path.c_str())) return -1;
  UifWriteOptions options = small_block_options();
  WriteUifImage(&source, &target, &options);
  return options.result;
}

int32_t write_uif_of_layout(const std::string& layout_path, const std::string& uif_path,
                            const std::optional<std::string>& password) {
  ZellFile target;
  if (!target.Create(uif_path.c_str())) return -1;
  UifWriteOptions options = small_block_options();
  if (!SetUifLayoutPath(&options, layout_path.c_str())) return -1;
  if (password) {
    options.flags |= kUifWriteFlagPassword;
    // snprintf truncates a password longer than the buffer and always terminates it.
    std::snprintf(options.password, sizeof options.password, "%s", password->c_str());
  }
  // There is no source file; the writer gets the layout path through the options instead.
  WriteUifImage(nullptr, &target, &options);
  return options.result;
}

bool set_uif_version(const std::string& uif_path, uint16_t version) {
  std::vector<uint8_t> bytes = corv::testing::read_file(uif_path);
  // The file must be longer than the trailer, so a file of exactly trailer size is refused too.
  if (bytes.size() <= uif_trailer::kSize) return false;
  uint8_t* trailer_bytes = bytes.data() + bytes.size() - uif_trailer::kSize;
  if (!has_uif_signature(trailer_bytes)) return false;
  UifTrailer trailer = decode_uif_trailer(trailer_bytes);
  trailer.version = version;
  // Encoding into the same bytes changes only the trailer; the rest of the file is written back
  // unchanged.
  encode_uif_trailer(trailer, trailer_bytes);
  return corv::testing::write_file(uif_path, bytes);
}

}  // namespace corv::cli::testing
