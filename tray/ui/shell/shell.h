#pragma once
// What leaves the program: web and folder addresses opened with the desktop's
// handler, and the companion image editor started as its own process. Tests
// install a recording shell, so that no browser or program starts.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace corv::ui {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens `address` as the shell verb "open" would (shown normally). Whether
  // a handler took it; callers do not report a failure.
  virtual bool open_url(const QUrl& address) = 0;
  // Starts `program` with `arguments`, no working folder, detached.
  virtual bool start_program(const QString& program, const QStringList& arguments) = 0;
};

// The shell in use: the desktop's unless a test installed another.
Shell& shell();

// Installs `replacement` (not owned); null restores the desktop's shell.
void install_shell(Shell* replacement);

// QDesktopServices::openUrl (xdg-open) and QProcess::startDetached.
class DesktopShell final : public Shell {
 public:
  bool open_url(const QUrl& address) override;
  bool start_program(const QString& program, const QStringList& arguments) override;
};

}  // namespace corv::ui
