#pragma once
// DriverGlobals: the state of the loaded driver that outlives any one bus: its
// configuration, the copy of its service registry path, the drive identifier
// counter and the request queue with its worker. Created at driver entry,
// reached from every device extension of the driver; it lives as long as the
// driver object's dispatch table holds it (see driver_entry.h).
#include <atomic>
#include <cstdint>
#include <string>

#include "driver/core/bus/driver_config.h"
#include "driver/core/queue/request_queue.h"
#include "driver/platform/io/device.h"
#include "shared/crypto/des.h"

namespace corv::platform {
class Kernel;
}

namespace ondrel {

struct DriverGlobals {
  corv::platform::DriverObject* driver_object = nullptr;
  corv::platform::Kernel* kernel = nullptr;
  DriverConfig config;
  corv::DesSchedules record_schedules{};  // built from config.record_key
  // The platform offers a driver model older than 1.10: the driver keeps no
  // registry path and saves nothing.
  bool old_platform = false;
  std::string registry_path;  // service key; empty on the old platform
  // Drive identifiers: incremented once when a bus is added, then one value
  // handed out per created drive; never reused while the driver is loaded.
  std::atomic<uint32_t> drive_id_counter{0};
  // A drive's values failed to save since the last full rewrite of every
  // drive's values (drive_records.h).
  std::atomic<bool> records_unsaved{false};
  // Every failed save counts here, its status (save_failure_status) kept, so
  // that a request whose saves happen out of its sight (a new drive's empty
  // record) can tell whether one failed while it ran.
  std::atomic<uint32_t> save_failures{0};
  std::atomic<uint32_t> last_save_failure{0};
  RequestQueue queue;
};

// The next drive identifier (the first one after AddDevice is 1).
inline uint32_t allocate_drive_id(DriverGlobals& driver) { return driver.drive_id_counter.fetch_add(1); }

}  // namespace ondrel
