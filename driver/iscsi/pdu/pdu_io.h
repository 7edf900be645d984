#pragma once
// Reading and writing whole PDUs on a connection's non-blocking socket.
//
// The reader never sizes a buffer from an unchecked length: the AHS length is
// at most 1020 bytes by its width, and a data segment longer than the limit
// the target declared (MaxRecvDataSegmentLength, or the login default) is
// refused before a byte of it is read.
#include <cstdint>
#include <span>

#include "shared/control_client/socket_io.h"
#include "driver/iscsi/pdu/pdu.h"

namespace corv::iscsi {

struct Digests {
  bool header = false;  // CRC32C after the BHS and AHS
  bool data = false;    // CRC32C after the padded data segment
};

enum class PduRead {
  kOk,
  kClosed,             // the peer closed before a new PDU began
  kBroken,             // the peer closed inside a PDU, or the socket failed
  kStopped,            // the stop descriptor became readable
  kTimedOut,           // the deadline passed inside a PDU
  kSegmentTooLong,     // DataSegmentLength above the limit (BHS kept in *pdu)
  kHeaderDigestError,  // (BHS kept in *pdu)
  kDataDigestError,    // the PDU was read whole; its data cannot be trusted
};

// Reads one PDU into *pdu (its data vector is reused). `deadline` bounds the
// whole PDU once its first byte is there.
PduRead read_pdu(int fd, int stop_fd, const Digests& digests, uint32_t max_data_segment,
                 host::Deadline deadline, Pdu* pdu);

// Writes `pdu` with `data` as its data segment (DataSegmentLength and
// TotalAHSLength are set here; pdu.data is ignored). REQUIRES: data.size()
// below 2^24.
host::IoResult write_pdu(int fd, int stop_fd, const Digests& digests, Pdu& pdu, std::span<const uint8_t> data,
                         host::Deadline deadline);

}  // namespace corv::iscsi
