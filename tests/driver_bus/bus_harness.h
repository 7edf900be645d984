#pragma once
// A kernel stand-in on a private state folder with the driver loaded into it,
// for tests of the bus, its drives, the queue and persistence. Destroying the
// harness unloads the driver and tears the kernel down; the state folder stays
// with the caller, so a second harness on it is a restart.
#include <memory>
#include <string>
#include <vector>

#include "driver/core/bus/bus_context.h"
#include "driver/core/bus/driver_config.h"
#include "driver/platform/io/device.h"
#include "driver/platform/kernel.h"

namespace ondrel::testing {

class BusHarness {
 public:
  explicit BusHarness(const std::string& state_dir, const corv::platform::KernelConfig& base = {},
                      const DriverConfig& config = {});
  ~BusHarness();
  BusHarness(const BusHarness&) = delete;
  BusHarness& operator=(const BusHarness&) = delete;

  // Adds the root-enumerated device (AddDevice and start) and waits until the
  // drives it made are started.
  corv::NTSTATUS add_bus();
  // Waits until every bus relations query the platform has queued is answered.
  void settle();

  corv::platform::Kernel& kernel() { return *kernel_; }
  corv::platform::DriverObject& driver() { return driver_; }
  corv::platform::Device& physical() { return *physical_; }
  // The bus device and its extension ("\Device\ondrel").
  corv::platform::DeviceRef bus_device();
  BusContext& bus();
  DriverGlobals& globals() { return *bus().driver; }

  // The parameters key's path.
  std::string parameters_path() const { return driver_.registry_path + "\\parameters"; }
  // A value under the parameters key; empty when it does not exist.
  bool read_parameter(const std::string& name, std::vector<uint8_t>* bytes, uint32_t* type = nullptr);
  void write_parameter(const std::string& name, uint32_t type, const std::vector<uint8_t>& bytes);

 private:
  corv::platform::DriverObject driver_;
  std::unique_ptr<corv::platform::Kernel> kernel_;
  corv::platform::DeviceRef physical_;
  bool unloaded_ = false;
};

// Slot of each present drive, in creation order.
std::vector<uint32_t> present_slots(BusContext& bus);

// Sends a fresh Plug and Play request (status preset to "not supported", as
// the platform sends them) to `device` and waits for it.
std::unique_ptr<corv::platform::Request> send_pnp(corv::platform::Device& device, uint8_t minor);
// Sends a power request and waits for it.
std::unique_ptr<corv::platform::Request> send_power(corv::platform::Device& device, uint8_t minor,
                                                    corv::platform::PowerType type, uint32_t state,
                                                    corv::platform::Irql irql = corv::platform::Irql::kPassive);
// Sends a request of `major` with no parameters and waits for it.
std::unique_ptr<corv::platform::Request> send_major(corv::platform::Device& device, uint8_t major);

}  // namespace ondrel::testing
