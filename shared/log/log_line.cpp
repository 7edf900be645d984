/*
 * Writes the daemon's log lines to standard error. A syslog priority prefix is added only when
 * standard error is the journal stream named by JOURNAL_STREAM. linef formats into a fixed buffer
 * and hands the result to line.
 */
#include "shared/log/log_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace corv::log {

bool stream_is_journal(const char* journal_stream, int fd) {
  if (journal_stream == nullptr) return false;
  unsigned long long device = 0, inode = 0;
  int consumed = 0;
  // %n records how far the scan got, so trailing characters after "device:inode" reject the value.
  if (std::sscanf(journal_stream, "%llu:%llu%n", &device, &inode, &consumed) != 2 ||
      journal_stream[consumed] != '\0') {
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

void line(Priority priority, std::string_view text) {
  // Evaluated once, on the first call. Later changes to the environment or to standard error are
  // not seen.
  static const bool journal = stream_is_journal(std::getenv("JOURNAL_STREAM"), STDERR_FILENO);
  std::string out;
  out.reserve(text.size() + 16);
  if (journal) {
    out += '<';
    out += char('0' + static_cast<int>(priority));
    out += '>';
  }
  out += "ondrel: ";
  out += text;
  out += '\n';
  // One write per line, so lines of different threads never interleave.
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void linef(Priority priority, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf returns the untruncated length, so the length is capped at 4095 bytes, the most the
  // buffer holds before its NUL.
  line(priority, std::string_view(buffer, std::min<std::size_t>(std::size_t(length), sizeof buffer - 1)));
}

}  // namespace corv::log
