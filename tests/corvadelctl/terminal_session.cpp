/*
 * Runs corvadelctl under forkpty, so that its terminal is a pseudo terminal whose master end this
 * process holds. Everything read from the master accumulates in run.shown, and scripted answers
 * are typed back when their prompts appear. The read loop polls in 100 ms steps and ends at the
 * deadline or when a read fails. The child is then awaited until five seconds past that deadline.
 */
#include "tests/corvadelctl/terminal_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include "tests/corvadelctl/processes.h"

namespace corv::cli::testing {

TerminalRun run_on_terminal(const std::vector<std::string>& args, const std::vector<TerminalExchange>& script,
                            std::chrono::seconds timeout) {
  TerminalRun run;
  // argv[0] is the program path, and the pointers in argv point into texts, which must therefore
  // outlive the execv call.
  std::vector<std::string> texts = {kCtlPath};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  // When forkpty fails, the run keeps its defaults: exit_code -1, nothing shown, nothing answered.
  if (pid < 0) return run;
  if (pid == 0) {
    ::execv(kCtlPath, argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Prompts are searched only after the end of the previous match, so a prompt asked twice answers
  // one exchange per appearance instead of matching its first appearance again.
  std::size_t search_from = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{master, POLLIN, 0};
    // A poll timeout or error reads nothing and only rechecks the deadline.
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // the program closed the terminal (EIO)
    run.shown.append(buffer, static_cast<std::size_t>(got));
    // One read can answer several exchanges if all their prompts are already shown.
    while (run.answered < script.size()) {
      const TerminalExchange& next = script[run.answered];
      const std::size_t at = run.shown.find(next.prompt, search_from);
      if (at == std::string::npos) break;
      const std::string line = next.answer + "\n";
      // After a short or failed write, answered stays unchanged, so the same exchange is tried
      // again after the next read.
      if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      search_from = at + next.prompt.size();
      ++run.answered;
    }
  }
  run.exit_code = wait_or_kill(pid, deadline + std::chrono::seconds(5));
  ::close(master);
  return run;
}

}  // namespace corv::cli::testing
