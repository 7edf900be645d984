/*
 * Reads secrets either from /dev/tty with echo off or from the first line of a file, and checks a
 * password's length for image protection. While echo is off, a handler on the listed signals uses
 * g_echo_fd and g_saved_mode to restore the saved terminal mode. It then re-raises the signal with
 * its default action, so an interrupted prompt does not leave the terminal silent. Once the read
 * ends, the mode and the previous handlers are put back.
 */
#include "tray/cli/terminal_password.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "shared/crypto/secure_clear.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/cli/image_commands/image_command_texts.h"

namespace corv::cli {
namespace {

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kLineReserve = 512;  // [bytes]

// The terminal whose echo is off while a password is read, for the signal
// handler that turns it back on.
volatile sig_atomic_t g_echo_fd = -1;
struct termios g_saved_mode;

// Resetting to the default disposition before raise makes the process end the way the signal would
// normally end it, after echo is back.
extern "C" void restore_echo_and_reraise(int number) {
  if (g_echo_fd >= 0) ::tcsetattr(g_echo_fd, TCSAFLUSH, &g_saved_mode);
  ::signal(number, SIG_DFL);
  ::raise(number);
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A zero-byte write or any non-EINTR error ends the loop, and the rest of the text is dropped
    // without notice.
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::optional<std::string> read_password_from_terminal(std::string_view prompt) {
  // /dev/tty is the controlling terminal even when standard input and output are redirected. The
  // open fails when the process has none, and that is the nullopt case.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct termios mode;
  if (::tcgetattr(fd, &mode) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  g_saved_mode = mode;
  struct sigaction restoring {};
  restoring.sa_handler = restore_echo_and_reraise;
  sigemptyset(&restoring.sa_mask);
  struct sigaction previous[std::size(kRestoringSignals)];
  for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    ::sigaction(kRestoringSignals[i], &restoring, &previous[i]);
  }
  // Set only after the saved mode and the handlers are in place, so a signal arriving earlier
  // leaves the terminal untouched.
  g_echo_fd = fd;
  struct termios silent = mode;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ECHONL still echoes the newline, so the cursor moves on after Enter although the typed
  // characters stay hidden.
  silent.c_lflag |= ECHONL;
  ::tcsetattr(fd, TCSAFLUSH, &silent);

  write_all(fd, prompt);
  std::string line;
  line.reserve(kLineReserve);  // no reallocation leaves copies of a typed password behind
  bool complete = false;
  for (;;) {
    char c;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // End of file (Ctrl-D) or a read error ends the line with `complete` still false.
    if (got <= 0) break;
    if (c == '\n') {
      complete = true;
      break;
    }
    line.push_back(c);
  }
  ::tcsetattr(fd, TCSAFLUSH, &mode);
  g_echo_fd = -1;
  for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    ::sigaction(kRestoringSignals[i], &previous[i], nullptr);
  }
  // Without a final Enter, no newline was echoed, so one is written to start later output on a
  // fresh line.
  if (!complete) write_all(fd, "\n");
  ::close(fd);
  // Drops the carriage return of a line that ended in "\r\n".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> read_password_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  // getline stops at the first "\n". A file without one yields its whole content, and an empty
  // file yields an empty string rather than nothing, since reaching the end is not bad().
  std::getline(in, line);
  if (in.bad()) {
    if (!line.empty()) secure_clear(line.data(), line.size());
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string_view> password_problem(const std::string& password) {
  if (password.empty()) return image_texts::kPasswordEmpty;
  // The length is counted in bytes of the string.
  if (password.size() > app::worker_texts::kCompressPasswordMaxLength) return image_texts::kPasswordTooLong;
  return std::nullopt;
}

}  // namespace corv::cli
