#pragma once
// Token readers of the line-oriented description formats (CUE sheets, CCD
// files, settings values). Each works on one line and a position (an index
// into it) that it advances; none reads past the end of the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corv {

// Skips spaces and tabs.
void SkipBlanks(std::string_view line, std::size_t& pos);

// Copies the longest run of A-Z, a-z, 0-9 and "_" (possibly empty); the
// character that stops it stays unread.
std::string ReadWord(std::string_view line, std::size_t& pos);

// Quoted text: the character at pos must be "'" or "\"" (else false, pos
// unchanged). Copies up to the next same quote character, which is consumed;
// a backslash is dropped and the character after it copied as it is. Reaching
// the end of the line first fails, keeping what was copied in *out.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string* out);

// Decimal number of a word: optional "-", blanks, then only digits 0-9 to the
// end (at least one). False on any other character or when the value does not
// fit in 64 bits.
bool ParseDecimal(std::string_view word, int64_t* value);

// Hexadecimal number of a text: optional "-", blanks, "0x" or "0X", then only
// hexadecimal digits of either case to the end (at least one). False
// otherwise, or when the value does not fit in 64 bits.
bool ParseHexadecimal(std::string_view text, int64_t* value);

// Reads blanks and a word, then takes its decimal value. False when the word
// is empty or not a number.
bool ReadDecimal(std::string_view line, std::size_t& pos, int64_t* value);

// A time mm:ss:ff: three decimal numbers read as words, each preceded by
// blanks, with ":" directly after the blanks that follow mm and ss. ss <= 59,
// ff <= 74, mm unlimited (non-negative). Value in frames: mm x 4500 + ss x 75 + ff.
struct CueTime {
  int64_t minutes = 0;
  int64_t seconds = 0;
  int64_t frames = 0;
  int64_t total_frames() const { return minutes * 4500 + seconds * 75 + frames; }
};
bool ReadTime(std::string_view line, std::size_t& pos, CueTime* time);

// Case-insensitive comparison of ASCII words.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace corv
