/*
 * Uses the same pattern as the prompts: shell() returns an installed, unowned replacement when one
 * is set, else a function-local DesktopShell that forwards to QDesktopServices::openUrl and
 * QProcess::startDetached.
 */
#include "tray/ui/shell/shell.h"

#include <QDesktopServices>
#include <QProcess>

namespace corv::ui {
namespace {
Shell* installed = nullptr;
}  // namespace

Shell& shell() {
  static DesktopShell desktop;
  return installed != nullptr ? *installed : desktop;
}

void install_shell(Shell* replacement) { installed = replacement; }

bool DesktopShell::open_url(const QUrl& address) { return QDesktopServices::openUrl(address); }

bool DesktopShell::start_program(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace corv::ui
