/*
 * Builds test inputs. These are a position- and seed-dependent byte pattern; a plain
 * 2048-byte-sector image with descriptors at sectors 16 and 17; a UIF file written by the real
 * container writer, fed through VectorWriteSource; and a one-track table mount request whose
 * addresses are converted to minutes, seconds and frames.
 */
#include "tests/fault_injection/fault_images.h"

#include <cstring>

#include "shared/records/mount_request.h"
#include "shared/uif/key_derivation.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace corv::testing {

std::vector<uint8_t> pattern_bytes(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  // Example: with seed 5, byte 0 is 35 and byte 1 is 66. The i >> 11 term changes with each
  // 2048-byte sector.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i * 31 + seed * 7 + (i >> 11) * 13) ^ (i >> 7));
  return bytes;
}

std::vector<uint8_t> plain_image_bytes(uint32_t sectors) {
  std::vector<uint8_t> image = pattern_bytes(std::size_t(sectors) * 2048, 5);
  // Sectors 0 to 17 are zeroed. The 7-byte descriptors below then overwrite only the start of
  // sectors 16 and 17.
  std::memset(image.data(), 0, 18 * 2048);
  const uint8_t primary[] = {1, 'C', 'D', '0', '0', '1', 1};
  const uint8_t terminator[] = {255, 'C', 'D', '0', '0', '1', 1};
  std::memcpy(&image[16 * 2048], primary, sizeof primary);
  std::memcpy(&image[17 * 2048], terminator, sizeof terminator);
  return image;
}

bool VectorWriteSource::total_size(uint64_t* out) {
  *out = bytes_.size();
  return true;
}

bool VectorWriteSource::read_next(uint8_t* out, size_t length) {
  // Written as a subtraction, so at_ + length cannot overflow; at_ never passes the end.
  if (length > bytes_.size() - at_) return false;
  std::memcpy(out, bytes_.data() + at_, length);
  at_ += length;
  return true;
}

bool write_uif_file(const std::string& path, const std::vector<uint8_t>& image, const std::string& password) {
  auto target = FileWriteTarget::create(path);
  if (!target) return false;
  VectorWriteSource source(image);
  UifFormatWriteParams params;
  params.units_per_block = 8;
  params.threads = 1;
  if (!password.empty()) {
    params.flags = kUifFlagPassword;
    // The key schedules are derived from the phrase and set together with the password flag.
    params.password_key = des_schedules_for_phrase(password);
  }
  return write_uif_container(source, *target, params) == UifWriteResult::kOk;
}

std::vector<uint8_t> single_data_track_request(const std::string& data_path, uint32_t sectors) {
  // Frames become minutes, seconds and frames at 75 frames a second and 4500 a minute; 150 frames
  // is 0:02:00.
  auto entry = [](uint8_t point, uint32_t frames) {
    ZVX_TRACK_STRUCTURE e;
    e.session = 1;
    e.adr_control = 0x14;
    e.point = point;
    e.pmin = uint8_t(frames / 4500);
    e.psec = uint8_t(frames % 4500 / 75);
    e.pframe = uint8_t(frames % 75);
    return e;
  };
  ZVX_TRACK_STRUCTURE first = entry(0xA0, 0), last = entry(0xA1, 0);
  // pmin of the A0 and A1 entries is set to 1, the only track number.
  first.pmin = 1;
  last.pmin = 1;
  // Track 1 starts at frame 150, and the A2 entry ends the track at 150 + sectors.
  ZVX_TRACK_STRUCTURE track = entry(1, 150);
  track.track_mode = 1;
  track.length = sectors;
  track.stride = 2048;
  track.main_sector_size = 2048;
  track.user_data_stored = zvx_track::kStored;
  track.header_template = {0, 0, 0, 1};
  return build_table_mount_request(1, data_path, "", {first, last, entry(0xA2, 150 + sectors), track});
}

}  // namespace corv::testing
