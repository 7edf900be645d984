#pragma once
// The driver loaded into a kernel stand-in of its own, with its state in a
// private folder: driver entry, the root device added and started (AddDevice,
// start, the first relations query), and helpers that send control requests
// to the bus, the control device and the drives the way a program does.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/bus/bus_context.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/platform/io/device.h"
#include "driver/platform/kernel.h"
#include "shared/records/control_records.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::control_test {

struct Answer {
  corv::NTSTATUS status = 0;
  uint64_t information = 0;
  // The bytes a buffered caller gets back: the first min(Information, output
  // length) bytes of the system buffer (nothing after an error).
  std::vector<uint8_t> output;
  // The caller's data buffer after the request (direct pass-through).
  std::vector<uint8_t> direct;
};

struct ControlCall {
  uint32_t code = 0;
  std::vector<uint8_t> input;
  uint32_t output_length = 0;
  bool caller_is_32bit = false;
  std::vector<uint8_t> direct;  // the caller's own data buffer
};

class LoadedDriver {
 public:
  // `state_dir` holds the persistent registry; it may already hold one from an
  // earlier load (a restart).
  explicit LoadedDriver(const std::string& state_dir);
  // Unloads as the daemon does at a stop, keeping the saved drives.
  ~LoadedDriver();

  bool ok() const { return ok_; }
  corv::platform::Kernel& kernel() { return *kernel_; }
  corv::platform::Device& bus_device() { return *bus_device_; }
  BusContext& bus() { return *bus_; }
  DriverGlobals& globals();

  // The present drive in `slot`; null when there is none.
  DriveRef drive_in_slot(uint32_t slot);
  // Waits until the platform has acted on every relations change asked for.
  void settle();
  // Removes the bus as the platform does when its device goes away.
  corv::NTSTATUS remove_bus();

  Answer call(corv::platform::Device& device, const ControlCall& call);
  Answer bus_call(uint32_t code, std::vector<uint8_t> input, uint32_t output_length);
  // A request of another major function (create, close, cleanup, PnP, power).
  corv::NTSTATUS send_major(corv::platform::Device& device, uint8_t major, uint8_t minor = 0);

  // Shorthands over the bus.
  std::vector<uint32_t> list();
  Answer set_count(uint32_t count);
  Answer query(uint32_t drive_id, uint32_t output_length = 1024);
  Answer mount_path(uint32_t drive_id, const std::string& path);
  Answer unmount(uint32_t drive_id);

 private:
  bool ok_ = false;
  // Declared before the kernel: the kernel drops the devices first.
  corv::platform::DriverObject driver_;
  std::unique_ptr<corv::platform::Kernel> kernel_;
  corv::platform::DeviceRef physical_;
  corv::platform::DeviceRef bus_device_;
  BusContext* bus_ = nullptr;
};

std::vector<uint8_t> u32_bytes(uint32_t value);

// A pass-through record in the caller's width, with the CDB given.
struct PassThrough {
  std::vector<uint8_t> cdb;
  uint8_t target_id = 0;
  uint8_t path_id = 0;
  uint8_t data_in = 1;
  uint32_t data_length = 0;
  uint32_t data_offset = 0;    // 0x4D004: where the data lies in the buffer
  uint32_t sense_length = 0;
  uint32_t sense_offset = 0;
  uint64_t pointer_value = 0;  // 0x4D014: the caller's pointer (never used)
};
std::vector<uint8_t> encode_record(const PassThrough& pt, bool caller_is_32bit);
corv::SCSI_PASS_THROUGH decode_record(const std::vector<uint8_t>& output, bool caller_is_32bit);

// CDBs.
std::vector<uint8_t> inquiry_cdb(uint8_t allocation);
std::vector<uint8_t> read10_cdb(uint32_t lba, uint16_t count);
std::vector<uint8_t> test_unit_ready_cdb();

}  // namespace ondrel::control_test
