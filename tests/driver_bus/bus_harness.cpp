/*
 * Runs the driver inside a platform kernel whose state lives in a given folder. The constructor
 * loads the driver as "ondrel" and runs its entry routine, and add_bus then adds the root device
 * and waits for PnP work to finish. bus_device and bus find the bus by its name and return its
 * BusContext. The parameter helpers read and write values under parameters_path() in the kernel's
 * registry. The free functions build PnP, power or other requests, send them to one device, and
 * hand each request back so the test can inspect its status.
 */
#include "tests/driver_bus/bus_harness.h"

#include <gtest/gtest.h>

#include "driver/core/bus/bus_names.h"
#include "driver/core/bus/driver_entry.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/pnp/pnp_manager.h"

namespace ondrel::testing {

using corv::platform::Kernel;
using corv::platform::KernelConfig;

BusHarness::BusHarness(const std::string& state_dir, const KernelConfig& base, const DriverConfig& config) {
  KernelConfig kernel_config = base;
  kernel_config.state_directory = state_dir;
  EXPECT_EQ(Kernel::create(kernel_config, &kernel_), corv::STATUS_SUCCESS);
  EXPECT_EQ(kernel_->load_driver(driver_, "ondrel"), corv::STATUS_SUCCESS);
  EXPECT_EQ(driver_entry(driver_, driver_.registry_path, config), corv::STATUS_SUCCESS);
}

// PnP work is left to finish first, then the driver's unload routine runs while the kernel still
// exists, and the kernel is released last.
BusHarness::~BusHarness() {
  if (kernel_) kernel_->pnp().wait_until_idle();
  if (driver_.unload) driver_.unload(driver_);
  kernel_.reset();
}

// The status is that of add_root_device, but settle runs in every case, so any PnP work the call
// started is done before the caller looks at the bus.
corv::NTSTATUS BusHarness::add_bus() {
  corv::NTSTATUS status = kernel_->pnp().add_root_device(driver_, "ondrel", &physical_);
  settle();
  return status;
}

void BusHarness::settle() { kernel_->pnp().wait_until_idle(); }

corv::platform::DeviceRef BusHarness::bus_device() {
  corv::platform::DeviceRef device;
  kernel_->names().lookup_device(kBusDeviceName, &device);
  return device;
}

// Only meaningful once the bus device exists (after add_bus), since the looked-up device is used
// without a check.
BusContext& BusHarness::bus() { return *bus_device()->extension_as<BusContext>(); }

// Returns false and leaves both outputs untouched when the key or the value is missing. type may
// be null when the caller only wants the bytes.
bool BusHarness::read_parameter(const std::string& name, std::vector<uint8_t>* bytes, uint32_t* type) {
  std::unique_ptr<corv::platform::RegistryKey> key;
  if (!corv::nt_success(kernel_->registry().open_key(parameters_path(), &key))) return false;
  corv::platform::StoredValue value;
  if (!corv::nt_success(key->read_value(name, &value))) return false;
  *bytes = value.data;
  if (type != nullptr) *type = value.type;
  return true;
}

// The key is created non-volatile if it is missing. An ASSERT failure returns from this helper
// only.
void BusHarness::write_parameter(const std::string& name, uint32_t type, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<corv::platform::RegistryKey> key;
  ASSERT_EQ(kernel_->registry().create_key(parameters_path(), corv::platform::REG_OPTION_NON_VOLATILE, &key),
            corv::STATUS_SUCCESS);
  ASSERT_EQ(key->set_value(name, type, bytes), corv::STATUS_SUCCESS);
}

// Holds bus.lock while walking the drives and lists the slots of present drives only, in the order
// bus.drives holds them.
std::vector<uint32_t> present_slots(BusContext& bus) {
  std::lock_guard<std::mutex> guard(bus.lock);
  std::vector<uint32_t> slots;
  for (const DriveRef& drive : bus.drives) {
    if (drive->present) slots.push_back(drive->slot());
  }
  return slots;
}

std::unique_ptr<corv::platform::Request> send_pnp(corv::platform::Device& device, uint8_t minor) {
  std::unique_ptr<corv::platform::Request> request = corv::platform::build_pnp_request(minor);
  corv::platform::send_request(device, *request);
  return request;
}

std::unique_ptr<corv::platform::Request> send_power(corv::platform::Device& device, uint8_t minor,
                                                    corv::platform::PowerType type, uint32_t state,
                                                    corv::platform::Irql irql) {
  // The status starts as STATUS_NOT_SUPPORTED, the status a power request keeps if no handler sets
  // one, so the caller can tell whether anything completed it.
  auto request = std::make_unique<corv::platform::Request>();
  request->major_function = corv::platform::major::kPower;
  request->minor_function = minor;
  request->power_type = type;
  request->power_state = state;
  request->caller.irql = irql;
  request->io_status.status = corv::STATUS_NOT_SUPPORTED;
  corv::platform::send_request(device, *request);
  return request;
}

// Only the major function is set; every other field keeps its default.
std::unique_ptr<corv::platform::Request> send_major(corv::platform::Device& device, uint8_t major) {
  auto request = std::make_unique<corv::platform::Request>();
  request->major_function = major;
  corv::platform::send_request(device, *request);
  return request;
}

}  // namespace ondrel::testing
