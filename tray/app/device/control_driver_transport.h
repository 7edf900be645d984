#pragma once
// The CD control driver transport: a kernel component outside this system
// that older platforms used. Only what the program sends to it and expects
// back is fixed; it is reached through a port (DeviceIoControl on its device
// "\\.\CDROM_CONTROL"), which this platform does not have: the transport is
// exercised with stand-in ports and reports itself unavailable at run time.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/records/layout.h"
#include "tray/app/device/addressed_transport.h"

namespace corv::app {

inline constexpr uint32_t kCdcVersionCode = 0x42400;
inline constexpr uint32_t kCdcDriveListCode = 0x42404;
inline constexpr uint32_t kCdcExecuteCode = 0x42408;
inline constexpr uint32_t kCdcFirstListBuffer = 10240;  // [bytes]
inline constexpr std::size_t kCdcListHeader = 8;
inline constexpr std::size_t kCdcListRecord = 72;

// The command buffer of kCdcExecuteCode (input and output), little-endian.
namespace cdc_command {
inline constexpr FieldSpec kDriveId{0, 4};
inline constexpr FieldSpec kTotalSize{4, 4};
inline constexpr FieldSpec kStatus{8, 4};
inline constexpr FieldSpec kTimeout{12, 4};
inline constexpr FieldSpec kDirection{16, 4};
inline constexpr FieldSpec kDataLength{20, 4};
inline constexpr FieldSpec kDataOffset{24, 4};
inline constexpr FieldSpec kSenseLength{28, 4};
inline constexpr FieldSpec kSenseOffset{32, 4};
inline constexpr FieldSpec kCdbLength{36, 4};
inline constexpr FieldSpec kCdb{40, 16};
inline constexpr std::size_t kHeaderSize = 56;
inline constexpr FieldSpec kAll[] = {kDriveId,   kTotalSize,   kStatus,      kTimeout,   kDirection, kDataLength,
                                     kDataOffset, kSenseLength, kSenseOffset, kCdbLength, kCdb};
static_assert(fields_are_contiguous(kAll, kHeaderSize));
}  // namespace cdc_command

class ControlDriverPort {
 public:
  virtual ~ControlDriverPort() = default;
  virtual bool is_open() const = 0;
  // One device control call: `buffer` holds the input (its first
  // `input_length` bytes) and receives up to `output_length` bytes of output;
  // *returned gets the output byte count. False when the call failed.
  virtual bool call(uint32_t code, std::vector<uint8_t>& buffer, uint32_t input_length, uint32_t output_length,
                    uint32_t* returned) = 0;
};

struct ControlDriverDrive {
  uint32_t id = 0;
  uint32_t value = 0;
  std::string name;
};

// The version check: usable when the call succeeds and the value exceeds 255.
bool control_driver_usable(ControlDriverPort& port);
// The drive list, the buffer enlarged once when more drives are available
// than came back. False when the list cannot be had.
bool control_driver_drives(ControlDriverPort& port, std::vector<ControlDriverDrive>* drives,
                           std::vector<uint32_t>* buffer_sizes_tried = nullptr);

class ControlDriverTransport : public AddressedTransport {
 public:
  // `ready` and `control_driver_mode` are the layer's flags.
  ControlDriverTransport(ControlDriverPort& port, const bool& ready, const bool& control_driver_mode)
      : port_(port), ready_(ready), mode_(control_driver_mode) {}
  bool execute(uint32_t drive_id, CDC_SCSI_REQUEST& request) override;

 private:
  ControlDriverPort& port_;
  const bool& ready_;
  const bool& mode_;
};

// Said at run time where a user would expect these transports.
inline constexpr char kOtherTransportsUnavailable[] =
    "The CD control driver and ASPI transports are not available on this platform.";

}  // namespace corv::app
