#pragma once
// ScsiRequestBlock: the fields of one SCSI request block that the command
// executor reads and writes. The queue (class requests) and the pass-through
// path build one per request; the executor needs nothing else of the platform.
//
// Buffers are borrowed: `data_buffer` holds `data_transfer_length` bytes and
// `sense_info_buffer` holds `sense_info_buffer_length` bytes for the whole
// execution. A null buffer counts as a buffer of 0 bytes.
#include <cstdint>

namespace ondrel {

// Request kinds (`function`).
namespace srb_function {
inline constexpr uint8_t kExecuteScsi = 0x00;
inline constexpr uint8_t kClaimDevice = 0x01;
inline constexpr uint8_t kIoControl = 0x02;
inline constexpr uint8_t kReleaseDevice = 0x06;
inline constexpr uint8_t kShutdown = 0x07;
}  // namespace srb_function

// Results (`srb_status`). 0x80 is the autosense-valid bit.
namespace srb_status {
inline constexpr uint8_t kPending = 0x00;
inline constexpr uint8_t kSuccess = 0x01;
inline constexpr uint8_t kNoMemory = 0x02;            // a temporary buffer could not be allocated
inline constexpr uint8_t kNoBuffer = 0x04;            // data transfer without a usable buffer (queue)
inline constexpr uint8_t kFunctionNotSupported = 0x06;
inline constexpr uint8_t kCommandFailed = 0x82;       // aborted, sense valid
inline constexpr uint8_t kCommandNotSupported = 0x86; // invalid request, sense valid
inline constexpr uint8_t kAutosenseValid = 0x80;
}  // namespace srb_status

// Data direction bits of `srb_flags` (used by the queue).
namespace srb_flags {
inline constexpr uint32_t kDataIn = 0x40;
inline constexpr uint32_t kDataOut = 0x80;
}  // namespace srb_flags

inline constexpr uint32_t kCdbCapacity = 16;

struct ScsiRequestBlock {
  uint8_t function = srb_function::kExecuteScsi;
  uint8_t srb_status = srb_status::kPending;
  uint8_t scsi_status = 0;  // never set by the executor; the queue derives it for pass-through
  uint8_t path_id = 0;
  uint8_t target_id = 0;
  uint8_t lun = 0;
  uint8_t cdb_length = 0;
  uint8_t sense_info_buffer_length = 0;
  uint32_t srb_flags = 0;
  uint32_t data_transfer_length = 0;  // in: size of data_buffer; out: bytes returned
  uint32_t timeout_value = 0;         // seconds; not enforced
  uint8_t* data_buffer = nullptr;
  uint8_t* sense_info_buffer = nullptr;
  uint8_t cdb[kCdbCapacity] = {};
};

}  // namespace ondrel
