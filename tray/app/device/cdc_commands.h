#pragma once
// The MMC commands the callers of the device layer need, each one
// CDC_SCSI_REQUEST executed on a handle (timeout 7200 s, 18 sense bytes).
// A failed command returns false with no message; the callers decide.
// Test unit ready, read capacity, read disc information and read table of
// contents fail at once, sending nothing, while the layer is not ready.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tray/app/device/cdc_records.h"
#include "tray/app/device/device_layer.h"

namespace corv::app {

// Sizes of the answers asked for [bytes].
inline constexpr uint32_t kInquiryLength = 255;
inline constexpr uint32_t kReadCapacityBuffer = 200;
inline constexpr uint32_t kDiscInfoLength = 255;
inline constexpr uint32_t kTocLength = 2048;
inline constexpr uint32_t kFullTocLength = 1024;
inline constexpr uint32_t kSessionInfoLength = 32;
inline constexpr uint32_t kDataModeLength = 1024;
inline constexpr uint32_t kConfigurationLength = 1024;
inline constexpr uint32_t kTrackInfoLength = 36;
inline constexpr uint16_t kFeatureCdRead = 0x001E;
inline constexpr uint16_t kFeatureMultiRead = 0x001D;

// The result of one executed command.
struct CommandOutcome {
  bool completed = false;  // the transport completed it
  uint32_t status = 0;
  std::array<uint8_t, kMaxSenseLength> sense{};
  uint8_t sense_key() const { return cdc_sense_key(sense.data(), sense.size()); }
  // Status rule met and sense key 0.
  bool ok() const { return completed && cdc_status_ok(status) && sense_key() == 0; }
};

class CdcCommands {
 public:
  CdcCommands(DeviceLayer& layer, const CDC_HANDLE1* handle) : layer_(layer), handle_(handle) {}

  DeviceLayer& layer() const { return layer_; }
  const CDC_HANDLE1* handle() const { return handle_; }

  // Executes one command of `cdb` with `length` bytes of data in `data`.
  CommandOutcome run(const std::vector<uint8_t>& cdb, CdcDirection direction, uint8_t* data, uint32_t length);

  // INQUIRY: the 8 vendor and 16 product characters (24 characters).
  bool inquiry(std::string* vendor_product);
  // True on success; *ready false for NOT READY (still a success).
  bool test_unit_ready(bool* ready);
  bool read_capacity(uint32_t* last_lba, uint32_t* block_length);
  // The answer's length field (bytes 0-1) must not be 0. `raw` (optional)
  // gets the answer bytes.
  bool read_disc_information(CDC_DISC_INFO* info, std::vector<uint8_t>* raw = nullptr);
  // Format 0, sent twice (LBA, then MSF); `toc` is emptied and refilled.
  bool read_toc(uint8_t first_track, std::vector<CDC_TOC_DESC>* toc);
  // Format 2 of `session`: the raw answer; empty when the command failed.
  std::vector<uint8_t> read_full_toc(uint8_t session);
  // Format 1 with `byte6` in CDB byte 6: the raw answer, empty on failure.
  std::vector<uint8_t> read_session_information(uint8_t byte6);
  // READ (10) of min(count, buffer_size / 2048) sectors; a count of 0 sends
  // nothing and succeeds.
  bool read_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size);
  // READ CD of whole raw sectors (F8h): min(count, buffer_size / 2352).
  bool read_raw_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size);
  // Reads sent ahead of their answers, on a drive that takes several
  // commands at once (reads_ahead() > 1; 1 for every other drive, where the
  // sends always refuse). A send that succeeded is completed by one
  // receive_read(), in the order they were sent, which fills the buffer given
  // to the send; the buffer must stay valid until then. Ordinary commands
  // fail while reads are outstanding.
  std::size_t reads_ahead() const { return layer_.commands_ahead(handle_); }
  bool send_read_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size);
  bool send_read_raw_sectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size);
  // True when the oldest read sent read its sectors; false also when none
  // is outstanding.
  bool receive_read();
  std::size_t reads_outstanding() const { return sent_.size(); }

  // READ HEADER (44h) of `lba`, command length 12: the sector's data mode.
  bool read_data_mode(uint32_t lba, uint8_t* mode);
  // GET CONFIGURATION of the current features from feature 0: whether
  // `feature` is among them (false also on any failure).
  bool has_current_feature(uint16_t feature);
  // The CD Read test: feature 001Eh present means a CD is in the drive.
  bool cd_read_test() { return has_current_feature(kFeatureCdRead); }
  // READ TRACK INFORMATION of track `track` (address type 1): the answer.
  bool read_track_information(uint32_t track, std::vector<uint8_t>* answer);

 private:
  // The request of a READ (10) or READ CD of min(count, buffer_size / sector)
  // sectors; data_length 0 when that is none.
  static CDC_SCSI_REQUEST read_request(uint8_t opcode, uint32_t lba, uint32_t count, uint8_t* buffer,
                                       std::size_t buffer_size);
  bool send_read(const CDC_SCSI_REQUEST& request);

  DeviceLayer& layer_;
  const CDC_HANDLE1* handle_;
  std::deque<CDC_SCSI_REQUEST> sent_;  // reads sent and not yet received
};

}  // namespace corv::app
