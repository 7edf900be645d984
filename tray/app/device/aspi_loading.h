#pragma once
// Loading the ASPI manager and finding its CD-ROM drives (consumer
// platform). The manager library is reached through AspiManager, which this
// platform cannot supply (it has no ASPI manager): tests give stand-ins, and
// at run time the layer stays in direct mode.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tray/app/device/aspi_transport.h"

namespace corv::app {

inline constexpr uint8_t kAspiStatusNoAdapters = 0xE8;  // SS_NO_ADAPTERS
inline constexpr uint8_t kAspiAllAdapters = 255;
inline constexpr uint32_t kAspiTimeout = 14400;  // SC_GETSET_TIMEOUTS value
inline constexpr uint8_t kDeviceTypeCdrom = 5;
inline constexpr char kAspiLibraryName[] = "wnaspi32.dll";
inline constexpr char kAspiMissingText[] = "Not found wnaspi32.dll,Please install it!";
inline constexpr char kAspiMissingCaption[] = "ERROR";
inline constexpr char kAspiStartFailedText[] = "Occur error when initializing aspi ";

// The ASPI manager library as the layer uses it.
class AspiManager {
 public:
  virtual ~AspiManager() = default;
  // Loads the library with both entry points (GetASPI32SupportInfo,
  // SendASPI32Command); false when the library or either one is missing.
  virtual bool load() = 0;
  // Writes the manager files the program carries (the library and the
  // driver it needs) into the system folder; false when it carries none or
  // they cannot be written.
  virtual bool install_carried_files() = 0;
  // GetASPI32SupportInfo: status in the high byte of the low word, the host
  // adapter count in the low byte.
  virtual uint32_t support_info() = 0;
  // SC_GETSET_TIMEOUTS with SRB_DIR_OUT set; its SRB status.
  virtual uint8_t set_timeouts(uint8_t adapter, uint8_t target, uint8_t lun, uint32_t timeout) = 0;
  // SC_HA_INQUIRY; its SRB status, and the 16 adapter-unique bytes.
  virtual uint8_t adapter_inquiry(uint8_t adapter, std::array<uint8_t, 16>* unique) = 0;
  // SC_GET_DEV_TYPE; its SRB status, and the peripheral device type.
  virtual uint8_t device_type(uint8_t adapter, uint8_t target, uint8_t lun, uint8_t* type) = 0;
  // SC_EXEC_SCSI_CMD requests.
  virtual AspiPort& port() = 0;
};

// A message box: text, caption (no owner window).
using MessageShower = std::function<void(const std::string& text, const std::string& caption)>;

// Loads the manager (after installing the carried files once when the first
// load fails) and starts it: with status SS_COMP and at least one adapter,
// sets the timeouts of every adapter, target and logical unit to 14400 and
// succeeds. Otherwise shows the message of the failure and fails.
bool load_aspi(AspiManager& manager, const MessageShower& show);

struct AspiDrive {
  uint32_t address = 0;  // adapter << 16 | target
  std::string name;      // vendor and product of the INQUIRY answer
};

// The CD-ROM drives of every adapter; false (nothing found) when the
// manager's status is neither SS_COMP nor SS_NO_ADAPTERS. A target counts
// when SC_GET_DEV_TYPE completes with type 5 and an INQUIRY through
// SC_EXEC_SCSI_CMD succeeds with peripheral device type 5.
bool enumerate_aspi_drives(AspiManager& manager, std::vector<AspiDrive>* drives);

}  // namespace corv::app
