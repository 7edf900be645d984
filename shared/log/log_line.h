#pragma once
// The daemon's log: one line per message on standard error, "ondrel: TEXT".
//
// When standard error is the systemd journal (JOURNAL_STREAM holds the
// "device:inode" of the stream standard error is connected to) each line
// starts with its syslog priority in angle brackets ("<3>"), which the
// journal strips and keeps as the entry's priority. Anywhere else the lines
// stay plain.
#include <string_view>

namespace corv::log {

// The syslog levels the daemon uses.
enum class Priority { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6 };

void line(Priority priority, std::string_view text);
// printf-style convenience; the text is cut at 4 KiB.
void linef(Priority priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether `journal_stream` (the value of JOURNAL_STREAM, may be null) names
// the file open on `fd`. Read once per process by line().
bool stream_is_journal(const char* journal_stream, int fd);

}  // namespace corv::log
