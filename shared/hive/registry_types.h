#pragma once
// Registry constants: value types, information classes of the query and
// enumerate calls, key creation options and dispositions. The platform's
// numbers.
#include <cstdint>

namespace corv::platform {

// Value types. The registry stores any type number with any bytes, as the
// platform does; these are the ones the drivers use.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;         // UTF-16LE text with its NUL
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;      // u32 little-endian
inline constexpr uint32_t REG_MULTI_SZ = 7;   // UTF-16LE texts, each with its NUL, then one more NUL
inline constexpr uint32_t REG_QWORD = 11;

// Key creation options: the hive is decided by the key's path (see registry.h),
// so the option is accepted and not otherwise used.
inline constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr uint32_t REG_OPTION_VOLATILE = 1;

// What create_key did.
inline constexpr uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// Layouts a value query or enumeration answers in.
enum class KeyValueInformationClass : uint32_t {
  kBasic = 0,    // title index, type, name
  kFull = 1,     // title index, type, data offset and length, name, data
  kPartial = 2,  // title index, type, data length, data
};

// Layouts a key enumeration answers in. Only the basic one is offered.
enum class KeyInformationClass : uint32_t {
  kBasic = 0,  // last write time, title index, name
};

}  // namespace corv::platform
