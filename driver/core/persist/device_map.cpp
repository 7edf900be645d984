// The SCSI device map: volatile keys under
// "\Registry\Machine\Hardware\DeviceMap\Scsi" in which the system and tools
// look up SCSI ports and their devices.
//
//   Scsi Port <port>                                   Driver = "ondrel"
//     SCSI Bus 0
//       Initiator Id 255
//       Target Id <slot>
//         Logical Unit Id 0                            Type, DeviceType,
//                                                      Identifier, InquiryData
#include <string>
#include <vector>

#include "driver/core/bus/bus_context.h"
#include "driver/core/bus/bus_names.h"
#include "driver/core/persist/persistence.h"
#include "driver/core/scsi/inquiry_data.h"
#include "driver/platform/kernel.h"
#include "shared/text/utf16.h"

namespace ondrel {
namespace {

using corv::platform::Registry;
using corv::platform::RegistryKey;

constexpr uint32_t kBusNumber = 0;  // path id
// The initiator key is only created; no values are ever written to it.
constexpr uint32_t kInitiatorId = 255;
constexpr uint32_t kLogicalUnit = 0;
constexpr std::string_view kPeripheralType = "CdRomPeripheral";

// Each path extends its parent's. For example, port 2 and target 5 give the map path followed by
// Scsi Port 2, SCSI Bus 0, Target Id 5 and Logical Unit Id 0.
std::string port_key_path(uint32_t port) {
  return std::string(corv::platform::kScsiDeviceMapPath) + "\\Scsi Port " + std::to_string(port);
}
std::string bus_key_path(uint32_t port) { return port_key_path(port) + "\\SCSI Bus " + std::to_string(kBusNumber); }
std::string initiator_key_path(uint32_t port) {
  return bus_key_path(port) + "\\Initiator Id " + std::to_string(kInitiatorId);
}
std::string target_key_path(uint32_t port, uint32_t target) {
  return bus_key_path(port) + "\\Target Id " + std::to_string(target);
}
std::string logical_unit_key_path(uint32_t port, uint32_t target) {
  return target_key_path(port, target) + "\\Logical Unit Id " + std::to_string(kLogicalUnit);
}

// REG_SZ data: UTF-16LE with its NUL.
std::vector<uint8_t> reg_sz(std::string_view text) {
  // Text that fails conversion is stored as the two terminating zero bytes alone. Each UTF-16 unit
  // is written low byte first, so 'A' becomes 0x41 then 0x00.
  std::u16string wide = corv::platform::utf8_to_utf16(text).value_or(u"");
  std::vector<uint8_t> out;
  out.reserve((wide.size() + 1) * 2);
  for (char16_t c : wide) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

void set_text(RegistryKey& key, std::string_view name, std::string_view text) {
  key.set_value(name, corv::platform::REG_SZ, reg_sz(text));
}

// Volatile keys are not kept across a restart. The function returns null on failure, and callers
// that only need the key to exist drop the result.
std::unique_ptr<RegistryKey> create_volatile(Registry& registry, const std::string& path) {
  std::unique_ptr<RegistryKey> key;
  if (!corv::nt_success(registry.create_key(path, corv::platform::REG_OPTION_VOLATILE, &key))) return nullptr;
  return key;
}

// A key that cannot be opened is left alone without any report.
void delete_key(Registry& registry, const std::string& path) {
  std::unique_ptr<RegistryKey> key;
  if (corv::nt_success(registry.open_key(path, &key))) key->delete_key();
}

Registry& registry_of(DriverGlobals& driver) { return driver.kernel->registry(); }

}  // namespace

// The target id is the drive's slot. The target key is created before the unit key that lies under
// it, and the unit's four values are written only when its key was created. The empty drive record
// is saved only when the caller asks for it.
void write_target_keys(DriveRecord& drive, bool with_empty_record) {
  Registry& registry = registry_of(*drive.driver);
  const uint32_t port = drive.drive.address.port_number;
  const uint32_t target = drive.slot();
  create_volatile(registry, target_key_path(port, target));
  if (std::unique_ptr<RegistryKey> unit = create_volatile(registry, logical_unit_key_path(port, target))) {
    set_text(*unit, "Type", kPeripheralType);
    set_text(*unit, "DeviceType", kPeripheralType);
    set_text(*unit, "Identifier", inquiry_data::kIdentification);
    unit->set_value("InquiryData", corv::platform::REG_BINARY, kInquiryData);
  }
  if (with_empty_record) save_empty_drive_record(drive);
}

// The unit key is removed before the target key above it. The drive's saved values are deleted
// along with the keys.
void delete_target_keys(DriveRecord& drive) {
  Registry& registry = registry_of(*drive.driver);
  const uint32_t port = drive.drive.address.port_number;
  delete_key(registry, logical_unit_key_path(port, drive.slot()));
  delete_key(registry, target_key_path(port, drive.slot()));
  delete_drive_values(drive);
}

// Clears whatever delete_port_keys removes first, then creates the port, bus and initiator keys,
// each parent before its child. The Driver value is set only when the port key could be created.
void write_port_keys(BusContext& bus) {
  delete_port_keys(bus);
  Registry& registry = registry_of(*bus.driver);
  if (std::unique_ptr<RegistryKey> port = create_volatile(registry, port_key_path(bus.port_number))) {
    set_text(*port, "Driver", kDriverName);
  }
  create_volatile(registry, bus_key_path(bus.port_number));
  create_volatile(registry, initiator_key_path(bus.port_number));
}

void delete_port_keys(BusContext& bus) {
  Registry& registry = registry_of(*bus.driver);
  std::unique_ptr<RegistryKey> port;
  // When the port key cannot be opened, nothing is deleted. Otherwise the initiator and bus keys
  // go before the port key itself.
  if (!corv::nt_success(registry.open_key(port_key_path(bus.port_number), &port))) return;
  delete_key(registry, initiator_key_path(bus.port_number));
  delete_key(registry, bus_key_path(bus.port_number));
  port->delete_key();
}

}  // namespace ondrel
