/*
 * Runs one CDC request through the ASPI port, rebuilding the SC_EXEC_SCSI_CMD block on every
 * attempt and copying sense back only on success.
 */
#include "tray/app/device/aspi_transport.h"

#include <algorithm>
#include <cstring>

namespace corv::app {

bool AspiTransport::execute(uint32_t address, CDC_SCSI_REQUEST& request) {
  for (int attempt = 0; attempt < kAspiMaxAttempts; ++attempt) {
    AspiExecRequest r;
    r.adapter = uint8_t(address >> 16);
    r.target = uint8_t(address & 0xFFFF);
    r.lun = 0;
    r.flags = uint8_t((request.direction == CdcDirection::kIn ? kAspiDirectionIn : kAspiDirectionOut) |
                      kAspiEventNotify);
    // A request without a buffer sends zero length whatever data_length holds.
    r.data_length = request.data != nullptr ? request.data_length : 0;
    r.data = request.data;
    r.cdb_length = uint8_t(std::min(request.cdb_length, kMaxCdbLength));
    std::copy(request.cdb.begin(), request.cdb.end(), r.cdb.begin());
    // The port returns only once the status is final, so it is read right away.
    port_.send_and_wait(r);
    if (r.status == kAspiStatusComplete) {
      if (request.sense != nullptr)
        std::memcpy(request.sense, r.sense.data(), std::min<uint32_t>(request.sense_length, kAspiSenseLength));
      request.status = kStatusSuccess;
      return true;
    }
    // A CHECK CONDITION whose sense key is UNIT ATTENTION stops the retries. Any other failure is
    // retried up to kAspiMaxAttempts times, and every failure ends in false.
    if (r.target_status == kTargetStatusCheckCondition && cdc_sense_key(r.sense.data(), r.sense.size()) == kSenseKeyUnitAttention)
      break;
  }
  return false;
}

}  // namespace corv::app
