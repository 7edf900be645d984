#pragma once
// A MountUi that answers the password prompts from a queue (an empty queue
// or a nothing in it is a cancelled prompt) and records everything shown.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tray/app/flows/mount_ui.h"

namespace corv::app::testing {

class RecordingMountUi final : public MountUi {
 public:
  void show_error(std::string_view caption, std::string_view text) override {
    errors.emplace_back(std::string(caption), std::string(text));
  }
  std::optional<std::string> ask_password(unsigned failed_attempts) override {
    prompts.push_back(failed_attempts);
    if (passwords.empty()) return std::nullopt;
    std::optional<std::string> answer = passwords.front();
    passwords.pop_front();
    return answer;
  }
  void verify_opened() override { ++verify_windows_opened; }
  void verify_progress(uint64_t total_sectors, uint64_t processed_sectors) override {
    progress.emplace_back(total_sectors, processed_sectors);
  }
  void verify_closed() override { ++verify_windows_closed; }

  std::deque<std::optional<std::string>> passwords;
  std::vector<unsigned> prompts;
  std::vector<std::pair<std::string, std::string>> errors;
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  int verify_windows_opened = 0;
  int verify_windows_closed = 0;
};

}  // namespace corv::app::testing
