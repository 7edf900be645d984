/*
 * Turns SIGTERM, SIGINT and a quit line on a per-process local socket into one quit_requested
 * signal on the main thread. The signal handler only writes a byte to a non-blocking self-pipe. A
 * QSocketNotifier on the read end calls signal_arrived, which drains the pipe and emits the
 * signal. The server listens on the prefix plus the process id in the runtime folder, reads one
 * line per connection, and answers "ok" to the quit line before emitting. send_quit_requests is
 * the client side: it tries each socket file with the prefix and counts the ones that answered.
 */
#include "tray/ui/start/quit_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

namespace corv::ui {
namespace {

// The self-pipe: the handler writes one byte, the main thread reads it.
int signal_pipe[2] = {-1, -1};

// Runs in signal context, so it only calls write. errno is saved and restored because write may
// change it under the code the signal interrupted.
void on_stop_signal(int) {
  const int saved = errno;
  const char byte = 1;
  // The result is ignored: the pipe is non-blocking, so if it is full the byte is dropped rather
  // than blocking the handler, and one unread byte already wakes the notifier.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

// Used for each wait in send_quit_requests (connect, write, answer), per socket.
constexpr int kConnectTimeoutMs = 2000;  // [ms]
constexpr qint64 kLongestRequest = 64;    // [bytes]

}  // namespace

QuitChannel::QuitChannel(const QString& runtime_directory, QObject* parent) : QObject(parent) {
  // O_NONBLOCK keeps the handler from blocking and lets the drain loop end. O_CLOEXEC keeps the
  // pipe out of started programs. If pipe2 fails, no handler is installed and signal_notifier_
  // stays null, which the destructor relies on.
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    signal_notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(signal_notifier_, &QSocketNotifier::activated, this, &QuitChannel::signal_arrived);
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
  }

  server_ = new QLocalServer(this);
  // Restricts connecting to the user who owns the socket.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString path = QDir(runtime_directory).filePath(kQuitSocketPrefix + QString::number(::getpid()));
  // A socket file left by an earlier program with this process id.
  QLocalServer::removeServer(path);
  // If listening fails, socket_path_ stays empty and only the signals can end the program.
  if (server_->listen(path)) {
    socket_path_ = path;
    connect(server_, &QLocalServer::newConnection, this, &QuitChannel::accept_connections);
  }
}

QuitChannel::~QuitChannel() {
  // The default actions are restored before the pipe is closed, so a late signal cannot write to a
  // closed descriptor.
  if (signal_notifier_ != nullptr) {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
  }
  server_->close();
}

void QuitChannel::accept_connections() {
  while (QLocalSocket* connection = server_->nextPendingConnection()) {
    // Each connection deletes itself once the peer has gone, so no list of connections is kept.
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    const auto read_request = [this, connection] {
      // One request line; anything else is ignored.
      if (!connection->canReadLine()) {
        // With no full line yet, the connection waits for more bytes unless more than 64 are
        // already buffered, in which case it is dropped.
        if (connection->bytesAvailable() > kLongestRequest) connection->abort();
        return;
      }
      const QByteArray line = connection->readLine(kLongestRequest);
      // The match is exact, newline included: "quit\n" is answered, while "QUIT\n" or "quit" plus
      // other text just gets a disconnect.
      if (line == kQuitRequest) {
        // The answer is written and flushed before the emit, so the client sees "ok" before the
        // program starts to quit.
        connection->write("ok\n");
        connection->flush();
        emit quit_requested();
      }
      connection->disconnectFromServer();
    };
    connect(connection, &QLocalSocket::readyRead, this, read_request);
    // Bytes that came with the connection itself.
    QTimer::singleShot(0, connection, read_request);
  }
}

void QuitChannel::signal_arrived() {
  char bytes[16];
  // Reads until the empty non-blocking pipe returns -1, so several signals that arrived together
  // produce a single quit_requested.
  while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
  }
  emit quit_requested();
}

int send_quit_requests(const QString& runtime_directory) {
  const QDir folder(runtime_directory);
  int told = 0;
  // QDir::System is needed because socket files are not listed as regular files.
  for (const QString& name : folder.entryList({QString(kQuitSocketPrefix) + "*"}, QDir::System | QDir::Files)) {
    QLocalSocket socket;
    socket.connectToServer(folder.filePath(name));
    // A socket file with no server behind it, such as one left by a program that died, fails to
    // connect and is skipped.
    if (!socket.waitForConnected(kConnectTimeoutMs)) continue;
    socket.write(kQuitRequest);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs)) continue;
    // The answer says the program took the request.
    if (socket.waitForReadyRead(kConnectTimeoutMs) && socket.readLine(16) == "ok\n") ++told;
    socket.disconnectFromServer();
  }
  return told;
}

}  // namespace corv::ui
