/*
 * Turns UTF-8 text and numbers into REG_SZ, REG_MULTI_SZ and REG_DWORD data bytes, and reads such
 * data back for one-line debug descriptions. Every text goes through append_wide, which writes
 * UTF-16LE and then a two-byte NUL. texts_of reverses this by splitting on NUL units.
 */
#include "shared/hive/registry_text.h"

#include <cstdio>

#include "shared/hive/registry_types.h"
#include "shared/text/utf16.h"
#include "shared/records/endian.h"

namespace corv::platform {
namespace {

void append_wide(std::vector<uint8_t>* out, std::string_view text) {
  auto wide = utf8_to_utf16(text);
  // Text that is not valid UTF-8 is written as an empty string, so it yields just the two NUL
  // bytes.
  std::vector<uint8_t> bytes = utf16_bytes(wide ? std::u16string_view(*wide) : std::u16string_view());
  out->insert(out->end(), bytes.begin(), bytes.end());
  out->push_back(0);
  out->push_back(0);
}

}  // namespace

std::vector<uint8_t> reg_sz(std::string_view text) {
  std::vector<uint8_t> out;
  append_wide(&out, text);
  return out;
}

std::vector<uint8_t> reg_multi_sz(std::initializer_list<std::string_view> texts) {
  std::vector<uint8_t> out;
  for (std::string_view text : texts) append_wide(&out, text);
  // This NUL closes the list. reg_multi_sz({"a", "b"}) gives the units a, 0, b, 0, 0, which is 10
  // bytes.
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::vector<uint8_t> reg_dword(uint32_t value) {
  std::vector<uint8_t> out(4);
  store_le32(out.data(), value);
  return out;
}

std::vector<std::string> texts_of(std::span<const uint8_t> data) {
  std::u16string wide = utf16_from_bytes(data);
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < wide.size()) {
    std::size_t end = wide.find(u'\0', start);
    if (end == start) break;  // the empty string that closes a multi-string
    // A last text without its NUL runs to the end of the data. start then passes the size and the
    // loop ends.
    if (end == std::u16string::npos) end = wide.size();
    texts.push_back(utf16_to_utf8(std::u16string_view(wide).substr(start, end - start)));
    start = end + 1;
  }
  return texts;
}

std::string describe_value(uint32_t type, std::span<const uint8_t> data) {
  std::string out;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::vector<std::string> texts = texts_of(data);
      out = type == REG_SZ ? "REG_SZ \"" : "REG_EXPAND_SZ \"";
      // Only the first text is shown, so anything after an embedded NUL is left out.
      out += texts.empty() ? std::string() : texts.front();
      out += "\"";
      return out;
    }
    case REG_MULTI_SZ: {
      out = "REG_MULTI_SZ";
      for (const std::string& text : texts_of(data)) out += " \"" + text + "\"";
      return out;
    }
    case REG_DWORD:
      if (data.size() == 4) {
        char text[32];
        std::snprintf(text, sizeof text, "REG_DWORD 0x%08X", load_le32(data.data()));
        return text;
      }
      out = "REG_DWORD";
      break;
    case REG_BINARY:
      out = "REG_BINARY";
      break;
    default:
      out = "type " + std::to_string(type);
      break;
  }
  // Unknown types, REG_BINARY and REG_DWORD data that is not exactly 4 bytes fall through to a hex
  // dump of every byte. REG_BINARY holding 05 80 shows "REG_BINARY 05 80".
  for (uint8_t byte : data) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte);
    out += hex;
  }
  return out;
}

}  // namespace corv::platform
