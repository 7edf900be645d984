/*
 * Runs an image description file through its format's track-table builder and traps if the
 * resulting mount request fails the driver's parser. It then opens the file through the image
 * factory and reads it as a stream.
 */
#include "fuzz/support/image_file_walk.h"

#include <sys/stat.h>

#include <memory>

#include "fuzz/support/scratch_folder.h"
#include "shared/records/mount_request.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv::fuzz {

void walk_image_file(const std::string& path, TrackTableBuilder build) {
  if (const auto request = build != nullptr ? build(path.c_str()) : std::nullopt) {
    // The builders' output goes to the driver as it stands: it must pass the
    // driver's own record checks.
    MountRequestView view;
    if (parse_mount_request(request->data(), request->size(), &view) != STATUS_SUCCESS) __builtin_trap();
  }

  std::unique_ptr<ZellFile> file(CreateImageFile(path.c_str(), 0));
  if (!file || !file->Open(path.c_str(), "rb")) return;
  std::vector<uint8_t> buffer(64 * 1024);
  // Reads at most 16 chunks of 64 KiB, or 1 MiB, and stops at the first short read; a count larger
  // than asked traps.
  for (int i = 0; i < 16; ++i) {
    const std::size_t n = file->Read(buffer.data(), buffer.size());
    if (n > buffer.size()) __builtin_trap();
    if (n < buffer.size()) break;
  }
  (void)file->Seek(-2352, 2);
  (void)file->Read(buffer.data(), 4096);
  file->Close();
}

void ensure_data_file(const std::string& path, uint32_t sectors) {
  struct stat st;
  // An existing file is left as it is, so each path is written only once.
  if (stat(path.c_str(), &st) == 0) return;
  std::vector<uint8_t> bytes(std::size_t(sectors) * 2352);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 9));
  (void)write_whole_file(path, bytes.data(), bytes.size());
}

}  // namespace corv::fuzz
