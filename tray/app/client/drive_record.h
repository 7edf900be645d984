#pragma once
// The record query_drive fills: a DRIVE_INFO as the driver sent it, kept as
// bytes (the letter request sends it back with its letter byte replaced) and
// decoded once it has been checked against the bytes received.
#include <cstdint>
#include <vector>

#include "shared/records/control_records.h"

namespace corv::app {

class DriveRecord {
 public:
  // The size every caller of the tray program passes [bytes].
  static constexpr uint32_t kDefaultCapacity = 1024;

  // A record of `capacity` bytes (at least 4), its first u32 holding the
  // capacity, as query_drive expects on entry.
  explicit DriveRecord(uint32_t capacity = kDefaultCapacity);

  // The record's bytes: on entry the capacity in the first u32, after a
  // successful query the DRIVE_INFO received (the rest zero).
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Capacity announced by the first u32 (the output size a query asks for).
  uint32_t announced_capacity() const;

  // Valid after a successful query.
  const DRIVE_INFO& info() const { return info_; }
  uint32_t drive_id() const { return info_.drive_id; }
  // 'A'..'Z', or 0 when the drive has none.
  char letter() const { return info_.letter; }
  bool has_media() const { return info_.path.has_value(); }

  // Writes `letter` (or 0) into byte 9, as the letter request carries it.
  void set_letter(char letter);

  // Takes the DRIVE_INFO received; false (record unchanged) when it does not
  // fit the record or is not well formed.
  bool adopt(const std::vector<uint8_t>& received);

 private:
  std::vector<uint8_t> bytes_;
  DRIVE_INFO info_;
};

}  // namespace corv::app
