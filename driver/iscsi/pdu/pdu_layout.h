#pragma once
// Byte layouts of the iSCSI PDUs (RFC 7143, section 11). Every PDU starts
// with a 48-byte Basic Header Segment (BHS); multi-byte fields are
// big-endian. Fields are read and written through shared/records/endian.h at
// the offsets declared here; nothing is cast onto a buffer.
//
// A PDU on the wire: BHS (48) | AHS (TotalAHSLength * 4) | header digest (4,
// when negotiated) | data segment (DataSegmentLength, padded to 4) | data
// digest (4, when negotiated and the data segment is not empty).
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace corv::iscsi {

inline constexpr std::size_t kBhsSize = 48;
inline constexpr std::size_t kDigestSize = 4;
inline constexpr uint32_t kReservedTag = 0xFFFFFFFF;

// Fields every BHS shares.
namespace bhs {
inline constexpr FieldSpec kOpcode{0, 1};  // bit 6: immediate; bits 0-5: opcode
inline constexpr FieldSpec kFlags{1, 1};
inline constexpr FieldSpec kTotalAhsLength{4, 1};      // in 4-byte words
inline constexpr FieldSpec kDataSegmentLength{5, 3};   // bytes, without padding
inline constexpr FieldSpec kLun{8, 8};
inline constexpr FieldSpec kInitiatorTaskTag{16, 4};
inline constexpr FieldSpec kTargetTransferTag{20, 4};  // also CID (2) of login, RTT of TMF
inline constexpr FieldSpec kCmdSN{24, 4};              // requests; StatSN in answers
inline constexpr FieldSpec kExpStatSN{28, 4};          // requests; ExpCmdSN in answers
inline constexpr FieldSpec kMaxCmdSN{32, 4};           // answers
inline constexpr FieldSpec kField36{36, 4};            // DataSN, R2TSN, ExpDataSN, RefCmdSN(32)...
inline constexpr FieldSpec kBufferOffset{40, 4};
inline constexpr FieldSpec kField44{44, 4};            // residual count, desired length
inline constexpr uint8_t kImmediateBit = 0x40;
inline constexpr uint8_t kOpcodeMask = 0x3F;
inline constexpr uint8_t kFinalBit = 0x80;
static_assert(kField44.end() == kBhsSize);
static_assert(kDataSegmentLength.end() == kLun.offset);
}  // namespace bhs

namespace opcode {
// Initiator to target.
inline constexpr uint8_t kNopOut = 0x00;
inline constexpr uint8_t kScsiCommand = 0x01;
inline constexpr uint8_t kTaskManagement = 0x02;
inline constexpr uint8_t kLoginRequest = 0x03;
inline constexpr uint8_t kTextRequest = 0x04;
inline constexpr uint8_t kDataOut = 0x05;
inline constexpr uint8_t kLogoutRequest = 0x06;
inline constexpr uint8_t kSnackRequest = 0x10;
// Target to initiator.
inline constexpr uint8_t kNopIn = 0x20;
inline constexpr uint8_t kScsiResponse = 0x21;
inline constexpr uint8_t kTaskManagementResponse = 0x22;
inline constexpr uint8_t kLoginResponse = 0x23;
inline constexpr uint8_t kTextResponse = 0x24;
inline constexpr uint8_t kDataIn = 0x25;
inline constexpr uint8_t kLogoutResponse = 0x26;
inline constexpr uint8_t kR2t = 0x31;
inline constexpr uint8_t kAsyncMessage = 0x32;
inline constexpr uint8_t kReject = 0x3F;
}  // namespace opcode

// SCSI Command (0x01).
namespace scsi_command {
inline constexpr uint8_t kRead = 0x40;
inline constexpr uint8_t kWrite = 0x20;
inline constexpr FieldSpec kExpectedDataTransferLength{20, 4};
inline constexpr FieldSpec kCdb{32, 16};
static_assert(kCdb.end() == kBhsSize);
}  // namespace scsi_command

// SCSI Response (0x21).
namespace scsi_response {
inline constexpr uint8_t kOverflow = 0x04;
inline constexpr uint8_t kUnderflow = 0x02;
inline constexpr FieldSpec kResponse{2, 1};
inline constexpr FieldSpec kStatus{3, 1};
inline constexpr FieldSpec kExpDataSN{36, 4};
inline constexpr FieldSpec kResidualCount{44, 4};
inline constexpr uint8_t kCommandCompleted = 0x00;
inline constexpr uint8_t kTargetFailure = 0x01;
}  // namespace scsi_response

// SCSI Data-In (0x25) and Data-Out (0x05).
namespace data_pdu {
inline constexpr uint8_t kStatusBit = 0x01;  // Data-In: status in this PDU
inline constexpr uint8_t kOverflow = 0x04;
inline constexpr uint8_t kUnderflow = 0x02;
inline constexpr FieldSpec kStatus{3, 1};
inline constexpr FieldSpec kDataSN{36, 4};
inline constexpr FieldSpec kBufferOffset{40, 4};
inline constexpr FieldSpec kResidualCount{44, 4};
}  // namespace data_pdu

// Ready To Transfer (0x31).
namespace r2t {
inline constexpr FieldSpec kR2tSN{36, 4};
inline constexpr FieldSpec kBufferOffset{40, 4};
inline constexpr FieldSpec kDesiredLength{44, 4};
}  // namespace r2t

// Login Request (0x03) and Login Response (0x23).
namespace login {
inline constexpr uint8_t kTransit = 0x80;
inline constexpr uint8_t kContinue = 0x40;
inline constexpr FieldSpec kVersionMax{2, 1};  // request; response: VersionMax
inline constexpr FieldSpec kVersionMin{3, 1};  // request; response: VersionActive
inline constexpr FieldSpec kIsid{8, 6};
inline constexpr FieldSpec kTsih{14, 2};
inline constexpr FieldSpec kCid{20, 2};
inline constexpr FieldSpec kStatusClass{36, 1};
inline constexpr FieldSpec kStatusDetail{37, 1};
static_assert(kTsih.end() == bhs::kInitiatorTaskTag.offset);
// Stages (CSG and NSG).
inline constexpr uint8_t kSecurityStage = 0;
inline constexpr uint8_t kOperationalStage = 1;
inline constexpr uint8_t kFullFeaturePhase = 3;
inline uint8_t current_stage(uint8_t flags) { return (flags >> 2) & 3; }
inline uint8_t next_stage(uint8_t flags) { return flags & 3; }
}  // namespace login

// Login status class and detail (byte 36, byte 37).
namespace login_status {
inline constexpr uint16_t kSuccess = 0x0000;
inline constexpr uint16_t kInitiatorError = 0x0200;
inline constexpr uint16_t kAuthenticationFailure = 0x0201;
inline constexpr uint16_t kNotFound = 0x0203;
inline constexpr uint16_t kMissingParameter = 0x0207;
inline constexpr uint16_t kSessionDoesNotExist = 0x020A;
inline constexpr uint16_t kInvalidDuringLogin = 0x020B;
inline constexpr uint16_t kUnsupportedVersion = 0x0205;
inline constexpr uint16_t kTargetError = 0x0300;
}  // namespace login_status

// Text Request (0x04) and Text Response (0x24).
namespace text {
inline constexpr uint8_t kContinue = 0x40;
}

// Logout Request (0x06) and Logout Response (0x26).
namespace logout {
inline constexpr uint8_t kReasonMask = 0x7F;
inline constexpr uint8_t kCloseSession = 0;
inline constexpr uint8_t kCloseConnection = 1;
inline constexpr uint8_t kRemoveForRecovery = 2;
inline constexpr FieldSpec kCid{20, 2};
inline constexpr FieldSpec kResponse{2, 1};
inline constexpr FieldSpec kTime2Wait{40, 2};
inline constexpr FieldSpec kTime2Retain{42, 2};
inline constexpr uint8_t kClosedSuccessfully = 0;
inline constexpr uint8_t kCidNotFound = 1;
inline constexpr uint8_t kRecoveryNotSupported = 2;
}  // namespace logout

// Task Management Function Request (0x02) and Response (0x22).
namespace task_management {
inline constexpr uint8_t kFunctionMask = 0x7F;
inline constexpr FieldSpec kReferencedTaskTag{20, 4};
inline constexpr FieldSpec kRefCmdSN{32, 4};
inline constexpr FieldSpec kResponse{2, 1};
inline constexpr uint8_t kAbortTask = 1;
inline constexpr uint8_t kAbortTaskSet = 2;
inline constexpr uint8_t kClearAca = 3;
inline constexpr uint8_t kClearTaskSet = 4;
inline constexpr uint8_t kLogicalUnitReset = 5;
inline constexpr uint8_t kTargetWarmReset = 6;
inline constexpr uint8_t kTargetColdReset = 7;
inline constexpr uint8_t kTaskReassign = 8;
// Responses.
inline constexpr uint8_t kFunctionComplete = 0;
inline constexpr uint8_t kTaskDoesNotExist = 1;
inline constexpr uint8_t kLunDoesNotExist = 2;
inline constexpr uint8_t kReassignNotSupported = 4;
inline constexpr uint8_t kFunctionNotSupported = 5;
}  // namespace task_management

// Reject (0x3F). The data segment carries the rejected PDU's BHS.
namespace reject {
inline constexpr FieldSpec kReason{2, 1};
inline constexpr uint8_t kDataDigestError = 0x02;
inline constexpr uint8_t kProtocolError = 0x04;
inline constexpr uint8_t kCommandNotSupported = 0x05;
inline constexpr uint8_t kInvalidPduField = 0x09;
}  // namespace reject

// Asynchronous Message (0x32).
namespace async_message {
inline constexpr FieldSpec kEvent{36, 1};
inline constexpr FieldSpec kVendorCode{37, 1};
inline constexpr FieldSpec kParameter1{38, 2};
inline constexpr FieldSpec kParameter2{40, 2};
inline constexpr FieldSpec kParameter3{42, 2};
static_assert(kParameter3.end() == bhs::kField44.offset);
inline constexpr uint8_t kDropsAllConnections = 3;
}  // namespace async_message

}  // namespace corv::iscsi
