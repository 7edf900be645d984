#pragma once
// Whole reads and writes on a non-blocking stream socket that give up when a
// stop descriptor becomes readable or a deadline passes, so that no thread
// ever hangs on one peer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corv::host {

enum class IoResult {
  kOk,
  kEnd,       // the peer closed before the first byte
  kBroken,    // the peer closed in the middle, or the socket failed
  kStopped,   // the stop descriptor became readable
  kTimedOut,  // the deadline passed
};

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// stop_fd < 0: no stop descriptor. No deadline: wait as long as it takes.
// `spin`: for this long after the call, a read that finds no bytes yet tries
// again (yielding the processor in between) before it sleeps in poll. A peer
// that answers within it is seen without the sleep and wake-up, which on a
// virtual machine cost several times a 64 KiB transfer.
IoResult read_exact(int fd, uint8_t* data, std::size_t size, int stop_fd, Deadline deadline = std::nullopt,
                    std::chrono::microseconds spin = std::chrono::microseconds(0));
IoResult write_exact(int fd, const uint8_t* data, std::size_t size, int stop_fd, Deadline deadline = std::nullopt);
// Writes the pieces one after the other as one stream, handing them to the
// socket together (no joining copy). At most kMaxGatherPieces pieces.
inline constexpr std::size_t kMaxGatherPieces = 4;
IoResult write_gather(int fd, std::span<const std::span<const uint8_t>> pieces, int stop_fd,
                      Deadline deadline = std::nullopt);

// Whether the peer has closed its end completely (not merely stopped sending).
bool peer_hung_up(int fd);

// The user id of the process at the other end of a Unix-domain socket.
std::optional<uint32_t> peer_user(int fd);

bool set_nonblocking(int fd);

// A Unix-domain stream socket connected to `path`; -1 with errno set on failure.
int connect_unix(const std::string& path);

}  // namespace corv::host
