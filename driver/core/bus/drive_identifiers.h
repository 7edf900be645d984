#pragma once
// The identifiers and texts a drive device answers to the platform's id and
// text queries. Wide strings; a multi-string is its strings each followed by a
// NUL, then one more NUL.
#include <cstdint>
#include <string>

namespace ondrel {

std::u16string drive_device_id();
std::u16string drive_hardware_ids();    // multi-string
std::u16string drive_compatible_ids();  // multi-string
// "%04d" of the slot.
std::u16string drive_instance_id(uint32_t slot);
// "Quorvane Virtual DVD-ROM" followed by the slot as "%04d", without a blank.
std::u16string drive_description(uint32_t slot);
// "Bus Number 0, Target ID <slot>, LUN 0".
std::u16string drive_location(uint32_t slot);

}  // namespace ondrel
