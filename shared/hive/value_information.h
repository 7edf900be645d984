#pragma once
// The byte layouts the value query and the enumerations answer in, written the
// way the platform writes them into the caller's buffer. Names are UTF-16LE,
// lengths in bytes, all integers little-endian.
//
// KEY_VALUE_BASIC_INFORMATION:   title index 0, type 4, name length 8, name 12
// KEY_VALUE_FULL_INFORMATION:    title index 0, type 4, data offset 8, data length 12,
//                                name length 16, name 20, data at the data offset
//                                (the end of the name brought up to a multiple of 4)
// KEY_VALUE_PARTIAL_INFORMATION: title index 0, type 4, data length 8, data 12
// KEY_BASIC_INFORMATION:         last write time 0 (8 bytes, 100 ns units since
//                                1601), title index 8, name length 12, name 16
//
// Every writer sets *result_length to the bytes the whole answer needs, then:
// a buffer shorter than the fixed part -> STATUS_BUFFER_TOO_SMALL, nothing
// written; a buffer that holds the fixed part but not all the rest -> the fixed
// part and as much of the rest as fits, STATUS_BUFFER_OVERFLOW; else the whole
// answer, STATUS_SUCCESS.
#include <cstdint>
#include <span>
#include <string_view>

#include "shared/hive/registry_types.h"
#include "shared/records/layout.h"
#include "shared/records/ntstatus.h"

namespace corv::platform {

namespace value_basic_info {
inline constexpr FieldSpec kTitleIndex{0, 4};
inline constexpr FieldSpec kType{4, 4};
inline constexpr FieldSpec kNameLength{8, 4};
inline constexpr std::size_t kNameOffset = 12;
inline constexpr FieldSpec kFixed[] = {kTitleIndex, kType, kNameLength};
static_assert(fields_are_contiguous(kFixed, kNameOffset));
}  // namespace value_basic_info

namespace value_full_info {
inline constexpr FieldSpec kTitleIndex{0, 4};
inline constexpr FieldSpec kType{4, 4};
inline constexpr FieldSpec kDataOffset{8, 4};
inline constexpr FieldSpec kDataLength{12, 4};
inline constexpr FieldSpec kNameLength{16, 4};
inline constexpr std::size_t kNameOffset = 20;
inline constexpr FieldSpec kFixed[] = {kTitleIndex, kType, kDataOffset, kDataLength, kNameLength};
static_assert(fields_are_contiguous(kFixed, kNameOffset));
}  // namespace value_full_info

namespace value_partial_info {
inline constexpr FieldSpec kTitleIndex{0, 4};
inline constexpr FieldSpec kType{4, 4};
inline constexpr FieldSpec kDataLength{8, 4};
inline constexpr std::size_t kDataOffset = 12;
inline constexpr FieldSpec kFixed[] = {kTitleIndex, kType, kDataLength};
static_assert(fields_are_contiguous(kFixed, kDataOffset));
}  // namespace value_partial_info

namespace key_basic_info {
inline constexpr FieldSpec kLastWriteTime{0, 8};
inline constexpr FieldSpec kTitleIndex{8, 4};
inline constexpr FieldSpec kNameLength{12, 4};
inline constexpr std::size_t kNameOffset = 16;
inline constexpr FieldSpec kFixed[] = {kLastWriteTime, kTitleIndex, kNameLength};
static_assert(fields_are_contiguous(kFixed, kNameOffset));
}  // namespace key_basic_info

// Writes the value `name` (UTF-8) of `type` holding `data` in layout `cls`.
// STATUS_INVALID_PARAMETER for a class not listed above.
NTSTATUS write_value_information(KeyValueInformationClass cls, std::string_view name, uint32_t type,
                                 std::span<const uint8_t> data, std::span<uint8_t> buffer, uint32_t* result_length);

NTSTATUS write_key_information(KeyInformationClass cls, std::string_view name, uint64_t last_write_time,
                               std::span<uint8_t> buffer, uint32_t* result_length);

}  // namespace corv::platform
