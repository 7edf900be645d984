#pragma once
// The commands the transport answers itself instead of a drive: REPORT LUNS
// (the target has LUN 0 only) and every command for another LUN, which
// answers as SPC requires for a logical unit that is not there.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corv::iscsi {

struct TransportAnswer {
  uint8_t scsi_status = 0;    // 0 good, 2 check condition
  std::vector<uint8_t> data;  // data-in, already cut to the allocation length
  std::vector<uint8_t> sense;
};

inline constexpr uint8_t kReportLuns = 0xA0;

// Nullopt when the drive behind LUN 0 answers `cdb`.
std::optional<TransportAnswer> transport_answer(uint32_t lun, std::span<const uint8_t> cdb);

// 18 bytes of fixed-format sense data.
std::vector<uint8_t> fixed_sense(uint8_t key, uint8_t asc, uint8_t ascq);

}  // namespace corv::iscsi
