/*
 * Sets UifWriteOptions defaults and copies the layout path in with a length check.
 */
#include "tray/imagelib/uif/uif_write_options.h"

#include <cstring>

namespace corv {

void InitUifWriteOptions(UifWriteOptions* options) {
  // Zeroing also covers the password, layout path, key fields and method.
  std::memset(options, 0, sizeof *options);
  options->flags = 0;
  options->unit_size = 2048;
  // 128 units of 2048 bytes makes 256 KiB blocks.
  options->units_per_block = 128;
  options->progress = nullptr;
  options->progress_context = nullptr;
  options->source_callback = nullptr;
  options->user_data = nullptr;
  options->compression_level = -1;
}

bool SetUifLayoutPath(UifWriteOptions* options, const char* path) {
  options->layout_path[0] = '\0';
  const std::size_t length = std::strlen(path);
  // Room must remain for the NUL: at most 259 characters fit in 260.
  if (length >= sizeof options->layout_path) return false;
  std::memcpy(options->layout_path, path, length + 1);
  return true;
}

}  // namespace corv
