#pragma once
// Stand-ins for the dialogs' main-thread calls: fixed inputs and answers,
// a record of what was shown, and an optional cancel request at a chosen
// point of the run (as the Cancel button would set it).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tray/app/workers/compress_worker.h"
#include "tray/app/workers/decompress_worker.h"

namespace corv::uiftest {

class ScriptedCompressUi final : public app::CompressUi {
 public:
  // `fields` is held by reference. It must be the RunFields passed to the worker, and it must
  // outlive this object.
  ScriptedCompressUi(app::CompressInputs inputs, app::RunFields& fields) : inputs_(std::move(inputs)), fields_(fields) {}

  app::CompressInputs read_inputs() override { return inputs_; }
  bool confirm_overwrite(const std::string& question) override {
    questions.push_back(question);
    return overwrite_answer;
  }
  // The display is recorded before cancel_when runs, so the display that triggered a cancel also
  // appears in `shown`.
  void show_progress(const app::ProgressDisplay& display) override {
    shown.push_back(display);
    if (cancel_when && cancel_when(display)) fields_.request_cancel();
  }

  bool overwrite_answer = true;
  std::function<bool(const app::ProgressDisplay&)> cancel_when;
  std::vector<std::string> questions;
  std::vector<app::ProgressDisplay> shown;

 private:
  app::CompressInputs inputs_;
  app::RunFields& fields_;
};

class ScriptedDecompressUi final : public app::DecompressUi {
 public:
  ScriptedDecompressUi(app::DecompressInputs inputs, app::RunFields& fields)
      : inputs_(std::move(inputs)), fields_(fields) {}

  app::DecompressInputs read_inputs() override { return inputs_; }
  bool confirm_overwrite(const std::string& question) override {
    questions.push_back(question);
    // Answers are used front first, and each is removed once used; after the list runs out every
    // further question gets Yes.
    const bool answer = overwrite_answers.empty() ? true : overwrite_answers.front();
    if (!overwrite_answers.empty()) overwrite_answers.erase(overwrite_answers.begin());
    return answer;
  }
  // Counts every prompt, including those answered with nullopt once the list is empty.
  std::optional<std::string> ask_password() override {
    ++password_prompts;
    if (passwords.empty()) return std::nullopt;
    std::optional<std::string> next = passwords.front();
    passwords.erase(passwords.begin());
    return next;
  }
  void show_progress(const app::ProgressDisplay& display) override {
    shown.push_back(display);
    if (cancel_when && cancel_when(display)) fields_.request_cancel();
  }

  std::vector<bool> overwrite_answers;               // Yes when empty
  std::vector<std::optional<std::string>> passwords;  // nothing = the prompt was cancelled
  std::function<bool(const app::ProgressDisplay&)> cancel_when;
  std::vector<std::string> questions;
  std::vector<app::ProgressDisplay> shown;
  int password_prompts = 0;

 private:
  app::DecompressInputs inputs_;
  app::RunFields& fields_;
};

// One compress run through the worker; returns the result code.
struct CompressRun {
  int32_t result = 0;
  bool cancelled = false;
};
inline CompressRun run_compress(const std::string& source, const std::string& target,
                                std::optional<std::string> password = std::nullopt) {
  app::RunFields fields;
  // The password flag is has_value(); when there is no password the text is an empty string.
  app::CompressInputs inputs{source, target, password.has_value(), password.value_or("")};
  ScriptedCompressUi ui(inputs, fields);
  app::CompressWorker(ui, fields).run();
  return {fields.result.load(), fields.cancel_requested()};
}

}  // namespace corv::uiftest
