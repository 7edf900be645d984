#pragma once
// The ways a running tray program is asked to end, all ending it as the quit
// message of the original program does: SIGTERM and SIGINT (through a
// self-pipe read on the main thread), and a "quit" line on the program's
// local socket "corvadel.<pid>" in the daemon's runtime folder, which
// `corvadel --quit` sends to every running tray program of the user.
#include <QObject>
#include <QString>

class QLocalServer;
class QSocketNotifier;

namespace corv::ui {

// The line a second start sends.
inline constexpr char kQuitRequest[] = "quit\n";
inline constexpr char kQuitSocketPrefix[] = "corvadel.";

class QuitChannel final : public QObject {
  Q_OBJECT
 public:
  // Listens in `runtime_directory` (owner-only socket) and catches SIGTERM
  // and SIGINT until destroyed.
  explicit QuitChannel(const QString& runtime_directory, QObject* parent = nullptr);
  ~QuitChannel() override;

  // The socket's path; empty when it could not listen (signals still work).
  QString socket_path() const { return socket_path_; }

 signals:
  void quit_requested();

 private:
  void accept_connections();
  void signal_arrived();

  QLocalServer* server_ = nullptr;
  QSocketNotifier* signal_notifier_ = nullptr;
  QString socket_path_;
};

// Sends the quit request to every tray program listening in
// `runtime_directory`. The number that took it.
int send_quit_requests(const QString& runtime_directory);

}  // namespace corv::ui
