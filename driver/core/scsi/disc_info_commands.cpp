// READ TOC/PMA/ATIP, READ DISC INFORMATION, READ TRACK INFORMATION and READ
// SUB-CHANNEL. The image source builds the disc answers from its disc model;
// the executor decodes the CDB and copies the result.
#include <algorithm>
#include <array>

#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"

namespace ondrel::commands {
namespace {

// Size of the buffer the disc and track information answers are built in.
inline constexpr uint32_t kInfoBufferSize = 1024;

// READ SUB-CHANNEL answer: the header only; no sub-channel data is ever returned.
namespace sub_channel_header {
inline constexpr corv::FieldSpec kReserved{0, 1};
inline constexpr corv::FieldSpec kAudioStatus{1, 1};
inline constexpr corv::FieldSpec kDataLength{2, 2};  // bytes after the header
inline constexpr std::size_t kSize = 4;
inline constexpr corv::FieldSpec kFields[] = {kReserved, kAudioStatus, kDataLength};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kNoCurrentAudioStatus = 0x15;
}  // namespace sub_channel_header

corv::NTSTATUS return_info(CommandContext& c, uint32_t code, const uint8_t* answer, uint32_t length) {
  if (code != 0) return c.fail(sense::kInvalidFieldInCdb);
  return_answer(c.srb, answer, std::min(length, kInfoBufferSize), ClearBuffer::kNo);
  return corv::STATUS_SUCCESS;
}

}  // namespace

corv::NTSTATUS read_toc(CommandContext& c) {
  const bool msf = (cdb_field<cdb::read_toc::kMsf>(c.srb) & cdb::read_toc::kMsfBit) != 0;
  const uint8_t start = uint8_t(cdb_field<cdb::read_toc::kStart>(c.srb));
  // Older hosts put the format in the two top bits of the control byte.
  uint8_t format = uint8_t(cdb_field<cdb::read_toc::kFormat>(c.srb) & 0x0F);
  if (format == 0) format = uint8_t(cdb_field<cdb::read_toc::kControl>(c.srb) >> 6);
  uint32_t length = 0;
  const uint32_t code = c.drive.image->read_toc(msf, start, format, c.srb.data_buffer, c.capacity(), &length);
  if (code != 0) return c.fail(sense::kInvalidFieldInCdb);
  c.srb.data_transfer_length = std::min(length, c.capacity());
  return corv::STATUS_SUCCESS;
}

corv::NTSTATUS read_disc_information(CommandContext& c) {
  std::array<uint8_t, kInfoBufferSize> answer{};
  uint32_t length = 0;
  const uint32_t code = c.drive.image->read_disc_info(answer.data(), kInfoBufferSize, &length);
  return return_info(c, code, answer.data(), length);
}

corv::NTSTATUS read_track_information(CommandContext& c) {
  const uint8_t address_type = uint8_t(cdb_field<cdb::read_track_information::kAddressType>(c.srb) & 0x03);
  const uint32_t address = cdb_field<cdb::read_track_information::kAddress>(c.srb);
  std::array<uint8_t, kInfoBufferSize> answer{};
  uint32_t length = 0;
  const uint32_t code = c.drive.image->read_track_info(address_type, address, answer.data(), kInfoBufferSize, &length);
  return return_info(c, code, answer.data(), length);
}

corv::NTSTATUS read_sub_channel(CommandContext& c) {
  if (c.drive.image->large_image()) return c.fail(sense::kIncompatibleFormat);
  std::array<uint8_t, sub_channel_header::kSize> answer{};
  put_be<sub_channel_header::kAudioStatus>(answer, sub_channel_header::kNoCurrentAudioStatus);
  return_answer(c.srb, answer.data(), answer.size(), ClearBuffer::kNo);
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel::commands
