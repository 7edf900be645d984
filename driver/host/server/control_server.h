#pragma once
// The control sockets of the daemon: "ondrel" and "ondrel0" in the runtime
// folder, standing for the devices "\Device\ondrel" and "\Device\ondrel0".
//
// start():
//   - makes the runtime folder (mode 0700) when missing, and refuses one that
//     is not private to the daemon's user (private_folder.h);
//   - takes the lock file "ondrel.lock" there, and refuses to start when
//     another daemon holds it or answers on one of the sockets;
//   - replaces a stale socket file (one nobody answers on); refuses to touch a
//     path that is not a socket;
//   - binds both sockets, made with mode 0700 by the umask in force at bind
//     (never widened, never changed by path afterwards), and listens.
// Each accepted connection is checked: its peer must be the daemon's own user
// or root (or, with a socket group, a member of it), else it is closed at once. Each connection is served by its own
// thread (connection.h), so a slow or misbehaving client holds up nobody else.
// At most ConnectionLimits::max_connections are served at once; a connection
// beyond that is logged, answered STATUS_TOO_MANY_SESSIONS (an answer frame
// the client reads as the answer to its first request) and closed.
//
// stop() ends the listening, stops every connection (pending requests are
// cancelled; devices opened get cleanup and close), removes the socket files
// and releases the lock. The destructor stops.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/host/access/socket_group.h"
#include "driver/host/folder_lock.h"
#include "driver/host/server/connection.h"
#include "driver/host/server/connection_threads.h"
#include "driver/platform/kernel.h"

namespace corv::host {

struct SocketBinding {
  std::string_view socket_name;
  std::string_view device_name;
};
inline constexpr SocketBinding kSocketBindings[] = {{"ondrel", "\\Device\\ondrel"}, {"ondrel0", "\\Device\\ondrel0"}};

enum class ServerStart { kStarted, kAlreadyRunning, kFailed };

class ControlServer {
 public:
  ControlServer(platform::Kernel& kernel, std::string runtime_directory, ConnectionLimits limits = {});
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Before start(): share the sockets with `group` (access/socket_group.h).
  void set_socket_group(std::optional<SocketGroup> group) { socket_group_ = std::move(group); }
  // *message tells why when it does not start.
  ServerStart start(std::string* message);
  void stop();

  std::string socket_path(std::string_view socket_name) const;
  // Connections closed at once because their peer was another user.
  std::size_t refused_connections() const { return refused_.load(); }
  // Connections closed at once because max_connections were being served.
  std::size_t turned_away_connections() const { return turned_away_.load(); }

 private:
  struct Listener {
    int fd = -1;
    std::string path;
    ConnectionContext context;
  };
  ServerStart open_listener(const SocketBinding& binding, std::string* message);
  void accept_loop();
  void accept_from(Listener& listener);
  void turn_away(int fd, const Listener& listener);

  platform::Kernel& kernel_;
  std::string runtime_directory_;
  ConnectionLimits limits_;
  std::optional<SocketGroup> socket_group_;
  BufferBudget budget_;
  std::unique_ptr<FolderLock> lock_;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::thread accept_thread_;
  ConnectionThreads workers_;
  std::atomic<std::size_t> refused_{0};
  std::atomic<std::size_t> turned_away_{0};
  std::chrono::steady_clock::time_point last_turn_away_log_{};
  std::size_t turned_away_unlogged_ = 0;  // accept thread only
};

}  // namespace corv::host
