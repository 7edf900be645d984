// What an iSCSI initiator sends: the PDU reader on a connection's socket, and
// the key=value text of Login and Text requests with the negotiation of the
// operational keys. The first input byte picks the part (bit 2) and, for the
// reader, the digests in use (bits 0 and 1).
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/iscsi/login/session_parameters.h"
#include "driver/iscsi/pdu/pdu_io.h"
#include "driver/iscsi/text/text_keys.h"

using namespace corv::iscsi;

namespace {

// The text of one data segment: a parse that succeeds must survive writing the
// pairs back, and the negotiation's answer must itself be well-formed text.
void text_segment(std::span<const uint8_t> bytes) {
  const std::optional<TextPairs> pairs = parse_text(bytes);
  if (!pairs) return;
  std::vector<uint8_t> written;
  for (const auto& [key, value] : *pairs) append_text(&written, key, value);
  const std::optional<TextPairs> again = parse_text(written);
  if (!again || *again != *pairs) __builtin_trap();

  OperationalNegotiation negotiation;
  std::vector<uint8_t> answer;
  if (!negotiation.negotiate(*pairs, &answer)) return;
  negotiation.finish(&answer);
  if (!answer.empty() && !parse_text(answer)) __builtin_trap();
  const SessionParameters& p = negotiation.parameters();
  if (p.initiator_max_recv_segment == 0 || p.max_burst == 0 || p.first_burst > p.max_burst) __builtin_trap();
}

// The bytes as a stream from an initiator that then closes: every PDU read
// must hold no more data than the limit allows.
void stream(std::span<const uint8_t> bytes, const Digests& digests) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
  int buffer = 1 << 20;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fds[1], bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += std::size_t(n);
  }
  ::shutdown(fds[1], SHUT_WR);
  int stop[2];
  if (::pipe(stop) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  Pdu pdu;
  for (;;) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const PduRead read = read_pdu(fds[0], stop[0], digests, kTargetMaxRecvSegment, deadline, &pdu);
    if (read != PduRead::kOk) break;
    if (pdu.data.size() > kTargetMaxRecvSegment) __builtin_trap();
    const uint8_t op = pdu.opcode();
    if (op == opcode::kLoginRequest || op == opcode::kTextRequest) text_segment(pdu.data);
  }
  for (int fd : {fds[0], fds[1], stop[0], stop[1]}) ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  if (data[0] & 4) {
    text_segment(bytes);
  } else {
    stream(bytes, Digests{(data[0] & 1) != 0, (data[0] & 2) != 0});
  }
  return 0;
}
