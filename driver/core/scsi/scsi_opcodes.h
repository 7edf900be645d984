/*
 * Names the operation codes found in byte 0 of a request's CDB, one constant per command, with the
 * values the SCSI and MMC standards give them, except 0x18, which is marked as not an MMC command.
 */
#pragma once
// Operation codes (CDB byte 0) the drive answers.
#include <cstdint>

namespace ondrel::opcode {
inline constexpr uint8_t kTestUnitReady = 0x00;
inline constexpr uint8_t kRequestSense = 0x03;  // not supported
inline constexpr uint8_t kInquiry = 0x12;
inline constexpr uint8_t kModeSelect6 = 0x15;
inline constexpr uint8_t kMediumNotPresent18 = 0x18;  // not an MMC command: always "medium not present"
inline constexpr uint8_t kModeSense6 = 0x1A;
inline constexpr uint8_t kStartStopUnit = 0x1B;
inline constexpr uint8_t kPreventAllowMediumRemoval = 0x1E;
inline constexpr uint8_t kReadFormatCapacities = 0x23;
inline constexpr uint8_t kReadCapacity = 0x25;
inline constexpr uint8_t kRead10 = 0x28;
inline constexpr uint8_t kWrite10 = 0x2A;
inline constexpr uint8_t kVerify10 = 0x2F;
inline constexpr uint8_t kReadSubChannel = 0x42;
inline constexpr uint8_t kReadToc = 0x43;
inline constexpr uint8_t kGetConfiguration = 0x46;
inline constexpr uint8_t kGetEventStatusNotification = 0x4A;
inline constexpr uint8_t kReadDiscInformation = 0x51;
inline constexpr uint8_t kReadTrackInformation = 0x52;
inline constexpr uint8_t kModeSelect10 = 0x55;
inline constexpr uint8_t kModeSense10 = 0x5A;
// SEND KEY and REPORT KEY are answered only for the DVD region (RPC) key formats; any other key
// format fails with invalid field in CDB.
inline constexpr uint8_t kSendKey = 0xA3;
inline constexpr uint8_t kReportKey = 0xA4;
inline constexpr uint8_t kRead12 = 0xA8;
inline constexpr uint8_t kReadDvdStructure = 0xAD;
// READ CD MSF addresses sectors by minute, second and frame, which its handler turns into an LBA
// at 75 frames a second, less 150 lead-in frames.
inline constexpr uint8_t kReadCdMsf = 0xB9;
inline constexpr uint8_t kSetCdSpeed = 0xBB;
inline constexpr uint8_t kMechanismStatus = 0xBD;
inline constexpr uint8_t kReadCd = 0xBE;
}  // namespace ondrel::opcode
