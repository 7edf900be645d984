#pragma once
// The mount flow of the drive menu ("Mount ..." of one drive, after the user
// picked a file) and the command-line mount ("/shext" "MOUNT_FILES" drive
// path), both ending in the driver client's mount requests.
//
// Menu mount, for the chosen path:
//   1. unmount the drive, whatever it holds (the result is ignored); query it
//      (the platform's volume query of its letter's root has no counterpart
//      here);
//   2. a UIF image (by its trailer, whatever the extension):
//      a. version above 4: "This version doesn't support this UIF file, ..."
//         and stop;
//      b. autoverify on: verify the digest with the verification window;
//         failure: "Failed to verify UIF image, ..." and stop;
//      c. open it once for reading; a protected image asks for its password
//         (at most three attempts); failure ends the flow without a message;
//      d. mount it as a path with the password (empty for an unprotected
//         image); refused: "Failed to mount CD/DVD image!";
//   3. any other image: mount_image (the request by extension); failure:
//      "Fail to mount CD/DVD image!".
// Every message has the caption "ERROR". The two mount failures add a second
// line saying why (see mount_failure_reason.h). A mount that fails after the
// unmount leaves the drive empty.
//
// Command-line mount: the path's quotes are stripped; when the drive cannot
// be queried nothing happens; else the drive is unmounted and steps 2 and 3
// follow, without the version test 2a (an image above version 4 then fails
// its open in 2c, silently).
#include <cstdint>
#include <string>
#include <string_view>

#include "tray/app/client/settings_store.h"
#include "tray/app/client/zvxdapi.h"
#include "tray/app/flows/mount_ui.h"
#include "tray/app/flows/uif_mount_steps.h"

namespace corv::app {

enum class MountOutcome {
  kMounted,
  kDriveNotQueried,     // command line: the drive could not be queried; nothing done
  kUnsupportedVersion,  // UIF version above 4 (menu mount); message shown
  kVerifyFailed,        // message shown
  kUifOpenFailed,       // wrong or cancelled passwords, damaged file; no message
  kProtectedRefused,    // the driver refused the UIF mount; message shown
  kMountFailed,         // request not built or refused; message shown
};

struct MountFlowContext {
  Zvxdapi& driver;
  const SettingsStore& settings;
  UifMountSteps& uif;
  MountUi& ui;
};

// Menu mount of `path` into `drive_id` (the file dialog has been answered).
MountOutcome mount_from_menu(const MountFlowContext& context, uint32_t drive_id, const std::string& path);

// Command-line mount; `raw_path` as given on the command line.
MountOutcome mount_from_command_line(const MountFlowContext& context, uint32_t drive_id, std::string_view raw_path);

}  // namespace corv::app
