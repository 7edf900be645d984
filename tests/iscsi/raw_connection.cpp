/*
 * Implements the raw test connection: a blocking loopback TCP socket with iSCSI framing built by
 * hand. send lays out the basic header segment, an optional CRC32C header digest, then the data
 * zero-padded to a multiple of four. receive reads that same layout back, with all its reads
 * sharing one deadline. login sends a single Login Request from the security stage straight to
 * full feature phase and returns the status class and detail packed into one number. The public
 * header_digest and cmd_sn are state that callers set before sending.
 */
#include "tests/iscsi/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "driver/iscsi/pdu/crc32c.h"

namespace corv::iscsi::testing {
namespace {

// Loops until size bytes have arrived, polling each time with whatever time is left before
// deadline. It returns false on timeout, poll failure, an orderly close (recv 0) or a recv error,
// and data may then be only partly filled.
bool read_all(int fd, uint8_t* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0) return false;
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace

Pdu make_pdu(uint8_t opcode, uint8_t flags, uint32_t itt) { return make_answer(opcode, flags, itt); }

// When socket or connect fails, fd_ is left at -1, which connected() reports. Every later send or
// receive then fails.
RawConnection::RawConnection(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send_bytes(const std::vector<uint8_t>& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE. A
    // short send continues from at.
    const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += std::size_t(n);
  }
  return true;
}

bool RawConnection::send(Pdu pdu, const std::vector<uint8_t>& data) {
  // pdu is taken by value, so setting its DataSegmentLength leaves the caller's copy untouched.
  // The length excludes the padding added below.
  set_field(pdu.bhs.data(), bhs::kDataSegmentLength, uint32_t(data.size()));
  std::vector<uint8_t> bytes(pdu.bhs.begin(), pdu.bhs.end());
  if (header_digest) {
    bytes.resize(kBhsSize + kDigestSize);
    // The digest covers the header alone and is stored little-endian right after it.
    store_le32(bytes.data() + kBhsSize, crc32c(pdu.bhs.data(), kBhsSize));
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  // (4 - n % 4) % 4 zero bytes are appended: 5 data bytes get 3, and 8 get none.
  bytes.resize(bytes.size() + (4 - data.size() % 4) % 4, 0);
  return send_bytes(bytes);
}

std::optional<Pdu> RawConnection::receive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Pdu pdu;
  if (!read_all(fd_, pdu.bhs.data(), kBhsSize, deadline)) return std::nullopt;
  uint8_t digest[kDigestSize];
  // The header digest is read only to stay in step with the stream; its value is not used.
  if (header_digest && !read_all(fd_, digest, sizeof digest, deadline)) return std::nullopt;
  const uint32_t length = pdu.field(bhs::kDataSegmentLength);
  // Reads the data rounded up to four bytes (length 5 reads 8), then trims back to length so
  // padding never appears in data.
  pdu.data.resize((length + 3) & ~3u);
  if (!read_all(fd_, pdu.data.data(), pdu.data.size(), deadline)) return std::nullopt;
  pdu.data.resize(length);
  return pdu;
}

// Anything the target still sends is read and dropped. An orderly close or a connection reset
// counts as closed, while a timeout or any other error does not.
bool RawConnection::closed_by_target(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  uint8_t buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0) return false;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

int RawConnection::login(const std::string& target, const std::vector<std::string>& extra_keys) {
  // T=1, CSG=security (0), NSG=full feature (3).
  Pdu pdu = make_pdu(opcode::kLoginRequest | bhs::kImmediateBit, 0x83, 1);
  // Every RawConnection presents the same fixed ISID, with 0x80 in its first byte and 0x01 in its
  // last.
  pdu.bhs[login::kIsid.offset] = 0x80;
  pdu.bhs[login::kIsid.offset + 5] = 0x01;
  set_field(pdu.bhs.data(), bhs::kCmdSN, cmd_sn);
  std::vector<uint8_t> text;
  auto add = [&](const std::string& pair) {
    text.insert(text.end(), pair.begin(), pair.end());
    text.push_back(0);
  };
  add("InitiatorName=iqn.2026-12.org.example:raw");
  add(target.empty() ? "SessionType=Discovery" : "SessionType=Normal");
  if (!target.empty()) add("TargetName=" + target);
  add("AuthMethod=None");
  for (const std::string& key : extra_keys) add(key);
  // The caller's header_digest setting is saved and then restored after the answer, so it applies
  // to every PDU after login.
  const bool digest = header_digest;
  header_digest = false;  // digests start after the login
  if (!send(pdu, text)) return -1;
  const std::optional<Pdu> answer = receive();
  header_digest = digest;
  if (!answer || answer->opcode() != opcode::kLoginResponse) return -1;
  // Class goes in the high byte and detail in the low byte, so 0 means success and class 2 detail
  // 1 gives 0x0201.
  return int(answer->field(login::kStatusClass) << 8 | answer->field(login::kStatusDetail));
}

}  // namespace corv::iscsi::testing
