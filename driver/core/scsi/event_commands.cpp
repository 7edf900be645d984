// GET EVENT STATUS NOTIFICATION (power management and media classes, polled)
// and MECHANISM STATUS.
#include <array>
#include <cstring>

#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"

namespace ondrel::commands {
namespace {

// Event status header and one event descriptor.
namespace event_status {
// Covers bytes 2..7 after this field: 6 with a descriptor, 2 for a bare header.
inline constexpr corv::FieldSpec kEventDataLength{0, 2};  // bytes after this field
inline constexpr corv::FieldSpec kNotificationClass{2, 1};  // bit 7: no event available
inline constexpr corv::FieldSpec kSupportedClasses{3, 1};
inline constexpr corv::FieldSpec kEventCode{4, 1};
inline constexpr corv::FieldSpec kStatus{5, 1};  // power status, or media status
inline constexpr corv::FieldSpec kSlots{6, 2};   // start and end slot
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kEventDataLength, kNotificationClass, kSupportedClasses,
                                              kEventCode, kStatus, kSlots};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kNoEventAvailable = 0x80;
inline constexpr uint8_t kPowerManagementClass = 2;
inline constexpr uint8_t kMediaClass = 4;
// Bits 2 and 4 are the same bits the CDB's class request uses for power management and media.
inline constexpr uint8_t kSupported = 0x14;  // power management and media
inline constexpr uint8_t kPowerChange = 1;
// Media status byte.
inline constexpr uint8_t kDoorOpen = 0x01;
inline constexpr uint8_t kMediaPresent = 0x02;
}  // namespace event_status

// Mechanism status header (the drive reports no changer slots).
namespace mechanism_status_header {
inline constexpr corv::FieldSpec kFaultChangerSlot{0, 1};
inline constexpr corv::FieldSpec kMechanismState{1, 1};  // bit 4: door open
inline constexpr corv::FieldSpec kCurrentLba{2, 3};
inline constexpr corv::FieldSpec kSlotCount{5, 1};
inline constexpr corv::FieldSpec kSlotTableLength{6, 2};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kFaultChangerSlot, kMechanismState, kCurrentLba, kSlotCount,
                                              kSlotTableLength};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kDoorOpen = 0x10;
}  // namespace mechanism_status_header

// Maps the drive's media state to the status byte: tray open gives door open, present gives media
// present, and no medium gives 0.
uint8_t media_status(uint8_t state) {
  if (state == media_state::kTrayOpen) return event_status::kDoorOpen;
  if (state == media_state::kPresent) return event_status::kMediaPresent;
  return 0;
}

}  // namespace

corv::NTSTATUS get_event_status_notification(CommandContext& c) {
  namespace es = event_status;
  DriveContext& d = c.drive;
  // Only the power management and media bits of the request are looked at; other class bits are
  // ignored.
  const uint32_t classes = cdb_field<cdb::get_event_status::kClasses>(c.srb);
  const bool power = (classes & cdb::get_event_status::kPowerManagement) != 0;
  const bool media = (classes & cdb::get_event_status::kMedia) != 0;

  std::array<uint8_t, es::kSize> answer{};
  put_be<es::kSupportedClasses>(answer, es::kSupported);
  uint32_t size = es::kSize;
  // When neither supported class is asked for, only the 4-byte header goes back, with the
  // no-event-available bit set.
  if (!power && !media) {
    size = es::kHeaderSize;
    put_be<es::kEventDataLength>(answer, 2);
    put_be<es::kNotificationClass>(answer, es::kNoEventAvailable);
  } else {
    put_be<es::kEventDataLength>(answer, es::kSize - 2);
    // A pending power event comes first and is consumed. A media event pending at the same time
    // stays for the next poll. For example, a request with classes 0x14, a power change and new
    // media pending returns the power change now and event code 2 on the following poll.
    if (power && d.power_event_pending) {
      put_be<es::kNotificationClass>(answer, es::kPowerManagementClass);
      put_be<es::kEventCode>(answer, es::kPowerChange);
      put_be<es::kStatus>(answer, d.power_status);
      d.power_event_pending = 0;
    } else if (!power || (d.media_event != media_event::kNone && media)) {
      put_be<es::kNotificationClass>(answer, es::kMediaClass);
      put_be<es::kEventCode>(answer, d.media_event);
      put_be<es::kStatus>(answer, media_status(d.media_state));
      d.media_event = media_event::kNone;
    } else {
      // Power was asked for and nothing is pending, so the current power status goes back with
      // event code 0.
      put_be<es::kNotificationClass>(answer, es::kPowerManagementClass);
      put_be<es::kStatus>(answer, d.power_status);
    }
  }
  // The whole host buffer is zeroed first, then min(size, buffer) bytes are copied.
  return_answer(c.srb, answer.data(), size, ClearBuffer::kYes);
  return corv::STATUS_SUCCESS;
}

corv::NTSTATUS mechanism_status(CommandContext& c) {
  namespace ms = mechanism_status_header;
  // Both the CDB's allocation length and the actual buffer must hold at least the 8-byte header;
  // if either is smaller, the command fails.
  if (cdb_field<cdb::mechanism_status::kAllocationLength>(c.srb) < ms::kSize || c.capacity() < ms::kSize) {
    return c.fail(sense::kInvalidFieldInCdb);
  }
  // The transfer length stays as given: the whole buffer is the (zero) answer.
  std::memset(c.srb.data_buffer, 0, c.capacity());
  // Only the mechanism-state byte can be nonzero. The current LBA, slot count and slot table
  // length stay 0.
  if (c.drive.media_state == media_state::kTrayOpen) c.srb.data_buffer[ms::kMechanismState.offset] = ms::kDoorOpen;
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel::commands
