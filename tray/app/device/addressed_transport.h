#pragma once
// A transport that reaches drives by an address of its own: the CD control
// driver (its drive identifier) and ASPI (adapter << 16 | target).
#include <cstdint>

#include "tray/app/device/cdc_records.h"

namespace corv::app {

class AddressedTransport {
 public:
  virtual ~AddressedTransport() = default;
  // True when the transport completed the command (request.status is set).
  virtual bool execute(uint32_t address, CDC_SCSI_REQUEST& request) = 0;
};

}  // namespace corv::app
