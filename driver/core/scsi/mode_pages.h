#pragma once
// Mode pages of the drive: their byte layouts, the drive's settable state
// (pages 01 and 1A, changed by MODE SELECT) and the builder MODE SENSE uses.
// Mode page fields are big-endian.
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace ondrel {

// Settable state of pages 01 (read/write error recovery) and 1A (power
// condition). Not saved across restarts.
struct ModePageState {
  uint8_t error_recovery = 1;      // page 01 byte 2
  uint8_t certification_bits = 0;  // page 01 byte 7, low two bits
  uint8_t read_retry_count = 0;    // page 01 byte 3
  uint8_t write_retry_count = 0;   // page 01 byte 8
  uint8_t idle_enabled = 0;        // page 1A byte 3 bit 1
  uint8_t standby_enabled = 0;     // page 1A byte 3 bit 0
  uint32_t idle_timer = 0;         // page 1A bytes 4..7 [100 ms units]
  uint32_t standby_timer = 0;      // page 1A bytes 8..11 [100 ms units]
};

namespace mode_page {
inline constexpr uint8_t kErrorRecovery = 0x01;
inline constexpr uint8_t kCdParameters = 0x0D;
inline constexpr uint8_t kPowerCondition = 0x1A;
inline constexpr uint8_t kCapabilities = 0x2A;
inline constexpr uint8_t kAllPages = 0x3F;
inline constexpr uint8_t kCodeMask = 0x3F;

// Page control (bits 7..6 of MODE SENSE CDB byte 2).
inline constexpr uint8_t kCurrentValues = 0;
inline constexpr uint8_t kChangeableValues = 1;
inline constexpr uint8_t kDefaultValues = 2;
inline constexpr uint8_t kSavedValues = 3;

// Every page starts with its code and the number of bytes that follow.
inline constexpr corv::FieldSpec kPageCode{0, 1};
inline constexpr corv::FieldSpec kPageLength{1, 1};
inline constexpr std::size_t kPageHeaderSize = 2;
}  // namespace mode_page

// Page 2A: CD/DVD capabilities and mechanical status (26 bytes).
namespace capabilities_page {
inline constexpr corv::FieldSpec kCode{0, 1};
inline constexpr corv::FieldSpec kLength{1, 1};
inline constexpr corv::FieldSpec kReadMedia{2, 1};
inline constexpr corv::FieldSpec kWriteMedia{3, 1};
inline constexpr corv::FieldSpec kFeatures4{4, 1};
inline constexpr corv::FieldSpec kFeatures5{5, 1};
inline constexpr corv::FieldSpec kMechanism{6, 1};
inline constexpr corv::FieldSpec kFeatures7{7, 1};
inline constexpr corv::FieldSpec kMaxReadSpeed{8, 2};  // kB/s
inline constexpr corv::FieldSpec kVolumeLevels{10, 2};
inline constexpr corv::FieldSpec kBufferSize{12, 2};  // KB
inline constexpr corv::FieldSpec kCurrentReadSpeed{14, 2};
inline constexpr corv::FieldSpec kReserved16{16, 1};
inline constexpr corv::FieldSpec kFeatures17{17, 1};
inline constexpr corv::FieldSpec kMaxWriteSpeed{18, 2};
inline constexpr corv::FieldSpec kCurrentWriteSpeed{20, 2};
inline constexpr corv::FieldSpec kCopyManagementRevision{22, 2};
inline constexpr corv::FieldSpec kReserved24{24, 2};
inline constexpr std::size_t kSize = 26;
inline constexpr corv::FieldSpec kFields[] = {kCode,          kLength,       kReadMedia,        kWriteMedia,
                                              kFeatures4,     kFeatures5,    kMechanism,        kFeatures7,
                                              kMaxReadSpeed,  kVolumeLevels, kBufferSize,       kCurrentReadSpeed,
                                              kReserved16,    kFeatures17,   kMaxWriteSpeed,    kCurrentWriteSpeed,
                                              kCopyManagementRevision, kReserved24};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace capabilities_page

// Page 01: read/write error recovery (12 bytes).
namespace error_recovery_page {
inline constexpr corv::FieldSpec kCode{0, 1};
inline constexpr corv::FieldSpec kLength{1, 1};
inline constexpr corv::FieldSpec kErrorRecovery{2, 1};
inline constexpr corv::FieldSpec kReadRetryCount{3, 1};
inline constexpr corv::FieldSpec kReserved4{4, 3};
inline constexpr corv::FieldSpec kCertification{7, 1};  // low two bits
inline constexpr corv::FieldSpec kWriteRetryCount{8, 1};
inline constexpr corv::FieldSpec kReserved9{9, 3};
inline constexpr std::size_t kSize = 12;
inline constexpr corv::FieldSpec kFields[] = {kCode,          kLength,          kErrorRecovery, kReadRetryCount,
                                              kReserved4,     kCertification,   kWriteRetryCount, kReserved9};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kCertificationMask = 0x03;
}  // namespace error_recovery_page

// Page 0D: CD device parameters (8 bytes).
namespace cd_parameters_page {
inline constexpr corv::FieldSpec kCode{0, 1};
inline constexpr corv::FieldSpec kLength{1, 1};
inline constexpr corv::FieldSpec kReserved{2, 1};
inline constexpr corv::FieldSpec kInactivityMultiplier{3, 1};
inline constexpr corv::FieldSpec kSecondsPerMinute{4, 2};  // S units per M unit
inline constexpr corv::FieldSpec kFramesPerSecond{6, 2};   // F units per S unit
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kCode,      kLength,          kReserved,
                                              kInactivityMultiplier, kSecondsPerMinute, kFramesPerSecond};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace cd_parameters_page

// Page 1A: power condition (12 bytes).
namespace power_condition_page {
inline constexpr corv::FieldSpec kCode{0, 1};
inline constexpr corv::FieldSpec kLength{1, 1};
inline constexpr corv::FieldSpec kReserved{2, 1};
inline constexpr corv::FieldSpec kTimerFlags{3, 1};  // bit 1 idle, bit 0 standby
inline constexpr corv::FieldSpec kIdleTimer{4, 4};
inline constexpr corv::FieldSpec kStandbyTimer{8, 4};
inline constexpr std::size_t kSize = 12;
inline constexpr corv::FieldSpec kFields[] = {kCode, kLength, kReserved, kTimerFlags, kIdleTimer, kStandbyTimer};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kIdle = 0x02;
inline constexpr uint8_t kStandby = 0x01;
}  // namespace power_condition_page

// Mode parameter headers of the six-byte and ten-byte commands.
namespace mode_header6 {
inline constexpr corv::FieldSpec kModeDataLength{0, 1};  // bytes after this field
inline constexpr corv::FieldSpec kMediumType{1, 1};
inline constexpr corv::FieldSpec kDeviceSpecific{2, 1};
inline constexpr corv::FieldSpec kBlockDescriptorLength{3, 1};
inline constexpr std::size_t kSize = 4;
inline constexpr corv::FieldSpec kFields[] = {kModeDataLength, kMediumType, kDeviceSpecific, kBlockDescriptorLength};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace mode_header6

namespace mode_header10 {
inline constexpr corv::FieldSpec kModeDataLength{0, 2};  // bytes after this field
inline constexpr corv::FieldSpec kMediumType{2, 1};
inline constexpr corv::FieldSpec kDeviceSpecific{3, 1};
inline constexpr corv::FieldSpec kReserved{4, 2};
inline constexpr corv::FieldSpec kBlockDescriptorLength{6, 2};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kModeDataLength, kMediumType, kDeviceSpecific, kReserved,
                                              kBlockDescriptorLength};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace mode_header10

// Size of the buffer MODE SENSE builds its answer in.
inline constexpr std::size_t kModeSenseBufferSize = 1024;
static_assert(mode_header10::kSize + capabilities_page::kSize + error_recovery_page::kSize + cd_parameters_page::kSize +
                  power_condition_page::kSize <=
              kModeSenseBufferSize);

// Appends the pages that `page_code` selects (2A, 01, 0D, 1A in that order;
// 0x3F selects all), as seen with `page_control`, at `out`. Returns the bytes
// written. REQUIRES: `out` has room for every page (kModeSenseBufferSize).
std::size_t build_mode_pages(const ModePageState& state, uint8_t page_code, uint8_t page_control, uint8_t* out);

// Applies the pages of a MODE SELECT parameter list (the bytes after the
// header and block descriptors): pages 01 and 1A of at least 10 bytes update
// `state`, others are skipped; a page that would run past the end ends the walk.
void apply_mode_pages(const uint8_t* pages, std::size_t length, ModePageState& state);

}  // namespace ondrel
