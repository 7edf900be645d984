#pragma once
// Every modal question a window asks (message boxes, file dialogs, and the
// program's own modal forms) goes through Prompts. The program uses the
// interactive implementation; a test installs scripted answers before it
// triggers the action, so no test races a modal box with a timer.
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace corv::ui {

enum class MessageKind { information, warning, error, question };

// The buttons of a message box, and the one that was pressed.
enum class MessageButtons { ok, yes_no, ok_cancel };
enum class MessageAnswer { ok, yes, no, cancel };

class Prompts {
 public:
  virtual ~Prompts() = default;

  // A message box with `caption` and `text`, owned by `parent` (may be null).
  virtual MessageAnswer message(QWidget* parent, MessageKind kind, const QString& caption, const QString& text,
                                MessageButtons buttons) = 0;

  // A file dialog for one existing file; nothing when the user cancelled.
  virtual std::optional<QString> open_file(QWidget* parent, const QString& title, const QString& filter,
                                           const QString& start) = 0;

  // A file dialog for a file to write; nothing when the user cancelled.
  virtual std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& filter,
                                           const QString& start) = 0;

  // A folder chooser; nothing when the user cancelled.
  virtual std::optional<QString> folder(QWidget* parent, const QString& title, const QString& start) = 0;

  // Runs one of the program's own modal forms and returns QDialog's result
  // code (Accepted or Rejected). A scripted answer may fill the form's
  // controls (found by object name) instead of showing it.
  virtual int run_modal(QDialog& form) = 0;
};

// The prompts in use: the interactive ones unless a test installed others.
Prompts& prompts();

// Installs `replacement` (not owned) for every later question; null restores
// the interactive prompts.
void install_prompts(Prompts* replacement);

// The interactive implementation: QMessageBox, QFileDialog, QDialog::exec.
class InteractivePrompts final : public Prompts {
 public:
  MessageAnswer message(QWidget* parent, MessageKind kind, const QString& caption, const QString& text,
                        MessageButtons buttons) override;
  std::optional<QString> open_file(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& start) override;
  std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& start) override;
  std::optional<QString> folder(QWidget* parent, const QString& title, const QString& start) override;
  int run_modal(QDialog& form) override;
};

}  // namespace corv::ui
