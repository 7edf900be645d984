// Writing and deleting a drive's saved values.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "driver/core/bus/bus_context.h"
#include "driver/core/bus/drive_record.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/core/persist/drive_records.h"
#include "driver/core/persist/parameters_key.h"
#include "driver/core/persist/persistence.h"
#include "driver/core/persist/record_format.h"
#include "driver/image/track_table/track_table_source.h"
#include "driver/platform/kernel.h"
#include "shared/hive/file_hive.h"
#include "shared/log/log_line.h"

namespace ondrel {
namespace {

using corv::platform::REG_BINARY;
using corv::platform::RegistryKey;

// Logs a value of the slot that could not be written (`deleted`: removed) with
// the file and the reason, and returns the status the request reports.
NTSTATUS log_failure(uint32_t slot, const std::string& name, bool deleted, NTSTATUS status,
                     const corv::platform::WriteFailure& failure) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(status));
  const std::string where = failure.path.empty() ? "the state folder" : failure.path;
  const std::string reason = failure.error != 0 ? std::strerror(failure.error) : std::string("status ") + code;
  corv::log::linef(corv::log::Priority::kError,
                   "could not %s the value \"%s\" of drive slot %u %s %s: %s; the change stays in effect "
                   "until the daemon stops",
                   deleted ? "delete" : "save", name.c_str(), unsigned(slot), deleted ? "from" : "to", where.c_str(),
                   reason.c_str());
  return save_failure_status(status, failure.error);
}

// Writes one value; on failure logs the value, the file and the reason.
NTSTATUS write_logged(DriveRecord& drive, const std::string& name, const std::vector<uint8_t>& bytes) {
  // A driver without a parameters key (the old platform) saves nothing, by design.
  if (!parameters_key_path(*drive.driver)) return corv::STATUS_SUCCESS;
  std::unique_ptr<RegistryKey> key;
  NTSTATUS status = create_parameters_key(*drive.driver, &key);
  corv::platform::WriteFailure failure;
  if (corv::nt_success(status)) {
    status = key->set_value(name, REG_BINARY, bytes);
    if (!corv::nt_success(status)) failure = corv::platform::last_write_failure();
  }
  if (corv::nt_success(status)) return status;
  return log_failure(drive.slot(), name, /*deleted=*/false, status, failure);
}

// Counts a failed save, so that the next save that succeeds writes every
// drive's values again and the request that caused it can report it.
void remember_failure(DriverGlobals& driver, NTSTATUS status) {
  driver.records_unsaved = true;
  driver.last_save_failure = status;
  driver.save_failures++;
}

// Deletes "%d" and "%d_Properties" of `slot`; a value that is not there is
// no failure. Returns the first failure (logged), else success.
NTSTATUS delete_slot_values(DriverGlobals& driver, uint32_t slot) {
  std::optional<std::string> path = parameters_key_path(driver);
  if (!path) return corv::STATUS_SUCCESS;
  corv::platform::Registry& registry = driver.kernel->registry();
  NTSTATUS first_failure = corv::STATUS_SUCCESS;
  for (const std::string& name : {drive_record_value_name(slot), properties_value_name(slot)}) {
    const NTSTATUS status = registry.delete_value(*path, name);
    if (corv::nt_success(status) || status == corv::STATUS_OBJECT_NAME_NOT_FOUND) continue;
    const NTSTATUS reported =
        log_failure(slot, name, /*deleted=*/true, status, corv::platform::last_write_failure());
    if (corv::nt_success(first_failure)) first_failure = reported;
  }
  return first_failure;
}

// The record for the drive's current image. REQUIRES: drive lock held.
std::vector<uint8_t> build_drive_record(DriveRecord& drive) {
  const corv::DesSchedules& key = drive.driver->record_schedules;
  ImageSource* image = drive.drive.image;
  if (image == nullptr) return encode_empty_drive_record();
  if (image->kind() == ImageKind::kTrackTable) {
    // Mounted from a TRACK_TABLE: the adopted table is what mounts it again.
    const auto* table = static_cast<const TrackTableSource*>(image)->table();
    if (table != nullptr && table->has_file_list()) return encode_files_drive_record(key, table->bytes);
    if (table != nullptr) return encode_table_drive_record(key, table->bytes);
    return encode_empty_drive_record();
  }
  if (image->is_open() && !image->path().empty()) return encode_path_drive_record(key, image->path());
  return encode_empty_drive_record();
}

// After a failed save the records on disk may mix old and new states; the
// first save that succeeds afterwards writes every drive's current records
// again. Returns the first failure of that rewrite, else success.
NTSTATUS rewrite_all_after_failure(DriveRecord& saved) {
  DriverGlobals& driver = *saved.driver;
  if (!driver.records_unsaved.exchange(false)) return corv::STATUS_SUCCESS;
  std::vector<DriveRef> drives;
  if (BusContext* bus = saved.parent.load()) {
    std::lock_guard<std::mutex> guard(bus->lock);
    for (const DriveRef& each : bus->drives) {
      if (each->present) drives.push_back(each);
    }
  }
  NTSTATUS first_failure = corv::STATUS_SUCCESS;
  for (const DriveRef& each : drives) {
    std::vector<uint8_t> record;
    RpcState rpc;
    {
      std::lock_guard<std::mutex> guard(each->drive.lock);
      record = build_drive_record(*each);
      rpc = each->drive.rpc;
    }
    for (NTSTATUS status :
         {write_logged(*each, drive_record_value_name(each->slot()), record),
          write_logged(*each, properties_value_name(each->slot()),
                       encode_properties_record(driver.record_schedules, rpc))}) {
      if (!corv::nt_success(status) && corv::nt_success(first_failure)) first_failure = status;
    }
  }
  // Values of slots that no present drive holds any more (a removal whose
  // deletion failed). Under the bus lock, so that a drive taking a free slot
  // meanwhile writes its record after this deletion, never before it.
  if (BusContext* bus = saved.parent.load()) {
    std::lock_guard<std::mutex> guard(bus->lock);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
      if (bus->slots[slot] && bus->slots[slot]->present) continue;
      const NTSTATUS status = delete_slot_values(driver, slot);
      if (!corv::nt_success(status) && corv::nt_success(first_failure)) first_failure = status;
    }
  }
  if (!corv::nt_success(first_failure)) remember_failure(driver, first_failure);
  return first_failure;
}

// Writes a value of the drive, remembering a failure for the next save.
// `rewrite`: whether a success may rewrite every drive's values (it takes the
// drive locks, so not while one is held).
NTSTATUS write_value(DriveRecord& drive, const std::string& name, const std::vector<uint8_t>& bytes,
                     bool rewrite = true) {
  const NTSTATUS status = write_logged(drive, name, bytes);
  if (!corv::nt_success(status)) {
    remember_failure(*drive.driver, status);
    return status;
  }
  return rewrite ? rewrite_all_after_failure(drive) : status;
}

}  // namespace

NTSTATUS save_failure_status(NTSTATUS registry_status, int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return corv::STATUS_DISK_FULL;
    case EROFS:
      return corv::STATUS_MEDIA_WRITE_PROTECTED;
    case 0:
      break;
    default:
      return corv::STATUS_UNEXPECTED_IO_ERROR;
  }
  if (registry_status == corv::STATUS_DISK_FULL || registry_status == corv::STATUS_MEDIA_WRITE_PROTECTED) {
    return registry_status;
  }
  return corv::STATUS_UNEXPECTED_IO_ERROR;
}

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

// Runs with the drive lock held (SEND KEY): the rewrite waits for the next save.
NTSTATUS write_properties_record(DriveRecord& drive, const RpcState& rpc) {
  return write_value(drive, properties_value_name(drive.slot()),
                     encode_properties_record(drive.driver->record_schedules, rpc), /*rewrite=*/false);
}

NTSTATUS save_properties(DriveRecord& drive) {
  RpcState rpc;
  {
    std::lock_guard<std::mutex> guard(drive.drive.lock);
    rpc = drive.drive.rpc;
  }
  return write_value(drive, properties_value_name(drive.slot()),
                     encode_properties_record(drive.driver->record_schedules, rpc));
}

NTSTATUS delete_drive_values(DriveRecord& drive) {
  const NTSTATUS status = delete_slot_values(*drive.driver, drive.slot());
  if (!corv::nt_success(status)) remember_failure(*drive.driver, status);
  return status;
}

}  // namespace ondrel
