/*
 * Opens the daemon's Unix control sockets, one per entry of kSocketBindings, and serves them.
 * start checks the private runtime folder, takes the folder lock, opens each listener and a stop
 * pipe, then launches one accept thread. That thread polls all listeners plus the pipe's read end,
 * accepts every pending connection, and checks the peer's credentials and the connection limit. It
 * hands each accepted descriptor to a ConnectionThreads worker that runs serve_connection with the
 * listener's context. stop writes to the pipe to wake the poll, joins the accept thread and then
 * every worker, and only then unlinks the sockets, closes descriptors and drops the lock.
 */
#include "driver/host/server/control_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/control_client/control_frame.h"
#include "driver/host/private_folder.h"
#include "shared/control_client/peer_credentials.h"
#include "shared/control_client/socket_io.h"
#include "shared/log/log_line.h"

namespace corv::host {
namespace {

// Connections the kernel may queue per listener before accept takes them.
constexpr int kBacklog = 64;

std::string errno_text(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Closes only a valid descriptor and then marks it -1, so a second stop on the same server closes
// nothing twice.
void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

ControlServer::ControlServer(platform::Kernel& kernel, std::string runtime_directory, ConnectionLimits limits)
    : kernel_(kernel),
      runtime_directory_(std::move(runtime_directory)),
      limits_(limits),
      budget_(limits.max_buffered_bytes) {}

// Stopping here joins every thread before the members those threads point to are destroyed.
ControlServer::~ControlServer() { stop(); }

std::string ControlServer::socket_path(std::string_view socket_name) const {
  return runtime_directory_ + "/" + std::string(socket_name);
}

ServerStart ControlServer::start(std::string* message) {
  if (!prepare_private_folder(runtime_directory_, message)) return ServerStart::kFailed;
  switch (FolderLock::take(runtime_directory_, &lock_, message)) {
    case LockResult::kTaken:
      break;
    case LockResult::kHeldByOther:
      *message = "another ondrel runs on " + runtime_directory_;
      return ServerStart::kAlreadyRunning;
    case LockResult::kFailed:
      return ServerStart::kFailed;
  }
  // A failure on a later binding calls stop, which unlinks and closes the listeners already opened
  // and releases the lock.
  for (const SocketBinding& binding : kSocketBindings) {
    ServerStart result = open_listener(binding, message);
    if (result != ServerStart::kStarted) {
      stop();
      return result;
    }
  }
  // The read end becomes the last pollfd of the accept loop; a byte written by stop wakes the
  // poll.
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    *message = errno_text("cannot make a pipe", errno);
    stop();
    return ServerStart::kFailed;
  }
  // Set here rather than in open_listener because the pipe is made only after every listener is
  // open.
  for (auto& listener : listeners_) listener->context.stop_fd = stop_pipe_[0];
  // Started last: accept_loop reads listeners_ without a lock, so the vector must not change while
  // that thread runs, and stop joins it before clearing the vector.
  accept_thread_ = std::thread([this] { accept_loop(); });
  return ServerStart::kStarted;
}

ServerStart ControlServer::open_listener(const SocketBinding& binding, std::string* message) {
  const std::string path = socket_path(binding.socket_name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path plus its terminating zero, hence >= rather than >.
  if (path.size() >= sizeof address.sun_path) {
    *message = "socket path too long: " + path;
    return ServerStart::kFailed;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // A daemon that answers keeps its socket; a socket nobody answers on is stale.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *message = path + " exists and is not a socket";
      return ServerStart::kFailed;
    }
    // A successful connect means a live process owns the socket; the probe is closed at once.
    int probe = connect_unix(path);
    if (probe >= 0) {
      ::close(probe);
      *message = "a daemon answers on " + path;
      return ServerStart::kAlreadyRunning;
    }
    // ECONNREFUSED (nobody listens) or ENOENT (removed meanwhile), as connect_unix leaves errno,
    // mark the file stale; any other error leaves it untouched.
    if (errno != ECONNREFUSED && errno != ENOENT) {
      *message = errno_text("cannot probe " + path, errno);
      return ServerStart::kFailed;
    }
    // ENOENT here means the file vanished first, which is accepted.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      *message = errno_text("cannot remove the stale " + path, errno);
      return ServerStart::kFailed;
    }
  }

  auto listener = std::make_unique<Listener>();
  // Non-blocking so accept_from can drain the backlog until accept fails, without stalling the
  // loop.
  listener->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener->fd < 0) {
    *message = errno_text("cannot make a socket", errno);
    return ServerStart::kFailed;
  }
  // The socket file gets its mode from the umask at bind: owner only from its
  // first moment. (0077 keeps the folders and files other threads may make
  // meanwhile as they ask: they are 0700 and 0600 anyway.)
  const mode_t previous_umask = ::umask(0077);
  const int bound = ::bind(listener->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved at once so the message reports the bind error whatever later calls do to errno.
  const int bind_error = errno;
  ::umask(previous_umask);
  if (bound != 0) {
    *message = errno_text("cannot bind " + path, bind_error);
    close_fd(&listener->fd);
    return ServerStart::kFailed;
  }
  listener->path = path;
  // With a socket group the file is given to that group with mode 0660; a failure removes the file
  // already bound.
  if (socket_group_ && !share_with_group(path, *socket_group_, 0660, message)) {
    ::unlink(path.c_str());
    close_fd(&listener->fd);
    return ServerStart::kFailed;
  }
  if (::listen(listener->fd, kBacklog) != 0) {
    *message = errno_text("cannot listen on " + path, errno);
    ::unlink(path.c_str());
    close_fd(&listener->fd);
    return ServerStart::kFailed;
  }
  // The context points into this server (kernel, stop flag, buffer budget); stop joins every
  // worker before anything it points to goes away.
  listener->context.kernel = &kernel_;
  listener->context.own_device_name = std::string(binding.device_name);
  listener->context.stopping = &stopping_;
  listener->context.budget = &budget_;
  listener->context.frame_deadline = limits_.frame_deadline;
  // Held by unique_ptr so each Listener keeps its address when the vector grows; worker lambdas
  // keep a pointer to its context.
  listeners_.push_back(std::move(listener));
  return ServerStart::kStarted;
}

void ControlServer::accept_loop() {
  std::vector<pollfd> fds;
  // fds[i] matches listeners_[i], and the pipe comes last, which the check on fds.back() relies
  // on.
  for (auto& listener : listeners_) fds.push_back(pollfd{listener->fd, POLLIN, 0});
  fds.push_back(pollfd{stop_pipe_[0], POLLIN, 0});
  for (;;) {
    for (pollfd& each : fds) each.revents = 0;
    // No timeout: only a connection or the stop byte wakes the loop; a poll error other than EINTR
    // ends it.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A stop byte ends the loop even when connections are pending; those stay in the backlog.
    if (fds.back().revents != 0) break;
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
      if (fds[i].revents != 0) accept_from(*listeners_[i]);
    }
    // Reaps threads whose connection has ended, so finished workers do not pile up until stop.
    workers_.join(true);
  }
}

void ControlServer::accept_from(Listener& listener) {
  for (;;) {
    // Repeats until accept fails (the listener is non-blocking), taking every queued connection
    // after one wakeup.
    int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors: let the backlog wait instead of spinning.
      if (errno == EMFILE || errno == ENFILE) ::usleep(10000);
      return;
    }
    const std::optional<PeerCredentials> peer = peer_credentials(fd);
    // Missing credentials count as a refusal; the log then shows user -1.
    if (!peer || !peer_allowed(peer->uid, peer->gid, socket_group_)) {
      ::close(fd);
      refused_++;
      log::linef(log::Priority::kWarning, "refused a connection on %s from user %ld", listener.path.c_str(),
                 peer ? long(peer->uid) : -1L);
      continue;
    }
    // Counts only threads whose connection has not ended; a finished but unjoined thread no longer
    // counts.
    if (workers_.active() >= limits_.max_connections) {
      turn_away(fd, listener);
      continue;
    }
    // A pointer, not a copy: the context lives in the listener, which stays put until stop has
    // joined the workers.
    const ConnectionContext* context = &listener.context;
    workers_.start([fd, context] { serve_connection(fd, *context); });
  }
}

// The client learns why before the close: the answer frame is what it reads
// for its first request. Logged at most once a second, with the count.
void ControlServer::turn_away(int fd, const Listener& listener) {
  uint8_t header[answer_frame::kHeaderSize];
  encode_answer_header(AnswerHeader{STATUS_TOO_MANY_SESSIONS, 0, 0, 0}, header);
  // Non-blocking and unchecked, so a full socket buffer never stalls the accept thread.
  [[maybe_unused]] const ssize_t sent = ::send(fd, header, sizeof header, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
  turned_away_++;
  turned_away_unlogged_++;
  const auto now = std::chrono::steady_clock::now();
  // Rate limit, kept on the accept thread only: turn-aways at 0.0 s (logged), 0.3 s and 0.7 s
  // leave the count at 2; one at 1.2 s logs a count of 3 and resets it.
  if (now - last_turn_away_log_ >= std::chrono::seconds(1)) {
    log::linef(log::Priority::kWarning, "refused %zu connection(s) on %s: %zu are served already (the limit)",
                 turned_away_unlogged_, listener.path.c_str(), limits_.max_connections);
    turned_away_unlogged_ = 0;
    last_turn_away_log_ = now;
  }
}

void ControlServer::stop() {
  // Set first, so code holding the context's pointer to it can see the stop has begun.
  stopping_ = true;
  if (stop_pipe_[1] >= 0) {
    const char wake = 1;
    // Retried only on EINTR; one byte is enough to wake the poll.
    while (::write(stop_pipe_[1], &wake, 1) < 0 && errno == EINTR) {
    }
  }
  // The accept thread must end before the workers are joined, or it could start new ones during
  // the join.
  if (accept_thread_.joinable()) accept_thread_.join();
  workers_.join(false);
  for (auto& listener : listeners_) {
    ::unlink(listener->path.c_str());
    close_fd(&listener->fd);
  }
  listeners_.clear();
  close_fd(&stop_pipe_[0]);
  close_fd(&stop_pipe_[1]);
  lock_.reset();
}

}  // namespace corv::host
