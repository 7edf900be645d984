/*
 * Answers the I/O requests sent to devices of the root bus driver. Plug and Play state and query
 * requests succeed at once, a remove completes and then deletes the device, id queries are built
 * from the extension's name, and a target-device relation query returns the device itself. Any
 * other minor code, and every system-control request, is completed with the status the request
 * already holds, while power requests always succeed.
 */
#include "driver/platform/pnp/root_bus.h"

#include "shared/text/utf16.h"

namespace corv::platform {
namespace {

// A name that fails UTF-8 conversion becomes empty, so the id shrinks to the bare "Root\" prefix
// instead of failing the request.
std::u16string wide(const std::string& text) { return utf8_to_utf16(text).value_or(u""); }

NTSTATUS complete_with(Request& request, NTSTATUS status) {
  request.io_status.status = status;
  complete_request(request);
  return status;
}

NTSTATUS root_pnp(Device& device, Request& request) {
  const auto* extension = device.extension_as<RootDeviceExtension>();
  switch (request.minor_function) {
    case pnp_minor::kStartDevice:
    case pnp_minor::kQueryRemoveDevice:
    case pnp_minor::kCancelRemoveDevice:
    case pnp_minor::kQueryStopDevice:
    case pnp_minor::kCancelStopDevice:
    case pnp_minor::kStopDevice:
    case pnp_minor::kSurpriseRemoval:
    case pnp_minor::kQueryPnpDeviceState:
    case pnp_minor::kQueryCapabilities:
      return complete_with(request, STATUS_SUCCESS);
    case pnp_minor::kRemoveDevice: {
      // The status is captured by completing the request first, and the device is deleted only
      // afterwards; nothing reads either of them after the delete.
      NTSTATUS status = complete_with(request, STATUS_SUCCESS);
      delete_device(device);
      return status;
    }
    case pnp_minor::kQueryId:
      switch (request.id_type) {
        case IdType::kDeviceId:
          request.text = u"Root\\" + wide(extension->name);
          return complete_with(request, STATUS_SUCCESS);
        case IdType::kHardwareIds:
          // Hardware ids form a list closed by two NUL characters, so a name "Disk" gives
          // "Root\Disk" followed by two NULs.
          request.text = u"Root\\" + wide(extension->name) + std::u16string(2, u'\0');
          return complete_with(request, STATUS_SUCCESS);
        case IdType::kInstanceId:
          request.text = u"0000";
          return complete_with(request, STATUS_SUCCESS);
        default:
          break;
      }
      break;
    case pnp_minor::kQueryDeviceRelations:
      if (request.relation_type == RelationType::kTargetDevice) {
        request.relations.push_back(device.ref());
        return complete_with(request, STATUS_SUCCESS);
      }
      break;
    default:
      break;
  }
  NTSTATUS status = request.io_status.status;
  complete_request(request);
  return status;
}

NTSTATUS root_power(Device&, Request& request) { return complete_with(request, STATUS_SUCCESS); }

NTSTATUS keep_status(Device&, Request& request) {
  NTSTATUS status = request.io_status.status;
  complete_request(request);
  return status;
}

}  // namespace

void install_root_bus_dispatch(DriverObject& driver) {
  driver.dispatch[major::kPnp] = root_pnp;
  driver.dispatch[major::kPower] = root_power;
  driver.dispatch[major::kSystemControl] = keep_status;
}

}  // namespace corv::platform
