#pragma once
// A stand-in for the driver core in the socket server tests. It makes the
// devices the server routes to: the bus "\Device\ondrel", the control device
// "\Device\ondrel0", and a drive with a CD-ROM device "\Device\CdRom3" on top
// that the mount manager links as E:. Its answers depend on the control code
// (below); it logs opens, closes, cleanups and cancels as "<device> <what>".
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "driver/platform/io/device.h"
#include "driver/platform/kernel.h"

namespace corv::host::testing {

inline constexpr uint32_t kEcho = 0x222000;     // output = input; the direct bytes reversed
inline constexpr uint32_t kWhoAmI = 0x222004;   // output = the device's label
inline constexpr uint32_t kBlock = 0x222008;    // pending until release_blocked() or cancelled
inline constexpr uint32_t kFail = 0x22200C;     // STATUS_INVALID_DEVICE_STATE, Information 4
inline constexpr uint32_t kCaller = 0x222010;   // output = {32-bit caller, irql}
inline constexpr uint32_t kBigInfo = 0x222014;  // success with Information 1000

class EchoDriver {
 public:
  // Makes the devices. REQUIRES: the kernel outlives this object.
  explicit EchoDriver(platform::Kernel& kernel);

  // Waits until `count` requests are blocked in the driver (at most 10 s).
  bool wait_blocked(std::size_t count);
  // Completes every blocked request that is still the driver's.
  void release_blocked();
  // Waits until `event` has been logged (at most 10 s).
  bool wait_event(const std::string& event);
  std::vector<std::string> events();

  struct Extension;

 private:
  NTSTATUS dispatch(platform::Device& device, platform::Request& request);
  static void cancel(platform::Device* device, platform::Request& request);
  void log(const std::string& event);

  platform::DriverObject driver_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<platform::Request*> blocked_;
};

}  // namespace corv::host::testing
