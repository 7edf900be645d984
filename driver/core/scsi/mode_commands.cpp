// MODE SENSE (6)/(10) and MODE SELECT (6)/(10) over the drive's mode pages.
#include <array>
#include <cstring>

#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"
#include "driver/core/scsi/mode_pages.h"
#include "shared/records/endian.h"

namespace ondrel::commands {
namespace {

// Picks the six-byte or ten-byte variant: the header size (4 or 8 bytes) and which CDB fields hold
// the flags and the list length.
enum class ModeForm { kSix, kTen };

std::size_t header_size(ModeForm form) { return form == ModeForm::kSix ? mode_header6::kSize : mode_header10::kSize; }

corv::NTSTATUS mode_sense(CommandContext& c, ModeForm form) {
  const uint32_t page_byte = cdb_field<cdb::mode_sense::kPage>(c.srb);
  // The top two bits of CDB byte 2 are the page control and the low six bits the page code. For
  // example, 0x7F gives control 1 (changeable) and code 0x3F (all pages).
  const uint8_t page_control = uint8_t(page_byte >> 6);
  const uint8_t page_code = uint8_t(page_byte & mode_page::kCodeMask);
  if (c.capacity() == 0 || page_control == mode_page::kChangeableValues) {
    // Nothing is returned for changeable values; the buffer stays as it was.
    c.srb.data_transfer_length = 0;
    return corv::STATUS_SUCCESS;
  }
  // The whole caller buffer is zeroed before the code is checked, so a rejected page code also
  // leaves zeros. The answer is then passed with ClearBuffer::kNo because the clearing is already
  // done.
  std::memset(c.srb.data_buffer, 0, c.capacity());

  // The header is left zero (medium type, device-specific byte, block descriptor length 0), and
  // the pages go straight after it.
  std::array<uint8_t, kModeSenseBufferSize> answer{};
  const std::size_t header = header_size(form);
  const std::size_t pages = build_mode_pages(c.drive.mode_pages, page_code, page_control, answer.data() + header);
  // A page code that selects none of 2A, 01, 0D or 1A builds 0 bytes and is rejected.
  if (pages == 0) return c.reject();
  const std::size_t total = header + pages;
  // The mode data length excludes the length field itself. With all pages the total is 4+58=62, so
  // the field is 61 in the six-byte form; the ten-byte form gives 8+58=66, so the field is 64.
  if (form == ModeForm::kSix) {
    put_be<mode_header6::kModeDataLength>(answer, uint32_t(total - 1));
  } else {
    put_be<mode_header10::kModeDataLength>(answer, uint32_t(total - 2));
  }
  return_answer(c.srb, answer.data(), uint32_t(total), ClearBuffer::kNo);
  return corv::STATUS_SUCCESS;
}

corv::NTSTATUS mode_select(CommandContext& c, ModeForm form) {
  const uint32_t flags = form == ModeForm::kSix ? cdb_field<cdb::mode_select6::kFlags>(c.srb)
                                                : cdb_field<cdb::mode_select10::kFlags>(c.srb);
  // The PF bit must be set and the SP bit clear; any other combination fails with invalid field in
  // CDB.
  if (!(flags & cdb::mode_select::kPageFormat) || (flags & cdb::mode_select::kSavePages)) {
    return c.fail(sense::kInvalidFieldInCdb);
  }
  const uint32_t list_length = form == ModeForm::kSix ? cdb_field<cdb::mode_select6::kListLength>(c.srb)
                                                      : cdb_field<cdb::mode_select10::kListLength>(c.srb);
  const std::size_t header = header_size(form);
  // The list must fit the data buffer and hold at least the header, so a list length of 0 fails.
  // This check makes the header reads below stay inside the buffer.
  if (list_length > c.capacity() || list_length < header) return c.fail(sense::kInvalidFieldInCdb);

  const uint8_t* list = c.srb.data_buffer;
  const std::size_t block_descriptors = form == ModeForm::kSix
                                            ? list[mode_header6::kBlockDescriptorLength.offset]
                                            : corv::load_be16(list + mode_header10::kBlockDescriptorLength.offset);
  // Pages begin after the block descriptors. For example, a ten-byte header with descriptor length
  // 8 puts them at byte 16.
  const std::size_t pages_at = header + block_descriptors;
  // When the descriptors reach or pass the list length, no page is applied and the command still
  // succeeds. Only bytes inside list_length are handed on.
  if (pages_at < list_length) apply_mode_pages(list + pages_at, list_length - pages_at, c.drive.mode_pages);
  return corv::STATUS_SUCCESS;
}

}  // namespace

corv::NTSTATUS mode_sense6(CommandContext& c) { return mode_sense(c, ModeForm::kSix); }
corv::NTSTATUS mode_sense10(CommandContext& c) { return mode_sense(c, ModeForm::kTen); }
corv::NTSTATUS mode_select6(CommandContext& c) { return mode_select(c, ModeForm::kSix); }
corv::NTSTATUS mode_select10(CommandContext& c) { return mode_select(c, ModeForm::kTen); }

}  // namespace ondrel::commands
