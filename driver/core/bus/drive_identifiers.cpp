/*
 * Builds the fixed identifier strings and the per-slot texts that a drive reports, all as UTF-16
 * strings. The device id is also the first hardware id. The instance id, description and location
 * carry the slot, formatted with snprintf and then widened character by character.
 */
#include "driver/core/bus/drive_identifiers.h"

#include <cstdio>
#include <initializer_list>

namespace ondrel {
namespace {

constexpr const char16_t* kDeviceId = u"SCSI\\CdRom&Ven_Quorvane&Prod_Virtual_DVD-ROM&Rev_1.0A";
constexpr const char16_t* kDescriptionText = u"Quorvane Virtual DVD-ROM";
constexpr uint32_t kPathId = 0;
constexpr uint32_t kLun = 0;

// Each string is followed by a NUL, and one more NUL ends the whole list. For example, {u"A",
// u"B"} gives A, NUL, B, NUL, NUL, and an empty list gives a single NUL.
std::u16string multi_string(std::initializer_list<const char16_t*> strings) {
  std::u16string out;
  for (const char16_t* s : strings) {
    out += s;
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

// The formatted text is plain ASCII: widened character by character.
std::u16string widen(const char* text) {
  std::u16string out;
  // The cast through unsigned char keeps a byte above 0x7F from sign-extending into a large
  // char16_t.
  for (const char* p = text; *p != '\0'; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
  return out;
}

std::u16string four_digits(uint32_t slot) {
  char text[16];
  // "%04u" pads to at least four digits: slot 7 gives "0007" and slot 12345 gives "12345". Sixteen
  // bytes hold any uint32_t.
  std::snprintf(text, sizeof text, "%04u", slot);
  return widen(text);
}

}  // namespace

std::u16string drive_device_id() { return kDeviceId; }

std::u16string drive_hardware_ids() {
  return multi_string({kDeviceId, u"SCSI\\CdRom&Ven_Quorvane&Prod_Virtual_DVD-ROM", u"SCSI\\CdRom&Ven_Quorvane",
                       u"Ven_Quorvane&Prod_Virtual_DVD-ROM&Rev_1.0A", u"GenCdRom"});
}

std::u16string drive_compatible_ids() { return multi_string({u"SCSI\\CdRom", u"SCSI\\RAW"}); }

std::u16string drive_instance_id(uint32_t slot) { return four_digits(slot); }

// Nothing separates the text from the number, so slot 3 ends in "...DVD-ROM0003".
std::u16string drive_description(uint32_t slot) { return kDescriptionText + four_digits(slot); }

std::u16string drive_location(uint32_t slot) {
  char text[64];
  // Slot 5 gives "Bus Number 0, Target ID 5, LUN 0". Sixty-four bytes fit the longest uint32_t
  // values.
  std::snprintf(text, sizeof text, "Bus Number %u, Target ID %u, LUN %u", kPathId, slot, kLun);
  return widen(text);
}

}  // namespace ondrel
