// REPORT KEY and SEND KEY: only the DVD region (RPC) state is supported.
#include <array>

#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"
#include "shared/records/endian.h"

namespace ondrel::commands {
namespace {

inline constexpr uint8_t kReportRpcState = 8;  // REPORT KEY key format
inline constexpr uint8_t kSendRpcStructure = 6;  // SEND KEY key format

// REPORT KEY format 8 answer.
namespace rpc_report {
inline constexpr corv::FieldSpec kDataLength{0, 2};  // bytes after this field
inline constexpr corv::FieldSpec kReserved{2, 2};
inline constexpr corv::FieldSpec kRpcState{4, 4};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kDataLength, kReserved, kRpcState};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace rpc_report

// SEND KEY format 6 parameter list.
namespace rpc_structure {
inline constexpr corv::FieldSpec kDataLength{0, 2};  // bytes after this field
inline constexpr corv::FieldSpec kReserved{2, 2};
inline constexpr corv::FieldSpec kRegionMask{4, 1};  // preferred drive region code
inline constexpr corv::FieldSpec kReserved5{5, 3};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kDataLength, kReserved, kRegionMask, kReserved5};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace rpc_structure

uint8_t key_format(const CommandContext& c) {
  return uint8_t(cdb_field<cdb::key::kKeyFormat>(c.srb) & cdb::key::kKeyFormatMask);
}

}  // namespace

corv::NTSTATUS report_key(CommandContext& c) {
  if (key_format(c) != kReportRpcState) return c.fail(sense::kInvalidFieldInCdb);
  std::array<uint8_t, rpc_report::kSize> answer{};
  put_be<rpc_report::kDataLength>(answer, rpc_report::kSize - 2);
  for (std::size_t i = 0; i < c.drive.rpc.size(); ++i) answer[rpc_report::kRpcState.offset + i] = c.drive.rpc[i];
  return_answer(c.srb, answer.data(), answer.size(), ClearBuffer::kNo);
  return corv::STATUS_SUCCESS;
}

corv::NTSTATUS send_key(CommandContext& c) {
  if (key_format(c) != kSendRpcStructure) return c.fail(sense::kInvalidFieldInCdb);
  const uint8_t* data = c.srb.data_buffer;
  if (c.capacity() < rpc_structure::kSize ||
      corv::load_be16(data + rpc_structure::kDataLength.offset) < rpc_structure::kSize - 2) {
    return c.fail(sense::kParameterListLength);
  }
  const uint8_t mask = data[rpc_structure::kRegionMask.offset];
  c.drive.rpc[rpc_state::kRegionMask] = mask;
  c.drive.rpc[rpc_state::kTypeCounters] = mask == rpc_state::kNoRegion ? rpc_state::kNoRegionSet : rpc_state::kRegionSet;
  c.srb.data_transfer_length = 0;
  // The new state is in effect either way (REPORT KEY shows it); a state that
  // could not be stored is told to the initiator as a write error, since it
  // would be lost at the next start.
  if (c.drive.save_properties && !corv::nt_success(c.drive.save_properties(c.drive))) {
    return c.fail(sense::kWriteError);
  }
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel::commands
