/*
 * Moves whole buffers over non-blocking stream sockets. read_exact and write_gather retry recv and
 * sendmsg until every byte has moved. When the socket would block they sleep in wait_ready, which
 * polls the socket together with an optional stop descriptor and a steady-clock deadline. The
 * socket must already be non-blocking, or the calls block inside recv or sendmsg and the stop
 * descriptor and deadline are never consulted. The remaining helpers ask about the peer or open
 * and configure Unix-domain sockets.
 */
#include "shared/control_client/socket_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corv::host {
namespace {

// Waits until `fd` is ready for `events`; the same results as the callers.
IoResult wait_ready(int fd, short events, int stop_fd, Deadline deadline) {
  for (;;) {
    int timeout_ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return IoResult::kTimedOut;
      // The poll timeout is capped at 60 s and the time left is recomputed on every pass, so a
      // deadline 150 s away is waited for as 60, 60 and then 30 s.
      timeout_ms = static_cast<int>(std::min<int64_t>(left.count(), 60000));
    }
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    int n = ::poll(fds, stop_fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoResult::kBroken;
    }
    // A poll timeout only happens with a deadline; the next pass finds no time left and returns
    // kTimedOut.
    if (n == 0) continue;
    // Stop is checked before readiness, so it wins even when data is also waiting.
    if (stop_fd >= 0 && (fds[1].revents & POLLIN) != 0) return IoResult::kStopped;
    // Any revents bit counts as ready, POLLHUP and POLLERR included; the caller's next recv or
    // sendmsg then reports the close or failure.
    if (fds[0].revents != 0) return IoResult::kOk;
  }
}

}  // namespace

IoResult read_exact(int fd, uint8_t* data, std::size_t size, int stop_fd, Deadline deadline,
                    std::chrono::microseconds spin) {
  // The spin window is measured from entry, not from each empty read.
  const auto spin_until = std::chrono::steady_clock::now() + spin;
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::recv(fd, data + done, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // recv returns 0 on an orderly close: kEnd only when nothing arrived in this call, so a peer
    // closing after 3 of 8 bytes gives kBroken.
    if (n == 0) return done == 0 ? IoResult::kEnd : IoResult::kBroken;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::kBroken;
    if (spin.count() > 0 && std::chrono::steady_clock::now() < spin_until) {
      ::sched_yield();
      continue;
    }
    IoResult ready = wait_ready(fd, POLLIN, stop_fd, deadline);
    if (ready != IoResult::kOk) return ready;
  }
  return IoResult::kOk;
}

IoResult write_gather(int fd, std::span<const std::span<const uint8_t>> pieces, int stop_fd, Deadline deadline) {
  // The iovec array is fixed at kMaxGatherPieces, so a longer list is refused before anything is
  // sent.
  if (pieces.size() > kMaxGatherPieces) return IoResult::kBroken;
  iovec vectors[kMaxGatherPieces];
  std::size_t count = 0;
  for (std::span<const uint8_t> piece : pieces) {
    // Dropping empty pieces means input that is all empty leaves count at 0 and returns kOk
    // without a system call.
    if (piece.empty()) continue;
    vectors[count++] = iovec{const_cast<uint8_t*>(piece.data()), piece.size()};
  }
  std::size_t first = 0;  // the first vector with bytes left
  while (first < count) {
    msghdr message{};
    message.msg_iov = vectors + first;
    message.msg_iovlen = count - first;
    // MSG_NOSIGNAL makes a closed peer fail with EPIPE, which becomes kBroken, instead of raising
    // SIGPIPE.
    ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::kBroken;
      IoResult ready = wait_ready(fd, POLLOUT, stop_fd, deadline);
      if (ready != IoResult::kOk) return ready;
      continue;
    }
    // Step over what was sent: whole vectors, then into the first partial one.
    auto sent = static_cast<std::size_t>(n);
    while (first < count && sent >= vectors[first].iov_len) sent -= vectors[first++].iov_len;
    // Example: pieces of 10 and 20 bytes with 15 sent; the first vector is stepped over and sent
    // becomes 5, so the second vector starts 5 bytes in with 15 left.
    if (first < count) {
      vectors[first].iov_base = static_cast<uint8_t*>(vectors[first].iov_base) + sent;
      vectors[first].iov_len -= sent;
    }
  }
  return IoResult::kOk;
}

IoResult write_exact(int fd, const uint8_t* data, std::size_t size, int stop_fd, Deadline deadline) {
  const std::span<const uint8_t> one[] = {{data, size}};
  return write_gather(fd, one, stop_fd, deadline);
}

bool peer_hung_up(int fd) {
  pollfd one = {fd, 0, 0};
  // With no events requested and a zero timeout, poll still reports POLLHUP and POLLERR, and it
  // does not wait.
  return ::poll(&one, 1, 0) == 1 && (one.revents & (POLLHUP | POLLERR)) != 0;
}

std::optional<uint32_t> peer_user(int fd) {
  struct ucred credentials;
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(credentials.uid);
}

bool set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int connect_unix(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path exactly as long as sun_path is
  // rejected.
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close may change errno, so the connect error is saved and restored for the caller.
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace corv::host
