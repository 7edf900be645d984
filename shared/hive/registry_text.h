#pragma once
// Building and showing value data: the bytes of REG_SZ, REG_MULTI_SZ and
// REG_DWORD values from ordinary text and numbers, and a one-line description
// of any value for debug output.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corv::platform {

// UTF-16LE text with its terminating NUL.
std::vector<uint8_t> reg_sz(std::string_view text);
// Each text in UTF-16LE with its NUL, then one more NUL.
std::vector<uint8_t> reg_multi_sz(std::initializer_list<std::string_view> texts);
std::vector<uint8_t> reg_dword(uint32_t value);

// The texts of REG_SZ / REG_MULTI_SZ data (a missing final NUL tolerated).
std::vector<std::string> texts_of(std::span<const uint8_t> data);

// "REG_SZ \"ondrel\"", "REG_DWORD 0x00000001", "REG_BINARY 05 80 ..." and so on.
std::string describe_value(uint32_t type, std::span<const uint8_t> data);

}  // namespace corv::platform
