/*
 * Reads tokens from a line at a caller-held position and parses numbers with overflow checks.
 * ReadDecimal and ReadTime build on ReadWord and ParseDecimal; the parsers themselves take whole
 * words and reject any trailing character.
 */
#include "tray/imagelib/text/token_readers.h"

#include <limits>

namespace corv {
namespace {

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Optional "-" and blanks at the front of `text`; returns the index after them.
std::size_t SignPrefix(std::string_view text, bool* negative) {
  std::size_t pos = 0;
  *negative = !text.empty() && text[0] == '-';
  if (*negative) ++pos;
  SkipBlanks(text, pos);
  return pos;
}

// Accumulates digits of `base` from text[pos..] to the end; false on another
// character, no digit, or a value past int64.
bool ParseDigits(std::string_view text, std::size_t pos, int base, bool negative, int64_t* value) {
  if (pos >= text.size()) return false;
  uint64_t v = 0;
  const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max());
  for (; pos < text.size(); ++pos) {
    // Base 10 accepts only 0 to 9, base 16 also a to f in either case.
    const int d = base == 16 ? HexDigit(text[pos]) : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
    if (d < 0) return false;
    // Rejects any step where v x base + d would exceed the int64 maximum, so a magnitude of 2^63
    // fails even with "-".
    if (v > (limit - uint64_t(d)) / uint64_t(base)) return false;
    v = v * uint64_t(base) + uint64_t(d);
  }
  *value = negative ? -int64_t(v) : int64_t(v);
  return true;
}

}  // namespace

void SkipBlanks(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

std::string ReadWord(std::string_view line, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < line.size() && IsWordChar(line[pos])) ++pos;
  return std::string(line.substr(start, pos - start));
}

bool ReadQuoted(std::string_view line, std::size_t& pos, std::string* out) {
  out->clear();
  // Returns before moving pos, so a false here leaves pos where it was.
  if (pos >= line.size() || (line[pos] != '\'' && line[pos] != '"')) return false;
  const char quote = line[pos++];
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == quote) return true;
    if (c == '\\') {
      // A backslash as the line's last character fails.
      if (pos >= line.size()) return false;
      c = line[pos++];
    }
    out->push_back(c);
  }
  return false;
}

bool ParseDecimal(std::string_view word, int64_t* value) {
  bool negative;
  const std::size_t pos = SignPrefix(word, &negative);
  return ParseDigits(word, pos, 10, negative, value);
}

bool ParseHexadecimal(std::string_view text, int64_t* value) {
  bool negative;
  std::size_t pos = SignPrefix(text, &negative);
  // Needs "0" and "x" or "X" after the sign and blanks; "0x" alone fails in ParseDigits, which
  // needs at least one digit.
  if (pos + 1 >= text.size() || text[pos] != '0' || (text[pos + 1] != 'x' && text[pos + 1] != 'X')) return false;
  return ParseDigits(text, pos + 2, 16, negative, value);
}

bool ReadDecimal(std::string_view line, std::size_t& pos, int64_t* value) {
  SkipBlanks(line, pos);
  const std::string word = ReadWord(line, pos);
  // "-" is not a word character, so a negative number yields an empty word and fails.
  return !word.empty() && ParseDecimal(word, value);
}

bool ReadTime(std::string_view line, std::size_t& pos, CueTime* time) {
  int64_t part[3];
  for (int i = 0; i < 3; ++i) {
    if (!ReadDecimal(line, pos, &part[i]) || part[i] < 0) return false;
    if (i < 2) {
      SkipBlanks(line, pos);
      // Blanks may come before ":", but the next number's blanks are skipped by ReadDecimal.
      if (pos >= line.size() || line[pos] != ':') return false;
      ++pos;
    }
  }
  // Minutes are not limited, but must leave the frame count representable.
  if (part[1] > 59 || part[2] > 74 || part[0] > std::numeric_limits<int64_t>::max() / 4500 - 1) return false;
  // For example, "01:02:03" gives 4500 + 150 + 3 = 4653 total frames.
  time->minutes = part[0];
  time->seconds = part[1];
  time->frames = part[2];
  return true;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded; all other bytes must match exactly.
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace corv
