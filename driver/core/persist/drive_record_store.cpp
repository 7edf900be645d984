// Writing and deleting a drive's saved values.
#include <mutex>

#include "driver/core/bus/drive_record.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/core/persist/drive_records.h"
#include "driver/core/persist/parameters_key.h"
#include "driver/core/persist/persistence.h"
#include "driver/core/persist/record_format.h"
#include "driver/image/track_table/track_table_source.h"
#include "driver/platform/kernel.h"

namespace ondrel {
namespace {

using corv::platform::REG_BINARY;
using corv::platform::RegistryKey;

NTSTATUS write_value(DriveRecord& drive, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<RegistryKey> key;
  NTSTATUS status = create_parameters_key(*drive.driver, &key);
  if (!corv::nt_success(status)) return status;
  return key->set_value(name, REG_BINARY, bytes);
}

// The record for the drive's current image. REQUIRES: drive lock held.
std::vector<uint8_t> build_drive_record(DriveRecord& drive) {
  const corv::DesSchedules& key = drive.driver->record_schedules;
  ImageSource* image = drive.drive.image;
  if (image == nullptr) return encode_empty_drive_record();
  if (image->kind() == ImageKind::kTrackTable) {
    // Mounted from a TRACK_TABLE: the adopted table is what mounts it again.
    const auto* table = static_cast<const TrackTableSource*>(image)->table();
    if (table != nullptr) return encode_table_drive_record(key, table->bytes);
    return encode_empty_drive_record();
  }
  if (image->is_open() && !image->path().empty()) return encode_path_drive_record(key, image->path());
  return encode_empty_drive_record();
}

}  // namespace

NTSTATUS save_drive_record(DriveRecord& drive) {
  std::vector<uint8_t> record;
  {
    std::lock_guard<std::mutex> guard(drive.drive.lock);
    record = build_drive_record(drive);
  }
  return write_value(drive, drive_record_value_name(drive.slot()), record);
}

NTSTATUS save_empty_drive_record(DriveRecord& drive) {
  return write_value(drive, drive_record_value_name(drive.slot()), encode_empty_drive_record());
}

NTSTATUS write_properties_record(DriveRecord& drive, const RpcState& rpc) {
  return write_value(drive, properties_value_name(drive.slot()),
                     encode_properties_record(drive.driver->record_schedules, rpc));
}

NTSTATUS save_properties(DriveRecord& drive) {
  RpcState rpc;
  {
    std::lock_guard<std::mutex> guard(drive.drive.lock);
    rpc = drive.drive.rpc;
  }
  return write_properties_record(drive, rpc);
}

void delete_drive_values(DriveRecord& drive) {
  std::optional<std::string> path = parameters_key_path(*drive.driver);
  if (!path) return;
  corv::platform::Registry& registry = drive.driver->kernel->registry();
  registry.delete_value(*path, drive_record_value_name(drive.slot()));
  registry.delete_value(*path, properties_value_name(drive.slot()));
}

}  // namespace ondrel
