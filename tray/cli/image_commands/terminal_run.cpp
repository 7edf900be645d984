/*
 * Connects an image command's run to the terminal: a progress display that redraws one bar line on
 * a terminal or writes throttled plain lines otherwise, a yes/no question read from /dev/tty, and
 * a scope that turns SIGINT and SIGTERM into the worker's cancel request. The signal handler and
 * CancelOnInterrupt share file-level state: the RunFields to cancel, a flag set only by SIGINT
 * that cancelled_exit_status() reads after the run, and the handlers saved for restoring on
 * destruction.
 */
#include "tray/cli/image_commands/terminal_run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>

#include "tray/cli/image_commands/image_command_texts.h"

namespace corv::cli {
namespace {

constexpr int kBarWidth = 30;  // [characters]
constexpr int kCancellingSignals[] = {SIGINT, SIGTERM};

// Stored before the handlers are installed and cleared only after the previous ones are back, so
// while this handler is in place it reads the fields of the current scope.
std::atomic<app::RunFields*> g_cancel_target{nullptr};
volatile std::sig_atomic_t g_interrupted = 0;  // SIGINT came during a run
// One saved action per entry of kCancellingSignals, at the same index, for the destructor to put
// back.
struct sigaction g_previous[std::size(kCancellingSignals)];

// Declared extern "C" so it can serve as sa_handler; it only sets a flag and a cancel request,
// leaving all printing to the command after the worker returns.
extern "C" void request_cancel_from_signal(int signal_number) {
  if (signal_number == SIGINT) g_interrupted = 1;
  // std::atomic<uint8_t> is lock-free here, so this store is signal-safe.
  if (app::RunFields* fields = g_cancel_target.load()) fields->request_cancel();
}

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* out, bool quiet)
    : out_(out), quiet_(quiet), bar_(::isatty(::fileno(out)) != 0) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::show(const app::ProgressDisplay& display) {
  if (quiet_) return;
  if (!bar_) {
    // Dropping digits makes captions that differ only in their numbers the same phase: "(42%)" and
    // "(47%)" of one caption share a phase and tenth 4, so the second line is skipped.
    std::string phase;
    for (char c : display.caption) {
      if (c < '0' || c > '9') phase += c;
    }
    const int tenth = std::clamp(display.percent, 0, 100) / 10;
    if (phase == last_phase_ && tenth == last_tenth_) return;
    last_phase_ = std::move(phase);
    last_tenth_ = tenth;
    std::fprintf(out_, "%s\n", display.caption.c_str());
    std::fflush(out_);
    return;
  }
  // Scaled to the bar width, e.g. 50% gives 15 '#' and 15 '-'; the clamp keeps out-of-range
  // percentages from making a negative or too-long fill.
  const int filled = std::clamp(display.percent, 0, 100) * kBarWidth / 100;
  std::string bar(size_t(filled), '#');
  bar.append(size_t(kBarWidth - filled), '-');
  // '\r' returns to the start of the line to redraw it in place, and ESC[K clears whatever a
  // longer earlier caption left behind.
  std::fprintf(out_, "\r%s [%s]\x1b[K", display.caption.c_str(), bar.c_str());
  std::fflush(out_);
  line_open_ = true;
}

void TerminalProgress::finish() {
  if (!line_open_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  line_open_ = false;
}

bool ask_yes_no_on_terminal(std::FILE* err, const std::string& question, bool assume_yes) {
  if (assume_yes) return true;
  // O_NOCTTY keeps the open from making /dev/tty the controlling terminal; the open fails when the
  // process has none, e.g. under a service or cron-like runner.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(err, "%s%s\n", question.c_str(), std::string(image_texts::kNoTerminalForQuestion).c_str());
    return false;
  }
  const std::string prompt = question + std::string(image_texts::kOverwriteAnswer);
  if (::write(fd, prompt.data(), prompt.size()) < 0) {
    ::close(fd);
    return false;
  }
  std::string answer;
  for (;;) {
    char c;
    const ssize_t got = ::read(fd, &c, 1);
    if (got <= 0) {  // end of input, or interrupted (Ctrl-C): No
      answer.clear();
      break;
    }
    if (c == '\n') break;
    answer.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  ::close(fd);
  // Compared after lowercasing, so "Y" and "YES" count; an empty answer (just Enter) is No.
  return answer == "y" || answer == "yes";
}

int cancelled_exit_status() { return g_interrupted != 0 ? 130 : 1; }

CancelOnInterrupt::CancelOnInterrupt(app::RunFields& fields) {
  g_cancel_target.store(&fields);
  struct sigaction cancelling {};
  cancelling.sa_handler = request_cancel_from_signal;
  sigemptyset(&cancelling.sa_mask);
  // No SA_RESTART: a terminal read waiting for an answer returns at once.
  for (std::size_t i = 0; i < std::size(kCancellingSignals); ++i) {
    ::sigaction(kCancellingSignals[i], &cancelling, &g_previous[i]);
  }
}

CancelOnInterrupt::~CancelOnInterrupt() {
  for (std::size_t i = 0; i < std::size(kCancellingSignals); ++i) {
    ::sigaction(kCancellingSignals[i], &g_previous[i], nullptr);
  }
  g_cancel_target.store(nullptr);
}

}  // namespace corv::cli
