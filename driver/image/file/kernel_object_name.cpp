#include "driver/image/file/kernel_object_name.h"

#include <cstdint>

namespace ondrel {

std::string kernel_object_name_bytes(std::string_view path) {
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    return std::string("\\??\\UNC\\").append(path.substr(2));
  }
  return std::string("\\??\\").append(path);
}

namespace {

// The lone surrogate that stands for a byte outside well-formed UTF-8.
constexpr char16_t kEscapeBase = 0xDC00;

// The code point of the well-formed UTF-8 sequence at s[i] (no overlong
// forms, no surrogates, nothing above U+10FFFF) and its length; 0 when the
// bytes there are not one.
std::size_t decode_sequence(std::string_view s, std::size_t i, uint32_t* code_point) {
  const uint8_t b0 = uint8_t(s[i]);
  uint32_t cp = 0;
  std::size_t extra = 0;
  uint32_t min = 0;
  if (b0 < 0x80) {
    *code_point = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    cp = b0 & 0x1F, extra = 1, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    cp = b0 & 0x0F, extra = 2, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    cp = b0 & 0x07, extra = 3, min = 0x10000;
  } else {
    return 0;
  }
  // Callers pass i < s.size(), so s.size() - i - 1 cannot wrap; a sequence cut off by the end of
  // the string yields 0.
  if (extra > s.size() - i - 1) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    const uint8_t b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // C0 80 decodes to 0, below min 0x80, so it is rejected as overlong; ED A0 80 decodes to 0xD800
  // and is rejected as a surrogate.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code_point = cp;
  return extra + 1;
}

std::u16string bytes_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    uint32_t cp = 0;
    const std::size_t length = decode_sequence(s, i, &cp);
    if (length == 0) {
      // ASCII always decodes, so only bytes 0x80..0xFF reach here, giving U+DC80..U+DCFF.
      out.push_back(char16_t(kEscapeBase + uint8_t(s[i])));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // For U+1F600, cp becomes 0xF600, giving 0xD83D (0xD800 + 0x3D) then 0xDE00 (0xDC00 +
      // 0x200).
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += length;
  }
  return out;
}

// Callers pass at most U+10FFFF. A lone surrogate takes the three-byte branch.
void append_utf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | (cp >> 6)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(char(0xE0 | (cp >> 12)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (cp >> 18)));
    out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::optional<std::u16string> kernel_object_name(std::string_view path) {
  return bytes_to_utf16(kernel_object_name_bytes(path));
}

std::string kernel_name_to_bytes(std::u16string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    // A high surrogate counts as a pair only when a low surrogate follows it; otherwise it falls
    // through to the later branches.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      append_utf8(0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(name[i + 1]) - 0xDC00), &out);
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      // This is the byte that bytes_to_utf16 escaped, restored as it was.
      out.push_back(char(unit - kEscapeBase));
    } else {
      append_utf8(unit, &out);  // other lone surrogates never come from the conversion
    }
  }
  return out;
}

}  // namespace ondrel
