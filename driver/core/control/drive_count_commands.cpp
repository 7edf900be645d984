// IOCTL_VDRIVE_LIST, IOCTL_VDRIVE_SET_COUNT and IOCTL_VDRIVE_QUERY.
#include <cstring>
#include <optional>
#include <string>

#include "driver/core/control/request_buffers.h"
#include "driver/core/control/vdrive_commands.h"
#include "driver/core/persist/drive_records.h"
#include "driver/core/persist/persistence.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"

namespace ondrel {

using corv::NTSTATUS;

DriveRef drive_named_by_input(BusContext& bus, const corv::platform::Request& request, std::size_t offset) {
  const auto input = request_input(request);
  if (input.size() < offset + 4) return nullptr;
  return find_present_drive(bus, corv::load_le32(input.data() + offset));
}

NTSTATUS vdrive_list(BusContext& bus, corv::platform::Request& request) {
  const std::vector<uint8_t> list = corv::encode_drive_list(present_drive_ids(bus));
  const auto out = request_output(request);
  if (out.size() < list.size()) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  std::memcpy(out.data(), list.data(), list.size());
  return finish_request(request, corv::STATUS_SUCCESS, list.size());
}

namespace {

// The present drive in the highest slot, or null.
DriveRef highest_present_drive(BusContext& bus) {
  for (uint32_t slot = kSlotCount; slot-- > 0;) {
    if (DriveRef drive = find_present_drive_in_slot(bus, slot)) return drive;
  }
  return nullptr;
}

}  // namespace

NTSTATUS vdrive_set_count(BusContext& bus, corv::platform::Request& request) {
  const auto input = request_input(request);
  if (input.size() < 4) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  const uint32_t requested = corv::load_le32(input.data());
  const auto out = request_output(request);
  if (out.size() < 4) return finish_request(request, corv::STATUS_BUFFER_TOO_SMALL);
  if (requested >= kCountLimit) return finish_request(request, corv::STATUS_INVALID_PARAMETER);

  uint32_t present = count_present_drives(bus);
  const uint32_t failures_before = bus.driver->save_failures.load();
  // Each new drive takes the lowest free slot and the next identifier; a
  // creation that fails (no slot) ends the growth with what exists.
  for (; present < requested; ++present) {
    if (create_drive(bus, allocate_drive_id(*bus.driver)) != corv::STATUS_SUCCESS) break;
  }
  // Shrinking takes the drives in the highest slots away; the platform removes
  // each one marked absent later, on its own thread, and that removal deletes
  // its saved values. They are deleted here first, while the slot is still the
  // drive's, so that this request learns whether they could be.
  for (; present > requested; --present) {
    DriveRef drive = highest_present_drive(bus);
    if (!drive) break;
    delete_drive_values(*drive);
    if (mark_drive_absent(bus, drive->drive_id()) != corv::STATUS_SUCCESS) break;
  }

  corv::store_le32(out.data(), count_present_drives(bus));
  // The new count is in effect either way; a record of a new drive that could
  // not be saved, or of a removed one that could not be deleted, is what the
  // request reports.
  if (bus.driver->save_failures.load() != failures_before) {
    return finish_request(request, bus.driver->last_save_failure.load(), 4);
  }
  return finish_request(request, corv::STATUS_SUCCESS, 4);
}

NTSTATUS vdrive_query(BusContext& bus, corv::platform::Request& request) {
  DriveRef drive = drive_named_by_input(bus, request, 0);
  if (!drive) return finish_request(request, corv::STATUS_INVALID_PARAMETER);

  corv::DRIVE_INFO info;
  info.drive_id = drive->drive_id();
  {
    std::lock_guard<std::mutex> guard(drive->drive.lock);
    info.prevent = drive->drive.prevent;
    ImageSource* image = drive->drive.image;
    if (image != nullptr && image->is_open()) {
      std::string path = image_source_path(image);
      if (!path.empty()) info.path = std::move(path);
    }
  }
  // The letter comes from the mount manager, asked without holding any lock.
  info.letter = get_drive_letter(*drive);

  const std::vector<uint8_t> record = corv::encode_drive_info(info);
  const auto out = request_output(request);
  if (out.size() < record.size()) return finish_request(request, corv::STATUS_BUFFER_TOO_SMALL);
  std::memcpy(out.data(), record.data(), record.size());
  return finish_request(request, corv::STATUS_SUCCESS, record.size());
}

}  // namespace ondrel
