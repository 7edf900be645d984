#pragma once
// A small bus driver for the Plug and Play tests: a bus device on a
// root-enumerated physical device, and child devices it reports in its bus
// relations until the test marks them missing. It logs every Plug and Play
// request its devices get as "<label> <request>".
#include <mutex>
#include <string>
#include <vector>

#include "driver/platform/io/device.h"
#include "driver/platform/kernel.h"

namespace corv::platform::fakes {

class FakeBus {
 public:
  explicit FakeBus(Kernel& kernel);

  DriverObject& driver() { return driver_; }
  Device* bus() const { return bus_; }

  int initial_children = 2;
  bool refuse_query_remove = false;
  // Hardware ids of the children made from now on.
  std::vector<std::string> child_hardware_ids = {"FAKE\\CdRom&Ven_Test", "GenCdRom"};

  // Makes a child (present) and asks for the bus relations.
  Device* add_child();
  // Marks a child absent and asks for the bus relations.
  void mark_missing(Device* child);

  std::vector<std::string> take_events();

  struct Extension;

 private:
  NTSTATUS bus_pnp(Device& device, Request& request);
  NTSTATUS child_pnp(Device& device, Request& request);
  Device* make_child();
  void log(const std::string& event);

  Kernel& kernel_;
  DriverObject driver_;
  Device* bus_ = nullptr;
  DeviceRef physical_;
  std::mutex mutex_;
  std::vector<Device*> children_;
  int next_label_ = 0;
  std::vector<std::string> events_;
};

// "start", "remove", ... for a PnP minor function.
std::string pnp_minor_name(uint8_t minor);

}  // namespace corv::platform::fakes
