/*
 * Moves single iSCSI PDUs between a socket and a Pdu. read_pdu reads the BHS, reads and drops any
 * AHS, and checks the optional header digest. It then checks the data segment length against the
 * caller's limit, reads the padded data segment and checks its optional digest. write_pdu builds
 * the header, its digest and a trailer of padding plus data digest, and sends them around the data
 * in one gathered write. Both use the same stop descriptor and deadline for every step, and the
 * digest flags must match what the two ends negotiated.
 */
#include "driver/iscsi/pdu/pdu_io.h"

#include <algorithm>
#include <chrono>

#include "driver/iscsi/pdu/crc32c.h"

namespace corv::iscsi {

using host::IoResult;

namespace {

// Maps a socket result onto a PDU read result. `started` tells an end of stream before the PDU
// began (kClosed) apart from one inside it (kBroken). kBroken, and any value the switch does not
// return for, ends as kBroken.
PduRead from_io(IoResult result, bool started) {
  switch (result) {
    case IoResult::kOk:
      return PduRead::kOk;
    case IoResult::kEnd:
      return started ? PduRead::kBroken : PduRead::kClosed;
    case IoResult::kStopped:
      return PduRead::kStopped;
    case IoResult::kTimedOut:
      return PduRead::kTimedOut;
    case IoResult::kBroken:
      break;
  }
  return PduRead::kBroken;
}

// Rounds up to the next multiple of 4, the wire padding of a data segment: 0 stays 0, 5 becomes 8
// and 8 stays 8.
std::size_t padded(std::size_t size) { return (size + 3) & ~std::size_t(3); }

}  // namespace

PduRead read_pdu(int fd, int stop_fd, const Digests& digests, uint32_t max_data_segment, host::Deadline deadline,
                 Pdu* pdu) {
  // Any failure while reading the BHS is reported with started = false, so an end of stream here
  // comes back as kClosed.
  IoResult io = host::read_exact(fd, pdu->bhs.data(), kBhsSize, stop_fd, deadline);
  if (io != IoResult::kOk) return from_io(io, false);

  // AHS: at most 255 words by the field's width; read and dropped.
  uint8_t ahs[255 * 4];
  // The TotalAHSLength field is one byte wide, so this is at most 255 * 4 = 1020 bytes, which fits
  // `ahs`.
  const std::size_t ahs_size = pdu->total_ahs_words() * 4;
  io = host::read_exact(fd, ahs, ahs_size, stop_fd, deadline);
  if (io != IoResult::kOk) return from_io(io, true);
  if (digests.header) {
    uint8_t digest[kDigestSize];
    io = host::read_exact(fd, digest, sizeof digest, stop_fd, deadline);
    if (io != IoResult::kOk) return from_io(io, true);
    // The header digest covers the BHS and then the AHS through one running CRC that is finished
    // once. It is compared with the received word read as little-endian.
    uint32_t crc = crc32c_update(kCrc32cInit, pdu->bhs.data(), kBhsSize);
    crc = crc32c_finish(crc32c_update(crc, ahs, ahs_size));
    if (crc != load_le32(digest)) return PduRead::kHeaderDigestError;
  }

  const uint32_t length = pdu->field(bhs::kDataSegmentLength);
  // The length is checked before the resize, so a length from the wire never sizes the buffer
  // beyond the caller's limit. The BHS stays in *pdu for the caller.
  if (length > max_data_segment) return PduRead::kSegmentTooLong;
  // The pad bytes are read into the same vector so that the next read starts on the next PDU and
  // the data digest, which covers the padding, can run over the whole buffer. For example, a
  // length of 5 reads 8 bytes.
  pdu->data.resize(padded(length));
  io = host::read_exact(fd, pdu->data.data(), pdu->data.size(), stop_fd, deadline);
  if (io != IoResult::kOk) return from_io(io, true);
  bool data_ok = true;
  // An empty data segment carries no data digest, so none is read for it.
  if (digests.data && length != 0) {
    uint8_t digest[kDigestSize];
    io = host::read_exact(fd, digest, sizeof digest, stop_fd, deadline);
    if (io != IoResult::kOk) return from_io(io, true);
    // A mismatch does not return at once: the whole PDU has already been consumed, and the pad is
    // still trimmed below.
    data_ok = crc32c(pdu->data.data(), pdu->data.size()) == load_le32(digest);
  }
  // Drops the padding so that data.size() equals DataSegmentLength, both on success and on a data
  // digest error.
  pdu->data.resize(length);
  return data_ok ? PduRead::kOk : PduRead::kDataDigestError;
}

IoResult write_pdu(int fd, int stop_fd, const Digests& digests, Pdu& pdu, std::span<const uint8_t> data,
                   host::Deadline deadline) {
  // No AHS is ever sent. DataSegmentLength is a 3-byte field, which is where the 2^24 bound on
  // `data` comes from.
  pdu.bhs[bhs::kTotalAhsLength.offset] = 0;
  set_field(pdu.bhs.data(), bhs::kDataSegmentLength, uint32_t(data.size()));
  // The BHS is copied here so that its digest can follow it in the same contiguous piece.
  uint8_t header[kBhsSize + kDigestSize];
  std::copy(pdu.bhs.begin(), pdu.bhs.end(), header);
  std::size_t header_size = kBhsSize;
  if (digests.header) {
    store_le32(header + kBhsSize, crc32c(header, kBhsSize));
    header_size += kDigestSize;
  }
  // Zeroed so the up to 3 pad bytes go out as zeros. For example, 5 data bytes give pad 3, and the
  // digest then lands at trailer + 3.
  uint8_t trailer[3 + kDigestSize] = {};
  const std::size_t pad = padded(data.size()) - data.size();
  std::size_t trailer_size = pad;
  if (digests.data && !data.empty()) {
    // The data digest runs over the data followed by its zero padding, as the reader checks it.
    uint32_t crc = crc32c_update(kCrc32cInit, data.data(), data.size());
    crc = crc32c_finish(crc32c_update(crc, trailer, pad));
    store_le32(trailer + pad, crc);
    trailer_size += kDigestSize;
  }
  // Header, data and trailer are sent in this order through one gathered write bounded by
  // `deadline`.
  const std::span<const uint8_t> pieces[] = {{header, header_size}, data, {trailer, trailer_size}};
  return host::write_gather(fd, pieces, stop_fd, deadline);
}

}  // namespace corv::iscsi
