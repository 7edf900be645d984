// READ CAPACITY and READ FORMAT CAPACITIES. Both report the last LBA of the
// disc as the image source computes it, with 2048-byte blocks.
#include <array>

#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"

namespace ondrel::commands {
namespace {

// READ CAPACITY data, as the image source writes it.
namespace capacity_data {
inline constexpr corv::FieldSpec kLastLba{0, 4};
inline constexpr corv::FieldSpec kBlockLength{4, 4};  // bytes
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kLastLba, kBlockLength};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace capacity_data

// READ FORMAT CAPACITIES answer: list header and one formatted-media descriptor.
namespace format_capacities {
inline constexpr corv::FieldSpec kReserved{0, 3};
inline constexpr corv::FieldSpec kListLength{3, 1};  // bytes of descriptors
inline constexpr corv::FieldSpec kBlocks{4, 4};
inline constexpr corv::FieldSpec kDescriptorType{8, 1};
inline constexpr corv::FieldSpec kBlockLength{9, 3};  // bytes
inline constexpr std::size_t kSize = 12;
inline constexpr corv::FieldSpec kFields[] = {kReserved, kListLength, kBlocks, kDescriptorType, kBlockLength};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kFormattedMedia = 0x02;
}  // namespace format_capacities

inline constexpr uint32_t kBlockLength = 2048;

}  // namespace

corv::NTSTATUS read_capacity(CommandContext& c) {
  if (c.drive.image->read_capacity(c.srb.data_buffer, c.capacity()) != 0) return c.fail(sense::kInvalidFieldInCdb);
  c.srb.data_transfer_length = capacity_data::kSize;
  return corv::STATUS_SUCCESS;
}

corv::NTSTATUS read_format_capacities(CommandContext& c) {
  std::array<uint8_t, capacity_data::kSize> capacity{};
  if (c.drive.image->read_capacity(capacity.data(), capacity.size()) != 0) return c.fail(sense::kIncompatibleFormat);
  std::array<uint8_t, format_capacities::kSize> answer{};
  put_be<format_capacities::kListLength>(answer, format_capacities::kSize - 4);
  // The last LBA exactly as READ CAPACITY reports it.
  put_be<format_capacities::kBlocks>(answer, get_be<capacity_data::kLastLba>(capacity));
  put_be<format_capacities::kDescriptorType>(answer, format_capacities::kFormattedMedia);
  put_be<format_capacities::kBlockLength>(answer, kBlockLength);
  return_answer(c.srb, answer.data(), answer.size(), ClearBuffer::kNo);
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel::commands
