#pragma once
// The CDB fields the executor decodes, per command (big-endian, offsets in the
// 16-byte CDB). Only the fields in use are named.
#include <cstdint>

#include "shared/records/layout.h"

namespace ondrel::cdb {

using corv::FieldSpec;

inline constexpr FieldSpec kOpcode{0, 1};

namespace inquiry {
inline constexpr FieldSpec kFlags{1, 1};  // bit 0 EVPD, bit 1 CmdDt
inline constexpr FieldSpec kPageCode{2, 1};
inline constexpr uint8_t kEvpd = 0x01;
inline constexpr uint8_t kCmdDt = 0x02;
}  // namespace inquiry

namespace start_stop_unit {
inline constexpr FieldSpec kPowerLoEj{4, 1};  // bits 7..4 power condition, bit 1 LoEj
inline constexpr uint8_t kLoEj = 0x02;
}  // namespace start_stop_unit

namespace prevent_allow {
inline constexpr FieldSpec kPrevent{4, 1};  // bit 0 prevent, bit 1 persistent prevent
}

namespace read10 {
inline constexpr FieldSpec kLba{2, 4};
inline constexpr FieldSpec kCount{7, 2};  // sectors
}  // namespace read10

namespace read12 {
inline constexpr FieldSpec kLba{2, 4};
inline constexpr FieldSpec kCount{6, 4};  // sectors
}  // namespace read12

namespace read_cd {
inline constexpr FieldSpec kSectorType{1, 1};  // bits 4..2
inline constexpr FieldSpec kLba{2, 4};
inline constexpr FieldSpec kCount{6, 3};  // sectors
inline constexpr FieldSpec kFlags{9, 1};
inline constexpr FieldSpec kSubChannel{10, 1};  // accepted, not acted on
}  // namespace read_cd

namespace read_cd_msf {
inline constexpr FieldSpec kSectorType{1, 1};
inline constexpr FieldSpec kStartMinute{3, 1};  // binary MSF
inline constexpr FieldSpec kStartSecond{4, 1};
inline constexpr FieldSpec kStartFrame{5, 1};
inline constexpr FieldSpec kEndMinute{6, 1};  // exclusive end
inline constexpr FieldSpec kEndSecond{7, 1};
inline constexpr FieldSpec kEndFrame{8, 1};
inline constexpr FieldSpec kFlags{9, 1};
}  // namespace read_cd_msf

namespace read_toc {
inline constexpr FieldSpec kMsf{1, 1};     // bit 1
inline constexpr FieldSpec kFormat{2, 1};  // low nibble
inline constexpr FieldSpec kStart{6, 1};   // track or session number
inline constexpr FieldSpec kControl{9, 1}; // bits 7..6: format when the low nibble of byte 2 is 0
inline constexpr uint8_t kMsfBit = 0x02;
}  // namespace read_toc

namespace read_track_information {
inline constexpr FieldSpec kAddressType{1, 1};  // bits 1..0
inline constexpr FieldSpec kAddress{2, 4};
}  // namespace read_track_information

namespace get_configuration {
inline constexpr FieldSpec kRequestType{1, 1};  // the whole byte
inline constexpr FieldSpec kStartingFeature{2, 2};
}  // namespace get_configuration

namespace mode_sense {
inline constexpr FieldSpec kPage{2, 1};  // bits 7..6 page control, 5..0 page code
}

namespace mode_select6 {
inline constexpr FieldSpec kFlags{1, 1};  // bit 4 PF, bit 0 SP
inline constexpr FieldSpec kListLength{4, 1};
}  // namespace mode_select6

namespace mode_select10 {
inline constexpr FieldSpec kFlags{1, 1};
inline constexpr FieldSpec kListLength{7, 2};
}  // namespace mode_select10

namespace mode_select {
inline constexpr uint8_t kPageFormat = 0x10;
inline constexpr uint8_t kSavePages = 0x01;
}  // namespace mode_select

namespace get_event_status {
inline constexpr FieldSpec kClasses{4, 1};  // notification class request
inline constexpr uint8_t kPowerManagement = 0x04;
inline constexpr uint8_t kMedia = 0x10;
}  // namespace get_event_status

namespace mechanism_status {
inline constexpr FieldSpec kAllocationLength{8, 2};
}

namespace read_dvd_structure {
inline constexpr FieldSpec kLayer{6, 1};
inline constexpr FieldSpec kFormat{7, 1};
}  // namespace read_dvd_structure

namespace key {  // REPORT KEY and SEND KEY
inline constexpr FieldSpec kKeyFormat{10, 1};  // bits 5..0
inline constexpr uint8_t kKeyFormatMask = 0x3F;
}  // namespace key

}  // namespace ondrel::cdb
