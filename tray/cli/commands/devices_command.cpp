// corvadelctl devices: the drives the device layer finds, physical and virtual.
#include <string>

#include "shared/folders/runtime_directory.h"
#include "tray/app/device/control_driver_transport.h"
#include "tray/app/device/started_layer.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "devices";

int run(CliContext& context, const Arguments& args) {
  if (!args.empty()) return context.usage_error(kSynopsis, "devices takes no arguments");
  // The device layer is started for the runtime directory from the global options, or the resolved
  // default, and does not use context.driver().
  app::DeviceLayer& layer = app::started_device_layer(
      context.options().runtime_directory.value_or(host::resolve_runtime_directory()));
  // acquire() and release() bracket every use of the layer, including reading the reason for
  // missing virtual drives.
  layer.acquire();
  const std::vector<app::CDC_CDROM_INFO> drives = layer.drive_list();
  // The printed index is the drive's position in drive_list().
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const app::CDC_CDROM_INFO& d = drives[i];
    context.print(std::to_string(i) + "\t" + d.source + "\t" + d.name_text() + "\t" + d.transport + "\t" +
                  (d.accessible ? "accessible" : "not accessible"));
  }
  const std::string missing = layer.virtual_drives_missing_reason();
  layer.release();
  // Notes go to standard error so that only the tab-separated lines reach standard output, and the
  // command exits with kExitSuccess even when virtual drives are missing.
  if (!missing.empty()) context.error(missing);
  // This note is printed on every run.
  context.error(app::kOtherTransportsUnavailable);
  return kExitSuccess;
}

const CommandRegistration kRegistration({
    "devices",
    kSynopsis,
    "show the CD/DVD drives that images can be made from",
    "Prints one line per drive, in the order they were found: its index, the\n"
    "name make-image takes as SOURCE (a device path such as /dev/sr0, or a\n"
    "virtual drive's identifier as list prints it), its name, its transport\n"
    "(\"sg\" for the machine's own drives, \"ondrel\" for virtual drives) and\n"
    "\"accessible\" or \"not accessible\" (the user may not open it, or a\n"
    "virtual drive has no letter), separated by tabs. When the daemon cannot\n"
    "be reached its drives are missing, and standard error says why.\n"
    "The CD control driver and ASPI transports do not exist on this platform.",
    run,
});

}  // namespace
}  // namespace corv::cli
