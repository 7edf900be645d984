// Power requests on a drive device. A drive records its states; when it needs
// more power than the bus has, it asks the bus for D0, and when every drive
// has powered down it lets the bus follow to the most powered state among them.
#include <algorithm>
#include <mutex>
#include <optional>

#include "driver/core/bus/bus_routines.h"
#include "driver/platform/io/power.h"

namespace ondrel {
namespace {

using corv::platform::PowerType;
using corv::platform::Request;
namespace power_minor = corv::platform::power_minor;
namespace device_power = corv::platform::device_power;

// The most powered state among the bus's drives when every one of them is
// below D0; nothing when some drive is in D0 (or there is none).
std::optional<uint32_t> state_for_powered_down_bus(BusContext& bus) {
  std::lock_guard<std::mutex> guard(bus.lock);
  if (bus.drives.empty()) return std::nullopt;
  uint32_t most_powered = device_power::kD3;
  for (const DriveRef& drive : bus.drives) {
    const uint32_t state = drive->device_power.load();
    if (state <= device_power::kD0) return std::nullopt;
    most_powered = std::min(most_powered, state);
  }
  return most_powered;
}

NTSTATUS set_device_power(DriveRecord& drive, Request& request) {
  const uint32_t wanted = request.power_state;
  corv::platform::set_power_state(*drive.self, PowerType::kDevice, wanted);
  drive.device_power.store(wanted);
  BusContext* bus = drive.parent.load();
  if (bus == nullptr) return complete_with(request, corv::STATUS_SUCCESS);

  if (wanted < bus->device_power.load()) {
    // The drive cannot be more powered than its bus: the request completes
    // when the bus is in D0.
    request.mark_pending();
    corv::platform::request_device_power(*bus->physical, power_minor::kSetPower, device_power::kD0,
                                         [&request](NTSTATUS) {
                                           corv::platform::start_next_power_request(request);
                                           complete_with(request, corv::STATUS_SUCCESS);
                                         });
    return corv::STATUS_PENDING;
  }
  if (bus->device_power.load() == device_power::kD0) {
    if (std::optional<uint32_t> state = state_for_powered_down_bus(*bus)) {
      corv::platform::request_device_power(*bus->physical, power_minor::kSetPower, *state, nullptr);
    }
  }
  return complete_with(request, corv::STATUS_SUCCESS);
}

}  // namespace

NTSTATUS drive_power(DriveRecord& drive, Request& request) {
  corv::platform::start_next_power_request(request);
  switch (request.minor_function) {
    case power_minor::kSetPower:
      if (request.power_type == PowerType::kSystem) {
        drive.system_power.store(request.power_state);
        return complete_with(request, corv::STATUS_SUCCESS);
      }
      return set_device_power(drive, request);
    case power_minor::kQueryPower:
      return complete_with(request, corv::STATUS_SUCCESS);
    default:
      return complete_as_is(request);
  }
}

}  // namespace ondrel
