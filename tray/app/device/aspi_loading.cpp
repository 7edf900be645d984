/*
 * Brings the ASPI manager up and scans it for CD-ROM drives. load_aspi runs first: it loads the
 * library (installing the carried files and retrying once if needed), checks the support word and
 * sets the timeouts. enumerate_aspi_drives then walks every adapter and target. It filters them by
 * SC_GET_DEV_TYPE and confirms each candidate with an INQUIRY sent through an AspiTransport on the
 * manager's port.
 */
#include "tray/app/device/aspi_loading.h"

#include <cstdio>

#include "tray/app/device/cdc_commands.h"
#include "tray/app/device/cdc_records.h"

namespace corv::app {
namespace {

// Splits the support word; e.g. 0x0102 gives status 1 (SS_COMP) and 2 adapters.
uint8_t status_of(uint32_t support) { return uint8_t(support >> 8); }
uint8_t adapters_of(uint32_t support) { return uint8_t(support); }

// Index of the target count within the 16 adapter-unique bytes of SC_HA_INQUIRY.
constexpr std::size_t kTargetCountByte = 3;  // of the adapter-unique bytes

// INQUIRY of logical unit 0 through SC_EXEC_SCSI_CMD: the peripheral type and
// the vendor and product characters.
bool inquire(AspiManager& manager, uint32_t address, uint8_t* type, std::string* name) {
  // A 6-byte INQUIRY with the allocation length in byte 4. The type is the low five bits of answer
  // byte 0, and the name is the 24 bytes from byte 8.
  uint8_t answer[kInquiryLength] = {};
  CDC_SCSI_REQUEST request;
  request.direction = CdcDirection::kIn;
  request.data = answer;
  request.data_length = sizeof answer;
  request.cdb_length = 6;
  request.cdb[0] = 0x12;
  request.cdb[4] = sizeof answer;
  AspiTransport transport(manager.port());
  if (!transport.execute(address, request)) return false;
  *type = answer[0] & 0x1F;
  name->assign(reinterpret_cast<const char*>(answer + 8), 24);
  return true;
}

}  // namespace

bool load_aspi(AspiManager& manager, const MessageShower& show) {
  // The install and the second load run only when the first load fails.
  if (!manager.load() && !(manager.install_carried_files() && manager.load())) {
    show(kAspiMissingText, kAspiMissingCaption);
    return false;
  }
  const uint32_t support = manager.support_info();
  const uint8_t status = status_of(support);
  if (status == kAspiStatusComplete && adapters_of(support) > 0) {
    manager.set_timeouts(kAspiAllAdapters, kAspiAllAdapters, kAspiAllAdapters, kAspiTimeout);
    return true;
  }
  char caption[16];
  // Shows the status in decimal and hex, e.g. status 0xE8 reads "232(E8)".
  std::snprintf(caption, sizeof caption, "%d(%02X)", int(status), unsigned(status));
  show(kAspiStartFailedText, caption);
  return false;
}

bool enumerate_aspi_drives(AspiManager& manager, std::vector<AspiDrive>* drives) {
  drives->clear();
  const uint32_t support = manager.support_info();
  const uint8_t status = status_of(support);
  // SS_NO_ADAPTERS is accepted as well; the loop then runs over whatever adapter count the word
  // holds.
  if (status != kAspiStatusComplete && status != kAspiStatusNoAdapters) return false;
  for (uint8_t adapter = 0; adapter < adapters_of(support); ++adapter) {
    std::array<uint8_t, 16> unique{};
    // An adapter whose inquiry does not complete is skipped rather than ending the scan.
    if (manager.adapter_inquiry(adapter, &unique) != kAspiStatusComplete) continue;
    uint8_t targets = unique[kTargetCountByte];
    // Any target count other than 8 or 16 falls back to 8.
    if (targets != 8 && targets != 16) targets = 8;
    for (uint8_t target = 0; target < targets; ++target) {
      uint8_t type = 0;
      if (manager.device_type(adapter, target, 0, &type) != kAspiStatusComplete || type != kDeviceTypeCdrom) continue;
      // E.g. adapter 1, target 3 gives address 0x10003.
      const uint32_t address = uint32_t(adapter) << 16 | target;
      std::string name;
      // Both the manager's device type and the drive's own INQUIRY answer must say CD-ROM.
      if (!inquire(manager, address, &type, &name) || type != kDeviceTypeCdrom) continue;
      drives->push_back({address, name});
    }
  }
  return true;
}

}  // namespace corv::app
