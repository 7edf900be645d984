/*
 * Runs the tray program from its arguments, which lead to one of several ends. --quit tells
 * running copies to quit. A failed driver open shows an error and returns 0.
 * --mount-in-first-drive PATH mounts and returns, and the shell-extension command lines either
 * mount and return or just return. Otherwise the main form runs in the event loop until a quit
 * request. The device layer and the drive-name opener are set up before the driver opens, and
 * after a successful open the driver is closed on every path.
 */
#include "tray/ui/start/start_up.h"

#include <QApplication>
#include <QFile>
#include <QSystemTrayIcon>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/folders/runtime_directory.h"
#include "tray/app/client/settings_store.h"
#include "tray/app/client/zvxdapi.h"
#include "tray/app/device/started_layer.h"
#include "tray/app/flows/driver_open_failure.h"
#include "tray/app/flows/first_drive_mount.h"
#include "tray/app/flows/mount_flow.h"
#include "tray/app/flows/reader_uif_mount_steps.h"
#include "tray/app/flows/shext_command_line.h"
#include "tray/app/reasons/daemon_unreachable.h"
#include "tray/app/texts.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/prompts/prompts.h"
#include "tray/ui/start/quit_channel.h"
#include "tray/ui/tray/main_form.h"
#include "tray/ui/tray/qt_mount_ui.h"

namespace corv::ui {
namespace {

constexpr char kQuitOption[] = "--quit";
// The desktop entry's "Mount in a virtual drive": the option and one path.
constexpr char kMountInFirstDriveOption[] = "--mount-in-first-drive";

// Returns 1 when no program confirmed, so a script can tell; for example, if two copies run and
// one answers, the result is 0.
int quit_running_programs(const std::string& runtime_directory) {
  const int told = send_quit_requests(QFile::decodeName(QByteArray::fromStdString(runtime_directory)));
  if (told == 0) {
    std::fprintf(stderr, "corvadel: no running tray program found in %s\n", runtime_directory.c_str());
    return 1;
  }
  return 0;
}

void say_no_notification_area() {
  // The view is not null-terminated, so its length is passed explicitly with %.*s.
  std::fprintf(stderr, "corvadel: %.*s\n", static_cast<int>(app::texts::kNoNotificationArea.size()),
               app::texts::kNoNotificationArea.data());
}

}  // namespace

bool notification_area_available() {
  // Exactly "1" forces the menu-window mode even where a tray exists; any other value is ignored.
  if (qEnvironmentVariable("CORVADEL_NO_TRAY") == "1") return false;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

int run_corvadel(QApplication& application, const QStringList& arguments) {
  const std::string runtime_directory = host::resolve_runtime_directory();
  // Matched case-insensitively and only as the sole argument; "--quit" followed by anything else
  // falls through to the later parsing.
  if (arguments.size() == 1 && arguments[0].compare(kQuitOption, Qt::CaseInsensitive) == 0) {
    return quit_running_programs(runtime_directory);
  }

  // Initialised and released once (started_device_layer does both); the
  // make-image window acquires it again when it needs the drives.
  app::started_device_layer(runtime_directory);
  app::install_drive_name_opener(runtime_directory);

  app::Zvxdapi driver;
  if (!driver.open_driver(runtime_directory)) {
    const std::string reason = app::daemon_unreachable_text(driver.socket_tried(), driver.open_error());
    // Shown through prompts() so a test can script it. The program still exits with 0.
    prompts().message(nullptr, MessageKind::error, qtext(app::texts::kCaptionError),
                      qtext(app::driver_open_failure_text()) + "\n\n" + qtext(reason), MessageButtons::ok);
    return 0;
  }

  application.setApplicationDisplayName(qtext(app::texts::kApplicationTitle));
  // Closing a box while no window is visible must not end a tray program.
  application.setQuitOnLastWindowClosed(false);

  const app::SettingsStore settings(app::default_settings_locations());
  app::ReaderUifMountSteps uif;

  // Checked before parse_start_command, so the path after the option is never read as another
  // option.
  if (arguments.size() == 2 && arguments[0].compare(kMountInFirstDriveOption, Qt::CaseInsensitive) == 0) {
    QtMountUi ui(nullptr);
    const app::MountOutcome outcome =
        app::mount_into_first_drive({driver, settings, uif, ui}, QFile::encodeName(arguments[1]).toStdString());
    // Only kDriveNotQueried gets a message from this line; other outcomes get none here.
    if (outcome == app::MountOutcome::kDriveNotQueried) ui.show_error(app::texts::kCaptionError, app::texts::kMountFailed);
    driver.close_driver();
    return 0;
  }

  std::vector<std::string> raw;
  for (const QString& argument : arguments) raw.push_back(QFile::encodeName(argument).toStdString());
  const app::StartCommand command = app::parse_start_command(raw);
  // Every action but kTray ends the program here, and only kMountAndQuit mounts anything.
  if (command.action != app::StartAction::kTray) {
    if (command.action == app::StartAction::kMountAndQuit) {
      QtMountUi ui(nullptr);
      app::mount_from_command_line({driver, settings, uif, ui}, command.drive_id, command.image_path);
    }
    driver.close_driver();
    return 0;
  }

  const bool tray = notification_area_available();
  // Without a notification area the reason goes to stderr and the main form runs as a menu window
  // instead.
  if (!tray) say_no_notification_area();
  int exit_code = 0;
  {
    TZellDiscMainForm main_form({driver, settings, uif},
                                tray ? TrayPresence::notification_area : TrayPresence::menu_window);
    QuitChannel quit(QFile::decodeName(QByteArray::fromStdString(runtime_directory)));
    // A signal or socket request makes exec return, which leaves the scope.
    QObject::connect(&quit, &QuitChannel::quit_requested, &application, &QCoreApplication::quit);
    exit_code = application.exec();
  }
  driver.close_driver();
  return exit_code;
}

}  // namespace corv::ui
