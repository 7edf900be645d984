/*
 * Checks escape_for_line against a table. Newline, tab and return become backslash letters, a
 * backslash is doubled so it stays distinct from an escape, and other control bytes and DEL become
 * \x with two upper-case hex digits. Well-formed UTF-8 passes through unchanged, and each byte of
 * a malformed sequence (Latin-1, truncated, overlong, surrogate, above U+10FFFF or a lone
 * continuation byte) is escaped by itself.
 */
#include "tray/app/reasons/line_escape.h"

#include <gtest/gtest.h>

namespace corv::app::testing {
namespace {

TEST(LineEscapeTest, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
  struct Case {
    std::string_view name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "/img/disc.iso", "/img/disc.iso"},
      {"newline, tab, return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"backslash stays tellable from an escape", "a\\nb", "a\\\\nb"},
      {"other controls and DEL", std::string("x\x01y\x1f\x7f", 5), "x\\x01y\\x1F\\x7F"},
      {"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBF", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBF"},
      {"Latin-1 bytes", "caf\xE9.iso", "caf\\xE9.iso"},
      {"truncated sequence at the end", "a\xE2\x82", "a\\xE2\\x82"},
      {"overlong form", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"lone continuation byte", "\x80x", "\\x80x"},
  };
  // SCOPED_TRACE labels any failure with the case name, since the loop shares a single
  // expectation.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escape_for_line(c.text), c.shown);
  }
}

}  // namespace
}  // namespace corv::app::testing
