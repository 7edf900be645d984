#pragma once
// Prompts answered by the test: each question pops the next scripted answer
// of its kind and is recorded, so a test states what the user will do before
// it triggers the action, and checks afterwards what was asked.
#include <QDialog>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "tray/ui/prompts/prompts.h"

namespace corv::ui::testing {

struct AskedMessage {
  MessageKind kind;
  QString caption;
  QString text;
};

class ScriptedPrompts final : public Prompts {
 public:
  ScriptedPrompts() { install_prompts(this); }
  ~ScriptedPrompts() override { install_prompts(nullptr); }
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  // Answers, used in order. A question with no answer left is recorded and
  // answered "cancel" (no file, Rejected), and counted in `unanswered`.
  std::deque<MessageAnswer> message_answers;
  std::deque<QString> file_answers;  // open_file, save_file and folder; "" cancels
  std::deque<std::function<int(QDialog&)>> form_answers;  // fills the form, returns its result

  std::vector<AskedMessage> messages;
  std::vector<QString> file_titles;
  std::vector<QString> forms;  // object names of the forms run
  int unanswered = 0;

  MessageAnswer message(QWidget*, MessageKind kind, const QString& caption, const QString& text,
                        MessageButtons) override {
    messages.push_back({kind, caption, text});
    if (message_answers.empty()) {
      ++unanswered;
      return MessageAnswer::cancel;
    }
    const MessageAnswer answer = message_answers.front();
    message_answers.pop_front();
    return answer;
  }

  std::optional<QString> open_file(QWidget*, const QString& title, const QString&, const QString&) override {
    return next_file(title);
  }
  std::optional<QString> save_file(QWidget*, const QString& title, const QString&, const QString&) override {
    return next_file(title);
  }
  std::optional<QString> folder(QWidget*, const QString& title, const QString&) override { return next_file(title); }

  int run_modal(QDialog& form) override {
    forms.push_back(form.objectName());
    if (form_answers.empty()) {
      ++unanswered;
      return QDialog::Rejected;
    }
    auto answer = std::move(form_answers.front());
    form_answers.pop_front();
    return answer(form);
  }

 private:
  std::optional<QString> next_file(const QString& title) {
    file_titles.push_back(title);
    if (file_answers.empty()) {
      ++unanswered;
      return std::nullopt;
    }
    const QString answer = file_answers.front();
    file_answers.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
  }
};

}  // namespace corv::ui::testing
