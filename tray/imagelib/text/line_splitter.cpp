/*
 * Walks the text by position, returning views of each line without copying. Once a line is too
 * long, every later call fails.
 */
#include "tray/imagelib/text/line_splitter.h"

namespace corv {

LineSplitter::LineSplitter(std::string_view text) : text_(text) {
  // Text with neither character keeps the carriage return as terminator and reads as one line.
  if (text_.find('\r') == std::string_view::npos && text_.find('\n') != std::string_view::npos) terminator_ = '\n';
}

bool LineSplitter::Next(std::string_view* line) {
  if (too_long_ || pos_ >= text_.size()) return false;
  std::size_t end = text_.find(terminator_, pos_);
  if (end == std::string_view::npos) end = text_.size();
  // The check comes before the line is returned, so the too-long line itself is never handed out.
  if (end - pos_ > kMaxLineLength) {
    too_long_ = true;
    return false;
  }
  *line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size()) {
    ++pos_;  // the terminator
    // A line feed right after a carriage return belongs to the same line ending.
    if (terminator_ == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  }
  return true;
}

}  // namespace corv
