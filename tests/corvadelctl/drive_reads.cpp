/*
 * Turns each read into a SCSI CDB sent as a pass-through call to the reader's frame target, over
 * the control client opened by connect. Every read goes through data_in. data_in fails the test
 * and returns nothing when the call's status is not success or the SCSI status is not good.
 * Otherwise it returns the data bytes.
 */
#include "tests/corvadelctl/drive_reads.h"

#include <gtest/gtest.h>

#include "shared/records/ntstatus.h"
#include "shared/records/endian.h"
#include "tests/daemon/daemon_client.h"

namespace corv::cli::testing {

std::unique_ptr<DriveReader> DriveReader::connect(const std::string& runtime_directory, char letter) {
  std::unique_ptr<host::ControlClient> client = host::ControlClient::connect(runtime_directory + "/ondrel");
  if (!client) return nullptr;
  // Frame targets 1 to 26 are the drives behind the letters A to Z.
  const uint32_t target = uint32_t(letter - 'A' + 1);
  return std::unique_ptr<DriveReader>(new DriveReader(std::move(client), target));
}

std::optional<std::vector<uint8_t>> DriveReader::data_in(const std::vector<uint8_t>& cdb, uint32_t length) {
  ondrel::daemon_test::PassThroughCall call{cdb, length};
  call.target = target_;
  const ondrel::daemon_test::PassThroughResult result = ondrel::daemon_test::pass_through(*client_, call);
  // Failures are checked at two levels: first the status of the call itself, then the SCSI status
  // of the command.
  if (result.answer.status != STATUS_SUCCESS) {
    ADD_FAILURE() << "pass-through of operation " << std::hex << int(cdb[0]) << " answered status "
                  << result.answer.status;
    return std::nullopt;
  }
  if (result.record.scsi_status != 0) {
    // The sense key is the low nibble of byte 2 and the additional sense code is byte 12; a 0 is
    // printed when the sense data is too short to hold either.
    ADD_FAILURE() << "operation " << std::hex << int(cdb[0]) << " failed, sense key "
                  << int(result.sense.size() > 2 ? result.sense[2] & 0x0F : 0) << " code "
                  << int(result.sense.size() > 12 ? result.sense[12] : 0);
    return std::nullopt;
  }
  return result.data;
}

std::optional<std::vector<uint8_t>> DriveReader::read_toc(uint8_t format, bool msf) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = 0x43;
  // Bit 1 of byte 1 asks for MIN/SEC/FRAME addresses instead of LBAs.
  cdb[1] = msf ? 0x02 : 0x00;
  cdb[2] = format;
  constexpr uint16_t kAllocation = 4096;  // [bytes] more than any TOC of the fixtures
  // The same allocation length, big-endian in bytes 7 and 8, also sizes the data buffer.
  store_be16(cdb.data() + 7, kAllocation);
  return data_in(cdb, kAllocation);
}

std::optional<std::vector<uint8_t>> DriveReader::read_track_info(uint32_t number) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = 0x52;
  cdb[1] = 0x01;  // the address is a track number
  store_be32(cdb.data() + 2, number);
  constexpr uint16_t kAllocation = 48;  // [bytes] more than the answer holds
  store_be16(cdb.data() + 7, kAllocation);
  return data_in(cdb, kAllocation);
}

std::optional<std::vector<uint8_t>> DriveReader::read10(uint32_t lba, uint32_t count) {
  // The buffer holds whole 2048-byte sectors, e.g. 16 sectors ask for 32768 bytes.
  return data_in(ondrel::daemon_test::read10_cdb(lba, uint16_t(count)), count * 2048);
}

std::optional<std::vector<uint8_t>> DriveReader::read_cd(SectorType type, uint8_t flags, uint32_t lba,
                                                         uint32_t count, uint32_t bytes_per_sector) {
  std::vector<uint8_t> cdb(12, 0);
  cdb[0] = 0xBE;
  // The expected sector type sits in bits 2..4, e.g. kMode1 (2) gives 0x08.
  cdb[1] = uint8_t(uint8_t(type) << 2);
  store_be32(cdb.data() + 2, lba);
  // The 24-bit sector count fills bytes 6 to 8, and the buffer is count times bytes_per_sector,
  // e.g. 16 raw sectors of 2352 bytes ask for 37632 bytes.
  store_be24(cdb.data() + 6, count);
  cdb[9] = flags;
  return data_in(cdb, count * bytes_per_sector);
}

}  // namespace corv::cli::testing
