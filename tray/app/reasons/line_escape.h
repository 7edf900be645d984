#pragma once
// Paths are bytes: a file name may hold control characters (a newline, a
// tab) or bytes that are not UTF-8. Where a name is shown on one line, it is
// escaped so the line stays one line and the bytes stay recognisable.
#include <string>
#include <string_view>

namespace corv::app {

// `text` with "\\" for a backslash, "\n", "\t", "\r" for those characters,
// and "\xHH" for any other control character (below 0x20, and 0x7F) and for
// every byte that is not part of a well-formed UTF-8 sequence. Valid UTF-8
// (other than control characters) is kept as it is.
std::string escape_for_line(std::string_view text);

}  // namespace corv::app
