// The restore at bus start: every slot with a saved drive record gets its
// drive back, with its region state and, unless "Disable_AutoMount" is 0, its
// image mounted again.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "driver/core/bus/bus_context.h"
#include "driver/core/persist/parameters_key.h"
#include "driver/core/persist/persistence.h"
#include "driver/core/persist/record_format.h"
#include "driver/image/file/kernel_file.h"
#include "shared/hive/registry.h"
#include "shared/records/data_file_list.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "shared/log/log_line.h"

namespace ondrel {
namespace {

using corv::platform::REG_BINARY;
using corv::platform::REG_DWORD;
using corv::platform::RegistryKey;
using corv::platform::StoredValue;

// The re-mount switch is on unless the value exists as a REG_DWORD of at
// least 4 bytes holding 0.
bool remount_enabled(RegistryKey& key) {
  StoredValue value;
  if (!corv::nt_success(key.read_value(kDisableAutoMountValue, &value))) return true;
  if (value.type != REG_DWORD || value.data.size() < 4) return true;
  return corv::load_le32(value.data.data()) != 0;
}

void load_properties(RegistryKey& key, DriveRecord& drive) {
  StoredValue value;
  if (!corv::nt_success(key.read_value(properties_value_name(drive.slot()), &value))) return;
  if (value.type != REG_BINARY) return;
  RpcState rpc;
  if (!decode_properties_record(drive.driver->record_schedules, value.data, &rpc)) return;
  std::lock_guard<std::mutex> guard(drive.drive.lock);
  drive.drive.rpc = rpc;
}

// Opens the image a saved record names; null (after logging the path and the
// reason) when it cannot be opened.
ImageSource* open_saved_image(const DecodedDriveRecord& record, uint32_t slot) {
  if (record.form == drive_record_layout::kFormPath) {
    ImageSource* source = image_source_create(record.path.c_str());
    if (source != nullptr && source->open(record.path.c_str()) == 0) return source;
    const int error = kfile_last_open_error();
    if (source != nullptr) release(source);
    corv::log::linef(corv::log::Priority::kWarning, "drive slot %u stays empty: its image %s could not be reopened: %s",
                 unsigned(slot), record.path.c_str(),
                 error != 0 ? kfile_open_error_text(error).c_str() : "not a disc image the daemon reads");
    return nullptr;
  }
  corv::TrackTableView table;
  ImageSource* source = nullptr;
  corv::NTSTATUS parsed = corv::parse_track_table(record.table.data(), record.table.size(), &table);
  if (corv::nt_success(parsed) && record.form == drive_record_layout::kFormFiles) {
    parsed = corv::parse_data_file_list(&table);
  }
  if (corv::nt_success(parsed)) source = image_source_create_from_table(table);
  if (source == nullptr) {
    corv::log::linef(corv::log::Priority::kWarning,
                     "drive slot %u stays empty: the images of its saved track table could not be reopened",
                     unsigned(slot));
  }
  return source;
}

void remount(const StoredValue& value, DriveRecord& drive) {
  if (value.type != REG_BINARY || value.data.size() < drive_record_layout::kEmptySize) return;
  DecodedDriveRecord record;
  if (!decode_drive_record(drive.driver->record_schedules, value.data, &record)) return;
  ImageSource* source = open_saved_image(record, drive.slot());
  if (source == nullptr) return;  // the drive stays empty and keeps its record
  set_drive_image(drive.drive, source);
  update_media_profile(drive.drive);
}

}  // namespace

bool restore_drives(BusContext& bus) {
  std::unique_ptr<RegistryKey> key;
  if (!corv::nt_success(open_parameters_key(*bus.driver, &key))) return false;
  const bool remount_on = remount_enabled(*key);
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    StoredValue value;
    if (!corv::nt_success(key->read_value(drive_record_value_name(slot), &value))) continue;
    DriveRef drive;
    if (!corv::nt_success(create_drive_in_slot(bus, allocate_drive_id(*bus.driver), slot, &drive))) continue;
    load_properties(*key, *drive);
    if (remount_on) remount(value, *drive);
  }
  return true;
}

}  // namespace ondrel
