#pragma once
// A small JSON writer for the --json output of corvadelctl: objects and
// arrays built member by member, written compactly on one line.
//
// Strings are bytes (image paths may be any bytes). A string that is
// well-formed UTF-8 is written as a JSON string with '"', '\' and control
// characters escaped (\n, \t, \r, \b, \f, else \u00XX). Bytes that are not
// part of well-formed UTF-8 cannot be written in a JSON string; text_member()
// writes each as U+FFFD (so the member stays valid JSON for any parser) and,
// only then, adds a member NAME_bytes with the exact bytes in lowercase hex.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corv::cli::json {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_utf8(std::string_view text);

// `text` as a quoted JSON string, each byte that is not well-formed UTF-8
// written as U+FFFD.
std::string quote(std::string_view text);

// The bytes in lowercase hex, two digits each.
std::string hex(std::string_view bytes);

class Object {
 public:
  Object& member(std::string_view name, std::string_view text);  // a string
  Object& member(std::string_view name, const char* text) { return member(name, std::string_view(text)); }
  Object& member(std::string_view name, uint64_t number);
  Object& member(std::string_view name, int number) { return member(name, uint64_t(number)); }
  Object& member(std::string_view name, unsigned number) { return member(name, uint64_t(number)); }
  Object& member(std::string_view name, bool value);
  Object& null_member(std::string_view name);
  // A string, or null when absent; with NAME_bytes when not UTF-8 (see above).
  Object& text_member(std::string_view name, const std::optional<std::string>& text);
  // A value already written as JSON (an object or array of this writer).
  Object& raw_member(std::string_view name, std::string_view json);
  std::string str() const { return text_ + "}"; }

 private:
  void name(std::string_view member_name);
  std::string text_ = "{";
};

class Array {
 public:
  Array& element(std::string_view json);  // a value already written as JSON
  std::string str() const { return text_ + "]"; }

 private:
  std::string text_ = "[";
};

}  // namespace corv::cli::json
