#pragma once
// DriveRecord: the extension of a virtual drive device. It wraps the drive's
// command state (DriveContext: identity, SCSI address, image, media, mode and
// region state, drive lock) with what the bus and Plug and Play keep per drive.
//
// Locking: `present`, `reported_present`, `reported_missing` and the drive's
// place in the bus's list and slot table are guarded by the bus lock; `parent`
// is cleared under the bus lock when the drive is unlinked from a bus that
// goes away. The PnP
// and power fields are written by the drive's own Plug and Play and power
// requests, which the platform sends one at a time.
#include <atomic>
#include <cstdint>
#include <memory>

#include "driver/core/bus/ondrel_extension.h"
#include "driver/core/bus/pnp_state.h"
#include "driver/core/scsi/drive_context.h"
#include "driver/platform/io/function_codes.h"

namespace ondrel {

struct BusContext;

struct DriveRecord : OndrelExtension {
  explicit DriveRecord(DriverGlobals& driver_globals) : OndrelExtension(extension_kind::kDrive, driver_globals) {}

  corv::platform::Device* self = nullptr;
  std::atomic<BusContext*> parent{nullptr};  // null once unlinked from its bus

  std::atomic<PnpState> pnp_state{PnpState::kNotStarted};
  std::atomic<PnpState> previous_pnp_state{PnpState::kNotStarted};
  std::atomic<uint32_t> system_power{corv::platform::system_power::kWorking};
  std::atomic<uint32_t> device_power{corv::platform::device_power::kD3};

  // --- guarded by the bus lock ---
  bool present = true;            // cleared by mark_drive_absent
  bool reported_missing = false;  // left out of a bus relations answer
  bool reported_present = false;  // named in a bus relations answer at least once

  // Identity (drive_id; address.target_id is the slot) and command state.
  DriveContext drive;

  uint32_t slot() const { return drive.address.target_id; }
  uint32_t drive_id() const { return drive.drive_id; }
};

using DriveRef = std::shared_ptr<DriveRecord>;

// A reference that keeps the drive's device, and so this record, alive.
DriveRef drive_ref(DriveRecord& drive);

}  // namespace ondrel
