/*
 * Runs the iSCSI listener. The constructor fills the context every connection shares; start binds
 * a nonblocking listening socket, opens a stop pipe and publishes the portal, then starts
 * accept_loop. accept_loop polls the socket and the pipe's read end and hands each accepted socket
 * to a worker that runs a Connection on it. stop writes to the pipe, then joins the accept thread
 * before the workers and closes the descriptors.
 */
#include "driver/iscsi/target/iscsi_target.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/control_client/socket_io.h"
#include "shared/log/log_line.h"
#include "shared/target_names/target_names.h"

namespace corv::iscsi {
namespace {

constexpr int kBacklog = 32;

void log_line(const std::string& text) { log::line(log::Priority::kNotice, "iscsi: " + text); }

}  // namespace

IscsiTarget::IscsiTarget(platform::Kernel& kernel, TargetConfig config, std::string runtime_directory)
    : config_(std::move(config)), portal_file_(std::move(runtime_directory) + "/" + std::string(kPortalFileName)) {
  context_.kernel = &kernel;
  context_.config = &config_;
  context_.log = log_line;
  context_.sessions = &sessions_;
  context_.next_tsih = [this] {
    uint16_t tsih = 0;
    while (tsih == 0) tsih = ++tsih_;
    return tsih;
  };
}

IscsiTarget::~IscsiTarget() { stop(); }

bool IscsiTarget::start(std::string* message) {
  // The configured address carries no port, so any colon marks it as IPv6.
  const bool v6 = config_.address.find(':') != std::string::npos;
  sockaddr_storage address{};
  socklen_t size = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(config_.port);
    ::inet_pton(AF_INET6, config_.address.c_str(), &a->sin6_addr);
    size = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(config_.port);
    ::inet_pton(AF_INET, config_.address.c_str(), &a->sin_addr);
    size = sizeof *a;
  }
  listen_fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int on = 1;
  if (listen_fd_ >= 0) ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The steps short-circuit, so errno comes from the first call that failed.
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listen_fd_, kBacklog) != 0 || ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    const std::string reason = std::strerror(errno);
    *message = "cannot listen on " + config_.address + ":" + std::to_string(config_.port) + ": " + reason;
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  // Reads the bound address back, so a configured port of 0 is replaced by the port the system
  // chose.
  size = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  const uint16_t port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                 : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  // IPv6 gets brackets so the port's colon stays distinct, e.g. "[::1]:3260".
  portal_ = (v6 ? "[" + config_.address + "]" : config_.address) + ":" + std::to_string(port);
  // The byte stop writes is never read here, so this end stays readable once stop has begun.
  context_.stop_fd = stop_pipe_[0];
  // Written whole, then renamed, so a reader never sees half a portal.
  const std::string temporary = portal_file_ + ".new";
  if (FILE* file = std::fopen(temporary.c_str(), "w")) {
    std::fprintf(file, "%s\n", portal_.c_str());
    // On failure only the temporary is removed; start still succeeds without a portal file.
    if (std::fclose(file) != 0 || std::rename(temporary.c_str(), portal_file_.c_str()) != 0) {
      std::remove(temporary.c_str());
    }
  }
  // Started last, once the listening socket and the stop pipe exist, since accept_loop polls both.
  accept_thread_ = std::thread([this] { accept_loop(); });
  return true;
}

void IscsiTarget::stop() {
  // A negative listen_fd_ means never started or already stopped, so the destructor's call after
  // an explicit stop does nothing.
  if (listen_fd_ < 0) return;
  std::remove(portal_file_.c_str());
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(stop_pipe_[1], &byte, 1);
  // The accept thread is joined first so no new worker can start after workers_.join(false).
  if (accept_thread_.joinable()) accept_thread_.join();
  workers_.join(false);
  ::close(listen_fd_);
  listen_fd_ = -1;
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
  stop_pipe_[0] = stop_pipe_[1] = -1;
}

void IscsiTarget::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // The one-second timeout brings the loop back to workers_.join(true) even when nothing
    // arrives.
    if (::poll(fds, 2, 1000) < 0 && errno != EINTR) return;
    // Stop is checked before accepting, so connections still queued are not served after stop.
    if (fds[1].revents != 0) return;
    workers_.join(true);
    if (fds[0].revents == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // Out of descriptors: let the backlog wait instead of spinning.
      if (errno == EMFILE || errno == ENFILE) ::usleep(100000);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The inner scope destroys the Connection before its socket is closed.
    workers_.start([this, fd] {
      {
        Connection connection(fd, context_);
        connection.run();
      }
      ::close(fd);
    });
  }
}

}  // namespace corv::iscsi
