#pragma once
// A bare TCP connection to the target that sends hand-made PDUs, for what no
// well-behaved initiator sends: malformed PDUs, and silence where an answer
// is due.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/iscsi/pdu/pdu.h"

namespace corv::iscsi::testing {

class RawConnection {
 public:
  explicit RawConnection(uint16_t port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send_bytes(const std::vector<uint8_t>& bytes);
  // BHS (with a CRC32C header digest when `header_digest`), then the data
  // padded to 4 bytes. DataSegmentLength is set from `data`.
  bool send(Pdu pdu, const std::vector<uint8_t>& data = {});
  // The next PDU; nullopt when the target closed or nothing came in time.
  std::optional<Pdu> receive(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the target closes the connection within `timeout` (PDUs that
  // arrive before are dropped).
  bool closed_by_target(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // A one-step login (security stage straight to full feature phase) with
  // AuthMethod=None and the given extra keys. Status of the response, or -1.
  int login(const std::string& target, const std::vector<std::string>& extra_keys = {});

  bool header_digest = false;
  uint32_t cmd_sn = 1;

 private:
  int fd_ = -1;
};

// A PDU with opcode, flags and initiator task tag set.
Pdu make_pdu(uint8_t opcode, uint8_t flags, uint32_t itt);

}  // namespace corv::iscsi::testing
