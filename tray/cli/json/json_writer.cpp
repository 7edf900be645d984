/*
 * Builds JSON text by appending to strings: quote() escapes and replaces bytes, hex() spells out
 * raw bytes for the NAME_bytes members, and Object and Array decide on commas by whether anything
 * follows their opening bracket. str() returns the text with the closing bracket added and leaves
 * the object open for further members.
 */
#include "tray/cli/json/json_writer.h"

#include "shared/text/utf8.h"

namespace corv::cli::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

// utf8_sequence_length gives 0 for a byte that does not start a well-formed sequence; empty text
// counts as UTF-8.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = corv::text::utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const std::size_t length = corv::text::utf8_sequence_length(text, i);
    // Only the one bad byte is replaced before scanning resumes, so two bad bytes in a row give
    // two U+FFFD.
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
  // A length above 1 means a member already follows "{", so this one needs a separating comma.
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
  // The hex member holds the original bytes, e.g. a path ending in bytes 0x66 0xFF adds "66ff" at
  // its end under "path_bytes".
  if (!is_utf8(*text)) member(std::string(member_name) + "_bytes", std::string_view(hex(*text)));
  return *this;
}

Object& Object::raw_member(std::string_view member_name, std::string_view json) {
  name(member_name);
  text_ += json;
  return *this;
}

Array& Array::element(std::string_view json) {
  // Same comma rule as Object::name: a comma only once an element follows "[".
  if (text_.size() > 1) text_ += ',';
  text_ += json;
  return *this;
}

}  // namespace corv::cli::json
