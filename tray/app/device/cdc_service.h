#pragma once
// Installing and starting the CD control driver as the kernel service "cdc"
// (NT family up to major version 4). The service control manager is reached
// through ServiceManager, which this platform does not have: tests give
// stand-ins, and at run time the layer stays in direct mode.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv::app {

inline constexpr char kCdcServiceName[] = "cdc";
inline constexpr char kCdcDisplayName[] = "CDRom Control";
inline constexpr char kCdcImagePath[] = "System32\\DRIVERS\\cdc.sys";
inline constexpr char kCdcDriverFile[] = "Drivers\\cdc.sys";  // below the system folder

enum class ServiceState { kStopped, kRunning, kOther, kUnknown };

// The service control manager and the few file operations the set-up needs.
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // False when the service control functions are missing (ADVAPI32.DLL).
  virtual bool functions_found() = 0;
  // Opens the manager with all access.
  virtual bool open_manager() = 0;
  virtual bool open_service(const std::string& name) = 0;
  // A kernel driver started on demand, normal error control, all access.
  virtual bool create_service(const std::string& name, const std::string& display_name,
                              const std::string& image_path) = 0;
  virtual ServiceState query_state() = 0;
  virtual bool start_service() = 0;
  virtual void close_service() = 0;
  virtual void close_manager() = 0;
  virtual std::string system_folder() = 0;
  virtual bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) = 0;
  virtual void delete_file(const std::string& path) = 0;
};

// `<system folder>\Drivers\cdc.sys`, a backslash inserted when the folder
// does not end with one.
std::string cdc_driver_path(const std::string& system_folder);

// Opens (or creates) the service and, when it is stopped, starts it: the
// driver file the program carries (`carried_driver`, when it carries one) is
// written to its place first and deleted again after the start, so that a
// driver file the program did not write itself stays as it was. True when
// the service runs (or is in any state but stopped) or its start succeeded.
bool install_and_start_cdc(ServiceManager& manager, const std::optional<std::vector<uint8_t>>& carried_driver);

}  // namespace corv::app
