/*
 * Gets the CD control driver service in place and running through a ServiceManager. It opens the
 * manager, then the service, creating the service only when opening fails. It starts the service
 * only when it is stopped, and the carried driver file exists just for that start.
 */
#include "tray/app/device/cdc_service.h"

namespace corv::app {

std::string cdc_driver_path(const std::string& system_folder) {
  std::string path = system_folder;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + kCdcDriverFile;
}

bool install_and_start_cdc(ServiceManager& manager, const std::optional<std::vector<uint8_t>>& carried_driver) {
  if (!manager.functions_found() || !manager.open_manager()) return false;
  if (!manager.open_service(kCdcServiceName) &&
      !manager.create_service(kCdcServiceName, kCdcDisplayName, kCdcImagePath)) {
    manager.close_manager();
    return false;
  }
  bool ok = true;
  const ServiceState state = manager.query_state();
  if (state == ServiceState::kStopped) {
    const std::string path = cdc_driver_path(manager.system_folder());
    // A failed or skipped write does not stop the start attempt; it only keeps the delete from
    // running.
    const bool written = carried_driver && manager.write_file(path, *carried_driver);
    ok = manager.start_service();
    manager.close_service();
    if (written) manager.delete_file(path);
  } else {
    // Running or any other known state counts as success; only an unknown state fails.
    ok = state != ServiceState::kUnknown;
    manager.close_service();
  }
  manager.close_manager();
  return ok;
}

}  // namespace corv::app
