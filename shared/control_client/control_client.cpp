#include "shared/control_client/control_client.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "shared/control_client/peer_credentials.h"
#include "shared/control_client/socket_io.h"
#include "shared/records/endian.h"

namespace corv::host {
namespace {

constexpr auto kSendTimeout = std::chrono::seconds(30);
// How long receive looks for the answer before it sleeps: a read of 64 KiB
// from a page-cached image is answered within it.
constexpr auto kAnswerSpin = std::chrono::microseconds(50);

}  // namespace

std::unique_ptr<ControlClient> ControlClient::connect(const std::string& socket_path, int* error) {
  int fd = connect_unix(socket_path);
  if (fd < 0 || !set_nonblocking(fd)) {
    if (error != nullptr) *error = errno;
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // Nothing is sent (a mount record may carry a password) to a listener that
  // is not the daemon (peer_credentials.h says whom the client trusts).
  if (!trusted_daemon(fd, socket_path)) {
    ::close(fd);
    if (error != nullptr) *error = EPERM;
    errno = EPERM;
    return nullptr;
  }
  return std::unique_ptr<ControlClient>(new ControlClient(fd));
}

ControlClient::~ControlClient() { ::close(fd_); }

// The header and the frame's two byte runs go to the socket together, without
// being joined into one buffer first.
bool ControlClient::send(const RequestFrame& frame) {
  uint8_t header[request_frame::kHeaderSize];
  encode_request_header(frame, header);
  const std::span<const uint8_t> pieces[] = {header, frame.input, frame.direct};
  return write_gather(fd_, pieces, -1, std::chrono::steady_clock::now() + kSendTimeout) == IoResult::kOk;
}

bool ControlClient::send_bytes(std::span<const uint8_t> bytes) {
  return write_exact(fd_, bytes.data(), bytes.size(), -1, std::chrono::steady_clock::now() + kSendTimeout) ==
         IoResult::kOk;
}

// The output and direct bytes are read straight into the answer's vectors,
// whose storage is reused when the caller passes the same answer again.
bool ControlClient::receive(AnswerFrame* answer, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  uint8_t header_bytes[answer_frame::kHeaderSize];
  if (read_exact(fd_, header_bytes, sizeof header_bytes, -1, deadline, kAnswerSpin) != IoResult::kOk) return false;
  AnswerHeader header;
  if (!decode_answer_header(header_bytes, &header)) return false;
  answer->status = header.status;
  answer->information = header.information;
  answer->output.resize(header.output_length);
  answer->direct.resize(header.direct_length);
  return read_exact(fd_, answer->output.data(), header.output_length, -1, deadline) == IoResult::kOk &&
         read_exact(fd_, answer->direct.data(), header.direct_length, -1, deadline) == IoResult::kOk;
}

// A daemon that refuses the connection (too many clients) answers once and
// closes, possibly before the request is sent: that answer is still read.
bool ControlClient::call(const RequestFrame& frame, AnswerFrame* answer, std::chrono::milliseconds timeout) {
  if (send(frame)) return receive(answer, timeout);
  return receive(answer, std::min<std::chrono::milliseconds>(timeout, std::chrono::seconds(1)));
}

bool ControlClient::closed_by_peer(std::chrono::milliseconds timeout) {
  uint8_t byte;
  // A close with bytes of ours still unread arrives as a reset: also an end.
  const IoResult result = read_exact(fd_, &byte, 1, -1, std::chrono::steady_clock::now() + timeout);
  return result == IoResult::kEnd || result == IoResult::kBroken;
}

}  // namespace corv::host
