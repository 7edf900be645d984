#pragma once
// corvadelctl on a pseudo terminal of its own (its controlling terminal, and
// its standard input and outputs), with the questions it asks there answered
// from a script, in order.
#include <chrono>
#include <string>
#include <vector>

namespace corv::cli::testing {

// `answer` and a line feed are typed once `prompt` has appeared on the
// terminal after the previous exchange's prompt.
struct TerminalExchange {
  std::string prompt;
  std::string answer;
};

struct TerminalRun {
  int exit_code = -1;  // -1 when killed or not started
  std::string shown;   // everything the terminal showed, echo included
  std::size_t answered = 0;
};

TerminalRun run_on_terminal(const std::vector<std::string>& args, const std::vector<TerminalExchange>& script,
                            std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace corv::cli::testing
