#pragma once
// A shell that records what the program would open or start, instead of
// launching a browser or a program. Installed while it lives.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

#include "tray/ui/shell/shell.h"

namespace corv::ui::testing {

class RecordingShell final : public Shell {
 public:
  RecordingShell() { install_shell(this); }
  ~RecordingShell() override { install_shell(nullptr); }
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;

  struct Started {
    QString program;
    QStringList arguments;
  };
  std::vector<QUrl> opened;
  std::vector<Started> started;

  bool open_url(const QUrl& address) override {
    opened.push_back(address);
    return true;
  }
  bool start_program(const QString& program, const QStringList& arguments) override {
    started.push_back({program, arguments});
    return true;
  }
};

}  // namespace corv::ui::testing
