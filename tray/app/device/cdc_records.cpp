/*
 * Helpers behind the drive and command records: the drive name's fixed-size text, the status and
 * sense-key tests every command result goes through, and the block-to-MSF and BCD conversions.
 */
#include "tray/app/device/cdc_records.h"

#include <algorithm>

namespace corv::app {

std::string CDC_CDROM_INFO::name_text() const {
  const auto end = std::find(name.begin(), name.end(), '\0');
  return std::string(name.begin(), end);
}

void CDC_CDROM_INFO::set_name(const std::string& text) {
  name.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), name.size() - 1), name.begin());
}

bool cdc_status_ok(uint32_t status) {
  // Clearing bits 0x40 and 0x80 means a flagged status such as 0x41 still counts as success.
  const uint32_t s = status & ~uint32_t{0xC0};
  return s == kStatusSuccess || s == kStatusShortTransfer;
}

uint8_t cdc_sense_key(const uint8_t* sense, std::size_t length) {
  return sense != nullptr && length > 2 ? uint8_t(sense[2] & 0x0F) : 0;
}

// At 75 frames a second, block 4650 gives 1 minute, 2 seconds, 0 frames.
Msf lba_to_msf(uint32_t lba) { return Msf{lba / 4500, (lba / 75) % 60, lba % 75}; }

uint8_t decimal_to_bcd(uint8_t value) { return uint8_t((value / 10) << 4 | (value % 10)); }

}  // namespace corv::app
