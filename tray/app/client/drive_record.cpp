/*
 * Keeps a driver's DRIVE_INFO record as raw bytes next to its decoded form. The constructor sizes
 * the buffer and stores the capacity in its length field. adopt replaces both forms only when a
 * received record fits and decodes. set_letter patches the letter byte in place.
 */
#include "tray/app/client/drive_record.h"

#include <algorithm>

#include "shared/records/endian.h"

namespace corv::app {

// The max keeps the length field inside the buffer even for a capacity of 0; the field still
// stores the capacity asked for, not the buffer's size.
DriveRecord::DriveRecord(uint32_t capacity) : bytes_(std::max<uint32_t>(capacity, drive_info::kLength.width)) {
  store_le32(bytes_.data() + drive_info::kLength.offset, capacity);
}

uint32_t DriveRecord::announced_capacity() const { return load_le32(bytes_.data() + drive_info::kLength.offset); }

void DriveRecord::set_letter(char letter) {
  if (bytes_.size() > drive_info::kLetter.offset) bytes_[drive_info::kLetter.offset] = static_cast<uint8_t>(letter);
  info_.letter = letter;
}

bool DriveRecord::adopt(const std::vector<uint8_t>& received) {
  if (received.size() > bytes_.size()) return false;
  std::optional<DRIVE_INFO> decoded = decode_drive_info(received.data(), received.size());
  if (!decoded) return false;
  // Zeroing first clears any bytes of a longer earlier record that a shorter received one would
  // not overwrite.
  std::fill(bytes_.begin(), bytes_.end(), 0);
  std::copy(received.begin(), received.end(), bytes_.begin());
  info_ = std::move(*decoded);
  return true;
}

}  // namespace corv::app
