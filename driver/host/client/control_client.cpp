/*
 * Client end of a control socket. connect opens a Unix socket and makes it non-blocking. send
 * writes an encoded request within 30 seconds. receive reads the length field, checks it, then
 * reads that many body bytes and decodes them, both reads sharing one deadline. call is send
 * followed by receive.
 */
#include "driver/host/client/control_client.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "driver/host/socket/socket_io.h"
#include "shared/records/endian.h"

namespace corv::host {

std::unique_ptr<ControlClient> ControlClient::connect(const std::string& socket_path, int* error) {
  int fd = connect_unix(socket_path);
  // A socket that cannot be made non-blocking is closed and counts as a failure; errno is saved
  // before close can change it.
  if (fd < 0 || !set_nonblocking(fd)) {
    if (error != nullptr) *error = errno;
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ControlClient>(new ControlClient(fd));
}

ControlClient::~ControlClient() { ::close(fd_); }

bool ControlClient::send(const RequestFrame& frame) { return send_bytes(encode_request(frame)); }

bool ControlClient::send_bytes(std::span<const uint8_t> bytes) {
  return write_exact(fd_, bytes.data(), bytes.size(), -1, std::chrono::steady_clock::now() + std::chrono::seconds(30)) ==
         IoResult::kOk;
}

bool ControlClient::receive(AnswerFrame* answer, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  uint8_t length_field[answer_frame::kFrameLength.width];
  if (read_exact(fd_, length_field, sizeof length_field, -1, deadline) != IoResult::kOk) return false;
  const uint32_t frame_length = load_le32(length_field);
  // The length is checked before the body vector is sized, so a peer's large length field cannot
  // make it allocate without bound.
  if (!answer_length_acceptable(frame_length)) return false;
  std::vector<uint8_t> body(frame_length);
  if (read_exact(fd_, body.data(), body.size(), -1, deadline) != IoResult::kOk) return false;
  return decode_answer_body(body, answer);
}

bool ControlClient::call(const RequestFrame& frame, AnswerFrame* answer, std::chrono::milliseconds timeout) {
  return send(frame) && receive(answer, timeout);
}

bool ControlClient::closed_by_peer(std::chrono::milliseconds timeout) {
  uint8_t byte;
  // A close with bytes of ours still unread arrives as a reset: also an end.
  const IoResult result = read_exact(fd_, &byte, 1, -1, std::chrono::steady_clock::now() + timeout);
  return result == IoResult::kEnd || result == IoResult::kBroken;
}

}  // namespace corv::host
