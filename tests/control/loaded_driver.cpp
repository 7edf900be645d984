/*
 * Starts the driver inside its own kernel and talks to it as a client program would. The
 * constructor creates the kernel with the given state directory, loads the driver, runs
 * driver_entry, adds the root device, looks up the bus device by its name, and waits for plug and
 * play to settle; if any step fails it returns early and ok() stays false. call builds a device
 * control request, sends it, and copies the status, Information, the returned bytes and the
 * caller's buffer into an Answer. The shorthand methods and free helpers build the input bytes
 * that bus_call and call send.
 */
#include "tests/control/loaded_driver.h"

#include "driver/core/bus/bus_names.h"
#include "driver/core/bus/driver_entry.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"

namespace ondrel::control_test {

using corv::platform::Request;

LoadedDriver::LoadedDriver(const std::string& state_dir) {
  corv::platform::KernelConfig config;
  config.state_directory = state_dir;
  // Every early return leaves ok_ false, and the fixture checks it through ok(); later members
  // such as bus_ stay null.
  if (corv::platform::Kernel::create(config, &kernel_) != corv::STATUS_SUCCESS) return;
  if (kernel_->load_driver(driver_, "ondrel") != corv::STATUS_SUCCESS) return;
  if (driver_entry(driver_, driver_.registry_path) != corv::STATUS_SUCCESS) return;
  if (kernel_->pnp().add_root_device(driver_, "ondrel", &physical_) != corv::STATUS_SUCCESS) return;
  if (kernel_->names().lookup_device(kBusDeviceName, &bus_device_) != corv::STATUS_SUCCESS) return;
  bus_ = bus_of_device(*bus_device_);
  // The settle lets the first relations query finish, so the drives are present before any test
  // asks for them.
  settle();
  // A successful start also needs the bus device to carry a bus context; ok_ reflects that check.
  ok_ = bus_ != nullptr;
}

// As the daemon stops: the bus stays (removing it would delete the saved
// drives), the worker stops, and the kernel drops the devices.
LoadedDriver::~LoadedDriver() {
  // Plug and play stops before the driver's unload routine runs, and the device references go
  // before the kernel that owns the devices.
  if (kernel_) kernel_->pnp().stop();
  if (driver_.unload) driver_.unload(driver_);
  physical_.reset();
  bus_device_.reset();
  kernel_.reset();
}

DriverGlobals& LoadedDriver::globals() { return *bus_->driver; }

DriveRef LoadedDriver::drive_in_slot(uint32_t slot) { return find_present_drive_in_slot(*bus_, slot); }

void LoadedDriver::settle() { kernel_->pnp().wait_until_idle(); }

corv::NTSTATUS LoadedDriver::remove_bus() { return kernel_->pnp().remove_root_device(*physical_); }

Answer LoadedDriver::call(corv::platform::Device& device, const ControlCall& c) {
  auto request = corv::platform::build_device_control_request(c.code, c.input, c.output_length);
  request->caller_is_32bit = c.caller_is_32bit;
  request->caller_buffer = c.direct;
  Answer answer;
  // The returned status is the request's own; Information is read from io_status after completion.
  answer.status = corv::platform::send_request(device, *request);
  answer.information = request->io_status.information;
  // Only the bytes a buffered caller would get back are copied, so on an error the output is
  // empty, as the Answer comment describes.
  const auto out = corv::platform::copied_output(*request);
  answer.output.assign(out.begin(), out.end());
  // For the direct form, this is the caller buffer as the driver left it after the request.
  answer.direct = request->caller_buffer;
  return answer;
}

Answer LoadedDriver::bus_call(uint32_t code, std::vector<uint8_t> input, uint32_t output_length) {
  return call(*bus_device_, {code, std::move(input), output_length});
}

corv::NTSTATUS LoadedDriver::send_major(corv::platform::Device& device, uint8_t major, uint8_t minor) {
  Request request;
  request.major_function = major;
  request.minor_function = minor;
  return corv::platform::send_request(device, request);
}

std::vector<uint32_t> LoadedDriver::list() {
  // The output has room for 72 bytes, an 8-byte head plus 16 four-byte ids; a failed call or an
  // undecodable list fails the test and yields an empty vector.
  const Answer a = bus_call(corv::IOCTL_VDRIVE_LIST, {}, 8 + 4 * 16);
  EXPECT_EQ(a.status, corv::STATUS_SUCCESS);
  auto ids = corv::decode_drive_list(a.output.data(), a.output.size());
  EXPECT_TRUE(ids.has_value());
  return ids.value_or(std::vector<uint32_t>{});
}

// The output length 4 gives room for one 32-bit value in the answer.
Answer LoadedDriver::set_count(uint32_t count) { return bus_call(corv::IOCTL_VDRIVE_SET_COUNT, u32_bytes(count), 4); }

Answer LoadedDriver::query(uint32_t drive_id, uint32_t output_length) {
  return bus_call(corv::IOCTL_VDRIVE_QUERY, u32_bytes(drive_id), output_length);
}

// The mount request is built in its path form, and the driver returns no output for it.
Answer LoadedDriver::mount_path(uint32_t drive_id, const std::string& path) {
  return bus_call(corv::IOCTL_VDRIVE_MOUNT, corv::build_path_mount_request(drive_id, path), 0);
}

Answer LoadedDriver::unmount(uint32_t drive_id) { return bus_call(corv::IOCTL_VDRIVE_UNMOUNT, u32_bytes(drive_id), 0); }

// Little-endian encoding: 5 becomes 05 00 00 00.
std::vector<uint8_t> u32_bytes(uint32_t value) {
  std::vector<uint8_t> b(4);
  corv::store_le32(b.data(), value);
  return b;
}

std::vector<uint8_t> encode_record(const PassThrough& pt, bool caller_is_32bit) {
  corv::SCSI_PASS_THROUGH r;
  r.length = uint16_t(corv::pass_through_size(caller_is_32bit));
  r.path_id = pt.path_id;
  r.target_id = pt.target_id;
  r.cdb_length = uint8_t(pt.cdb.size());
  r.sense_info_length = uint8_t(pt.sense_length);
  r.data_in = pt.data_in;
  r.data_transfer_length = pt.data_length;
  r.time_out_value = 10;
  // The direct form puts the caller's pointer here and the buffered form puts the offset of the
  // data in the system buffer; a zero pointer_value chooses the offset.
  r.data_buffer = pt.pointer_value != 0 ? pt.pointer_value : pt.data_offset;
  r.sense_info_offset = pt.sense_offset;
  // At most 16 CDB bytes are copied into the record's fixed CDB array.
  for (std::size_t i = 0; i < pt.cdb.size() && i < 16; ++i) r.cdb[i] = pt.cdb[i];
  std::vector<uint8_t> bytes(corv::pass_through_size(caller_is_32bit));
  corv::encode_pass_through(r, bytes.data(), caller_is_32bit);
  return bytes;
}

corv::SCSI_PASS_THROUGH decode_record(const std::vector<uint8_t>& output, bool caller_is_32bit) {
  EXPECT_GE(output.size(), corv::pass_through_size(caller_is_32bit));
  // If the output is too short, the expectation above fails and a value-initialized record is
  // returned, so the status and length fields read as 0.
  if (output.size() < corv::pass_through_size(caller_is_32bit)) return {};
  return corv::decode_pass_through(output.data(), caller_is_32bit);
}

std::vector<uint8_t> inquiry_cdb(uint8_t allocation) { return {0x12, 0, 0, 0, allocation, 0}; }

// READ(10) carries the LBA big-endian at bytes 2–5 and the block count at bytes 7–8; lba 16 gives
// 00 00 00 10.
std::vector<uint8_t> read10_cdb(uint32_t lba, uint16_t count) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = 0x28;
  corv::store_be32(cdb.data() + 2, lba);
  corv::store_be16(cdb.data() + 7, count);
  return cdb;
}

std::vector<uint8_t> test_unit_ready_cdb() { return std::vector<uint8_t>(6, 0); }

}  // namespace ondrel::control_test
