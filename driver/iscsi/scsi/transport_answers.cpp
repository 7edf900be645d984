/*
 * Builds the answers the transport gives without a drive. REPORT LUNS, on any LUN, lists only LUN
 * 0. For a LUN other than 0, INQUIRY reports that no unit can be there, REQUEST SENSE returns
 * sense data naming an unsupported logical unit, and every other command ends in CHECK CONDITION.
 * Data is cut to the CDB's allocation length, and sense is the 18-byte fixed format from
 * fixed_sense.
 */
#include "driver/iscsi/scsi/transport_answers.h"

#include <algorithm>

#include "shared/records/endian.h"

namespace corv::iscsi {
namespace {

constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kIllegalRequest = 0x05;
constexpr uint8_t kInvalidFieldInCdb = 0x24;
constexpr uint8_t kLogicalUnitNotSupported = 0x25;
constexpr std::size_t kReportLunsMinimumAllocation = 16;

// Builds a CHECK CONDITION answer. The sense goes in answer.sense, not in data, with ASCQ 0.
TransportAnswer check_condition(uint8_t key, uint8_t asc) {
  TransportAnswer answer;
  answer.scsi_status = kCheckCondition;
  answer.sense = fixed_sense(key, asc, 0);
  return answer;
}

// Only ever shortens the data. Data already within the allocation is left as it is.
void cut_to(std::vector<uint8_t>* data, std::size_t allocation) {
  if (data->size() > allocation) data->resize(allocation);
}

TransportAnswer report_luns(std::span<const uint8_t> cdb) {
  // The REPORT LUNS CDB is 12 bytes long, with its allocation length big-endian in bytes 6-9.
  if (cdb.size() < 12) return check_condition(kIllegalRequest, kInvalidFieldInCdb);
  const uint32_t allocation = load_be32(cdb.data() + 6);
  if (allocation < kReportLunsMinimumAllocation) return check_condition(kIllegalRequest, kInvalidFieldInCdb);
  // LUN list length 8 (one LUN), 4 reserved bytes, then LUN 0.
  TransportAnswer answer;
  // An 8-byte header and one all-zero 8-byte entry, which is LUN 0.
  answer.data.assign(16, 0);
  store_be32(answer.data.data(), 8);
  cut_to(&answer.data, allocation);
  return answer;
}

}  // namespace

std::vector<uint8_t> fixed_sense(uint8_t key, uint8_t asc, uint8_t ascq) {
  std::vector<uint8_t> sense(18, 0);
  // Response code 70h: a current error in the fixed format.
  sense[0] = 0x70;
  sense[2] = key & 0x0F;
  sense[7] = 10;  // additional length: bytes after byte 7
  sense[12] = asc;
  sense[13] = ascq;
  return sense;
}

std::optional<TransportAnswer> transport_answer(uint32_t lun, std::span<const uint8_t> cdb) {
  // An empty CDB is rejected before cdb[0] is read, whatever the LUN.
  if (cdb.empty()) return check_condition(kIllegalRequest, kInvalidFieldInCdb);
  // REPORT LUNS is answered here for every LUN, LUN 0 included.
  if (cdb[0] == kReportLuns) return report_luns(cdb);
  // Every other command for LUN 0 goes to the drive.
  if (lun == 0) return std::nullopt;
  switch (cdb[0]) {
    case kInquiry: {
      // A CDB shorter than 6 bytes, or one with the EVPD bit set, is rejected.
      if (cdb.size() < 6 || (cdb[1] & 0x01) != 0) return check_condition(kIllegalRequest, kLogicalUnitNotSupported);
      // Peripheral qualifier 3 (no unit can be here), device type 1Fh.
      TransportAnswer answer;
      answer.data.assign(36, 0);
      // 7Fh is peripheral qualifier 3 (bits 5-7 = 011) with device type 1Fh.
      answer.data[0] = 0x7F;
      answer.data[2] = 0x05;  // SPC-3
      answer.data[3] = 0x02;  // response data format
      answer.data[4] = 31;    // additional length
      // The allocation length is bytes 3-4. For example, 5 keeps the first 5 bytes of the 36.
      cut_to(&answer.data, load_be16(cdb.data() + 3));
      return answer;
    }
    case kRequestSense: {
      TransportAnswer answer;
      answer.data = fixed_sense(kIllegalRequest, kLogicalUnitNotSupported, 0);
      // The allocation length is byte 4. A value of 0 returns no data, and a CDB shorter than 5
      // bytes gets all 18 bytes.
      if (cdb.size() >= 5) cut_to(&answer.data, cdb[4]);
      return answer;
    }
    default:
      return check_condition(kIllegalRequest, kLogicalUnitNotSupported);
  }
}

}  // namespace corv::iscsi
