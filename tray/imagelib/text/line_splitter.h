#pragma once
// Splits a description file's text into lines. The terminator is a carriage
// return, unless the text holds no carriage return and at least one line
// feed; then it is a line feed. A carriage return followed by a line feed
// ends one line. Lines longer than kMaxLineLength characters make the text
// invalid.
#include <cstddef>
#include <string_view>

namespace corv {

inline constexpr std::size_t kMaxLineLength = 4096;

class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text);

  // Takes the next line into *line. Returns false at the end of the text, or
  // when the line is too long (then TooLong() is true).
  bool Next(std::string_view* line);
  bool TooLong() const { return too_long_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  char terminator_ = '\r';
  bool too_long_ = false;
};

}  // namespace corv
