#include "tray/cli/json/json_writer.h"

namespace corv::cli::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), 0 for none.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const std::size_t length = sequence_length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
      i += 1;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(i, length));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += char(c);
    }
    i += length;
  }
  return out + "\"";
}

std::string hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char each : bytes) {
    out += kHex[static_cast<uint8_t>(each) >> 4];
    out += kHex[static_cast<uint8_t>(each) & 0xF];
  }
  return out;
}

void Object::name(std::string_view member_name) {
  if (text_.size() > 1) text_ += ',';
  text_ += quote(member_name);
  text_ += ':';
}

Object& Object::member(std::string_view member_name, std::string_view text) {
  name(member_name);
  text_ += quote(text);
  return *this;
}

Object& Object::member(std::string_view member_name, uint64_t number) {
  name(member_name);
  text_ += std::to_string(number);
  return *this;
}

Object& Object::member(std::string_view member_name, bool value) {
  name(member_name);
  text_ += value ? "true" : "false";
  return *this;
}

Object& Object::null_member(std::string_view member_name) {
  name(member_name);
  text_ += "null";
  return *this;
}

Object& Object::text_member(std::string_view member_name, const std::optional<std::string>& text) {
  if (!text) return null_member(member_name);
  member(member_name, std::string_view(*text));
  if (!is_utf8(*text)) member(std::string(member_name) + "_bytes", std::string_view(hex(*text)));
  return *this;
}

Object& Object::raw_member(std::string_view member_name, std::string_view json) {
  name(member_name);
  text_ += json;
  return *this;
}

Array& Array::element(std::string_view json) {
  if (text_.size() > 1) text_ += ',';
  text_ += json;
  return *this;
}

}  // namespace corv::cli::json
