#pragma once
// The answer record of a capabilities query (pnp_minor::kQueryCapabilities).
// The sender fills in size and version and presets the rest the way the
// platform does; each layer of the stack then adjusts the fields it knows.
// It never crosses a process boundary, so it is a plain structure.
#include <array>
#include <cstdint>

namespace corv::platform {

struct DeviceCapabilities {
  uint16_t size = 64;   // bytes of the platform's record; a driver checks size >= 64
  uint16_t version = 1;
  bool device_d1 = false;
  bool device_d2 = false;
  bool lock_supported = false;
  bool eject_supported = false;
  bool removable = false;
  bool dock_device = false;
  bool unique_id = false;
  bool silent_install = false;
  bool raw_device_ok = false;
  bool surprise_removal_ok = false;
  bool wake_from_d0 = false;
  bool wake_from_d1 = false;
  bool wake_from_d2 = false;
  bool wake_from_d3 = false;
  bool hardware_disabled = false;
  bool non_dynamic = false;
  bool warm_eject_supported = false;
  bool no_display_in_ui = false;
  uint32_t address = 0xFFFFFFFF;
  uint32_t ui_number = 0xFFFFFFFF;
  // Device power state for each system power state (index = system state 0..6).
  std::array<uint32_t, 7> device_state{};
  uint32_t system_wake = 0;
  uint32_t device_wake = 0;
  uint32_t d1_latency = 0;  // [100 us]
  uint32_t d2_latency = 0;  // [100 us]
  uint32_t d3_latency = 0;  // [100 us]
};

}  // namespace corv::platform
