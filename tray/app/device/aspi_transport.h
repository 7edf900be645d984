#pragma once
// The ASPI transport of the consumer platform: SC_EXEC_SCSI_CMD requests to
// an ASPI manager, through a port (SendASPI32Command with an event to wait
// on). This platform has no ASPI manager: the transport is exercised with
// stand-in ports and reports itself unavailable at run time.
#include <array>
#include <cstdint>

#include "tray/app/device/addressed_transport.h"

namespace corv::app {

inline constexpr uint8_t kAspiStatusPending = 0;     // SS_PENDING
inline constexpr uint8_t kAspiStatusComplete = 1;    // SS_COMP
inline constexpr uint8_t kAspiDirectionIn = 0x08;    // SRB_DIR_IN
inline constexpr uint8_t kAspiDirectionOut = 0x10;   // SRB_DIR_OUT
inline constexpr uint8_t kAspiEventNotify = 0x40;    // SRB_EVENT_NOTIFY
inline constexpr uint8_t kAspiSenseLength = 14;
inline constexpr uint8_t kTargetStatusCheckCondition = 2;
inline constexpr int kAspiMaxAttempts = 12;

// The fields of an SC_EXEC_SCSI_CMD request the transport sets and reads.
struct AspiExecRequest {
  uint8_t status = kAspiStatusPending;  // SRB_Status
  uint8_t adapter = 0;
  uint8_t flags = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
  uint32_t data_length = 0;
  uint8_t* data = nullptr;
  uint8_t sense_length = kAspiSenseLength;
  uint8_t cdb_length = 0;
  uint8_t target_status = 0;
  std::array<uint8_t, 16> cdb{};
  std::array<uint8_t, kAspiSenseLength + 2> sense{};
};

class AspiPort {
 public:
  virtual ~AspiPort() = default;
  // Sends the request and, when the manager answers pending, waits for its
  // completion; the request's status is final afterwards.
  virtual void send_and_wait(AspiExecRequest& request) = 0;
};

class AspiTransport : public AddressedTransport {
 public:
  explicit AspiTransport(AspiPort& port) : port_(port) {}
  // Up to 12 attempts; a CHECK CONDITION with UNIT ATTENTION ends them at once.
  bool execute(uint32_t address, CDC_SCSI_REQUEST& request) override;

 private:
  AspiPort& port_;
};

}  // namespace corv::app
