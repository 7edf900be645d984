/*
 * Builds SCSI/MMC command blocks for a CD drive and runs them through the device layer on handle_.
 * Most commands go through run, which fills a CDC_SCSI_REQUEST with the CDB, the data buffer and a
 * sense buffer held in the returned CommandOutcome. The caller then decodes big-endian fields from
 * the answer. Sector reads are built by read_request and either run at once or queued. send_read
 * keeps each accepted request in sent_, and receive_read collects them oldest first, so each send
 * is paired with a later receive in the same order.
 */
#include "tray/app/device/cdc_commands.h"

#include <algorithm>

#include "shared/records/endian.h"

namespace corv::app {
namespace {

constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kReadCd = 0xBE;

// A zeroed 10-byte CDB with only the operation code set; callers fill in the rest.
std::vector<uint8_t> cdb10(uint8_t op) {
  std::vector<uint8_t> c(10, 0);
  c[0] = op;
  return c;
}

}  // namespace

CommandOutcome CdcCommands::run(const std::vector<uint8_t>& cdb, CdcDirection direction, uint8_t* data,
                                uint32_t length) {
  CommandOutcome outcome;
  CDC_SCSI_REQUEST r;
  r.direction = direction;
  // A zero length sends no buffer, and a null buffer sends zero length, so the two always agree.
  r.data = length != 0 ? data : nullptr;
  r.data_length = r.data != nullptr ? length : 0;
  r.sense_length = kMaxSenseLength;
  // Sense is written straight into the outcome, so it is still readable after run returns.
  r.sense = outcome.sense.data();
  r.cdb_length = uint32_t(std::min<std::size_t>(cdb.size(), kMaxCdbLength));
  std::copy_n(cdb.begin(), r.cdb_length, r.cdb.begin());
  // completed says whether the layer ran the command; status is the command's own result.
  outcome.completed = layer_.execute(handle_, r);
  outcome.status = r.status;
  return outcome;
}

bool CdcCommands::inquiry(std::string* vendor_product) {
  std::vector<uint8_t> answer(256, 0);
  const CommandOutcome o = run({0x12, 0, 0, 0, uint8_t(kInquiryLength), 0}, CdcDirection::kIn, answer.data(),
                               kInquiryLength);
  if (!o.ok()) return false;
  // Vendor and product are the 24 characters starting at answer byte 8.
  vendor_product->assign(reinterpret_cast<const char*>(answer.data() + 8), 24);
  return true;
}

bool CdcCommands::test_unit_ready(bool* ready) {
  *ready = false;
  if (!layer_.ready()) return false;
  const CommandOutcome o = run({0, 0, 0, 0, 0, 0}, CdcDirection::kOut, nullptr, 0);
  if (!o.completed) return false;
  // The top two status bits (mask 0xC0) are ignored. Ready also needs sense byte 2 to be zero.
  if ((o.status & ~uint32_t{0xC0}) == kStatusSuccess && o.sense[2] == 0) {
    *ready = true;
    return true;
  }
  // A NOT READY sense is a successful check with *ready false; any other error fails.
  return o.sense_key() == kSenseKeyNotReady;
}

bool CdcCommands::read_capacity(uint32_t* last_lba, uint32_t* block_length) {
  if (!layer_.ready()) return false;
  std::vector<uint8_t> answer(kReadCapacityBuffer, 0);
  const CommandOutcome o = run(cdb10(0x25), CdcDirection::kIn, answer.data(), kReadCapacityBuffer);
  if (!o.ok()) return false;
  *last_lba = load_be32(answer.data());
  if (block_length != nullptr) *block_length = load_be32(answer.data() + 4);
  return true;
}

bool CdcCommands::read_disc_information(CDC_DISC_INFO* info, std::vector<uint8_t>* raw) {
  if (!layer_.ready()) return false;
  std::vector<uint8_t> a(kDiscInfoLength, 0);
  std::vector<uint8_t> cdb = cdb10(0x51);
  store_be16(cdb.data() + 7, uint16_t(kDiscInfoLength));
  const CommandOutcome o = run(cdb, CdcDirection::kIn, a.data(), kDiscInfoLength);
  // An answer whose length field (bytes 0-1) is zero counts as no disc information.
  if (!o.ok() || load_be16(a.data()) == 0) return false;
  // Byte 2 packs disc status (bits 0-1), last session state (bits 2-3) and erasable (bit 4).
  info->disc_status = a[2] & 0x03;
  info->last_session_state = (a[2] >> 2) & 0x03;
  info->erasable = (a[2] >> 4) & 0x01;
  info->first_track = a[3];
  info->sessions = a[4];
  info->first_track_last_session = a[5];
  info->last_track_last_session = a[6];
  info->disc_type = a[8];
  info->disc_identification = load_be32(a.data() + 12);
  std::copy_n(a.begin() + 17, 7, info->lead_in_and_out.begin());
  info->background_format_status = a[7] & 0x03;
  if (raw != nullptr) *raw = a;
  return true;
}

bool CdcCommands::read_toc(uint8_t first_track, std::vector<CDC_TOC_DESC>* toc) {
  if (!layer_.ready()) return false;
  // The TOC is read twice, first in LBA form and then in MSF form (byte 1 bit 1). Each descriptor
  // takes its LBA from the first answer and its minutes, seconds and frames from the second, at
  // the same offset.
  std::vector<uint8_t> lba_answer(kTocLength, 0), msf_answer(kTocLength, 0);
  std::vector<uint8_t> cdb = cdb10(0x43);
  cdb[6] = first_track;
  store_be16(cdb.data() + 7, uint16_t(kTocLength));
  if (!run(cdb, CdcDirection::kIn, lba_answer.data(), kTocLength).ok()) return false;
  cdb[1] = 0x02;  // MSF
  if (!run(cdb, CdcDirection::kIn, msf_answer.data(), kTocLength).ok()) return false;
  toc->clear();
  const uint8_t first = lba_answer[2], last = lba_answer[3];
  // A last track below the first gives an empty list, which still succeeds.
  if (last < first) return true;
  for (uint32_t i = 0; i < uint32_t(last - first + 1); ++i) {
    // Descriptors are 8 bytes each after a 4-byte header, e.g. tracks 1 to 3 sit at offsets 4, 12
    // and 20. Any descriptor that would pass kTocLength is dropped.
    const std::size_t at = 4 + 8 * std::size_t(i);
    if (at + 8 > kTocLength) break;
    CDC_TOC_DESC d;
    d.adr = lba_answer[at + 1] >> 4;
    d.control = lba_answer[at + 1] & 0x0F;
    d.track = lba_answer[at + 2];
    d.lba = load_be32(lba_answer.data() + at + 4);
    d.minutes = msf_answer[at + 5];
    d.seconds = msf_answer[at + 6];
    d.frames = msf_answer[at + 7];
    toc->push_back(d);
  }
  return true;
}

std::vector<uint8_t> CdcCommands::read_full_toc(uint8_t session) {
  std::vector<uint8_t> a(kFullTocLength, 0);
  std::vector<uint8_t> cdb = cdb10(0x43);
  // Format 2 for the given session. An empty vector marks any failure, including a completed
  // command with a nonzero sense key.
  cdb[2] = 2;
  cdb[6] = session;
  store_be16(cdb.data() + 7, uint16_t(kFullTocLength));
  const CommandOutcome o = run(cdb, CdcDirection::kIn, a.data(), kFullTocLength);
  if (!o.completed || !cdc_status_ok(o.status) || o.sense_key() != 0) return {};
  return a;
}

std::vector<uint8_t> CdcCommands::read_session_information(uint8_t byte6) {
  std::vector<uint8_t> a(kSessionInfoLength, 0);
  std::vector<uint8_t> cdb = cdb10(0x43);
  // Format 1, with byte6 placed in CDB byte 6; failures give an empty vector, as in read_full_toc.
  cdb[2] = 1;
  cdb[6] = byte6;
  store_be16(cdb.data() + 7, uint16_t(kSessionInfoLength));
  const CommandOutcome o = run(cdb, CdcDirection::kIn, a.data(), kSessionInfoLength);
  if (!o.completed || !cdc_status_ok(o.status) || o.sense_key() != 0) return {};
  return a;
}

CDC_SCSI_REQUEST CdcCommands::read_request(uint8_t opcode, uint32_t lba, uint32_t count, uint8_t* buffer,
                                           std::size_t buffer_size) {
  // READ CD reads 2352-byte raw sectors, READ(10) 2048-byte ones. The count is capped by the
  // caller's count, by the whole sectors that fit the buffer, and by the CDB field width (24 or 16
  // bits). E.g. count 10 with an 8192-byte buffer reads 4 sectors with READ(10).
  const bool raw = opcode == kReadCd;
  const std::size_t sector = raw ? 2352 : 2048;
  const uint32_t n = uint32_t(std::min<std::size_t>({count, buffer_size / sector, raw ? 0xFFFFFFu : 0xFFFFu}));
  CDC_SCSI_REQUEST r;
  r.direction = CdcDirection::kIn;
  r.sense_length = kMaxSenseLength;
  // When not even one sector fits, the request keeps data_length 0. read_sectors then succeeds
  // without reading, while send_read fails.
  if (n == 0) return r;
  r.cdb[0] = opcode;
  store_be32(r.cdb.data() + 2, lba);
  if (raw) {
    r.cdb_length = 12;
    store_be24(r.cdb.data() + 6, n);
    r.cdb[9] = 0xF8;  // sync, all headers, user data, EDC and ECC
  } else {
    r.cdb_length = 10;
    store_be16(r.cdb.data() + 7, uint16_t(n));
  }
  r.data = buffer;
  r.data_length = uint32_t(n * sector);
  return r;
}

namespace {

// A read completed with sense key 0.
bool read_done(DeviceLayer& layer, const CDC_HANDLE1* handle, CDC_SCSI_REQUEST r, bool received) {
  // The request is taken by value and given a local sense buffer, so queued requests carry none of
  // their own.
  std::array<uint8_t, kMaxSenseLength> sense{};
  r.sense = sense.data();
  const bool completed = received ? layer.receive(handle, r) : layer.execute(handle, r);
  return completed && cdc_sense_key(sense.data(), sense.size()) == 0;
}

}  // namespace

bool CdcCommands::read_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size) {
  const CDC_SCSI_REQUEST r = read_request(kRead10, lba, count, buffer, buffer_size);
  // A zero-length request counts as success without touching the drive.
  return r.data_length == 0 || read_done(layer_, handle_, r, false);
}

bool CdcCommands::read_raw_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size) {
  const CDC_SCSI_REQUEST r = read_request(kReadCd, lba, count, buffer, buffer_size);
  return r.data_length == 0 || read_done(layer_, handle_, r, false);
}

bool CdcCommands::send_read(const CDC_SCSI_REQUEST& request) {
  if (request.data_length == 0 || !layer_.send(handle_, request)) return false;
  // Queued only after the layer accepts it, so receive_read never waits on a request that was not
  // sent.
  sent_.push_back(request);
  return true;
}

bool CdcCommands::send_read_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size) {
  return send_read(read_request(kRead10, lba, count, buffer, buffer_size));
}

bool CdcCommands::send_read_raw_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size) {
  return send_read(read_request(kReadCd, lba, count, buffer, buffer_size));
}

bool CdcCommands::receive_read() {
  // With nothing queued there is nothing to receive, and the call fails.
  if (sent_.empty()) return false;
  const CDC_SCSI_REQUEST r = sent_.front();
  sent_.pop_front();
  return read_done(layer_, handle_, r, true);
}

bool CdcCommands::read_data_mode(uint32_t lba, uint8_t* mode) {
  std::vector<uint8_t> a(kDataModeLength, 0);
  std::vector<uint8_t> cdb(12, 0);
  cdb[0] = 0x44;
  store_be32(cdb.data() + 2, lba);
  store_be16(cdb.data() + 7, uint16_t(kDataModeLength));
  const CommandOutcome o = run(cdb, CdcDirection::kIn, a.data(), kDataModeLength);
  if (!o.completed || o.sense_key() != 0) return false;
  *mode = a[0];
  return true;
}

bool CdcCommands::has_current_feature(uint16_t feature) {
  std::vector<uint8_t> a(kConfigurationLength, 0);
  std::vector<uint8_t> cdb = cdb10(0x46);
  cdb[1] = 1;  // current features only
  store_be16(cdb.data() + 7, uint16_t(kConfigurationLength));
  const CommandOutcome o = run(cdb, CdcDirection::kIn, a.data(), kConfigurationLength);
  if (!o.ok()) return false;
  // Data length (bytes 0-3) counts the bytes after itself.
  const std::size_t end = std::min<std::size_t>(kConfigurationLength, std::size_t(load_be32(a.data())) + 4);
  // Feature descriptors start after the 8-byte header. Each one is 4 header bytes plus the
  // additional length in its byte 3, e.g. a descriptor at offset 8 with length 4 puts the next at
  // 16. The walk stops at the reported end or the buffer end, whichever comes first.
  for (std::size_t at = 8; at + 4 <= end; at += 4 + std::size_t(a[at + 3])) {
    if (load_be16(a.data() + at) == feature) return true;
  }
  return false;
}

bool CdcCommands::read_track_information(uint32_t track, std::vector<uint8_t>* answer) {
  answer->assign(kTrackInfoLength, 0);
  std::vector<uint8_t> cdb = cdb10(0x52);
  cdb[1] = 1;  // address is a track number
  store_be32(cdb.data() + 2, track);
  store_be16(cdb.data() + 7, uint16_t(kTrackInfoLength));
  // Only success is reported; the caller decodes the raw answer.
  return run(cdb, CdcDirection::kIn, answer->data(), kTrackInfoLength).ok();
}

}  // namespace corv::app
