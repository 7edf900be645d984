/*
 * Implements the Prompts indirection. A file-local pointer holds an installed replacement, and
 * prompts() returns that or, when it is null, a function-local InteractivePrompts created on first
 * use. The interactive methods map the enums onto QMessageBox icons and buttons, run the box or a
 * QFileDialog modally, and turn the empty path of a cancelled dialog into nullopt.
 */
#include "tray/ui/prompts/prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace corv::ui {
namespace {

// Not owned: install_prompts only stores the pointer, so the caller keeps the object alive while
// it is installed.
Prompts* installed = nullptr;

QMessageBox::Icon icon_of(MessageKind kind) {
  switch (kind) {
    case MessageKind::information: return QMessageBox::Information;
    case MessageKind::warning: return QMessageBox::Warning;
    case MessageKind::error: return QMessageBox::Critical;
    case MessageKind::question: return QMessageBox::Question;
  }
  // Reached only for a value outside the four listed kinds; the box then shows no icon.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttons_of(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::ok: return QMessageBox::Ok;
    case MessageButtons::yes_no: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::ok_cancel: return QMessageBox::Ok | QMessageBox::Cancel;
  }
  // Reached only for a value outside the listed sets; the box then falls back to a single OK
  // button.
  return QMessageBox::Ok;
}

// An empty path means the dialog was cancelled; any other path is returned unchanged.
std::optional<QString> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

Prompts& prompts() {
  // Built once on the first call and kept until exit, whether or not a replacement is installed.
  static InteractivePrompts interactive;
  return installed != nullptr ? *installed : interactive;
}

void install_prompts(Prompts* replacement) { installed = replacement; }

MessageAnswer InteractivePrompts::message(QWidget* parent, MessageKind kind, const QString& caption,
                                          const QString& text, MessageButtons buttons) {
  QMessageBox box(icon_of(kind), caption, text, buttons_of(buttons), parent);
  switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::yes;
    case QMessageBox::No: return MessageAnswer::no;
    case QMessageBox::Cancel: return MessageAnswer::cancel;
    // Any other result, including Ok, is reported as MessageAnswer::ok.
    default: return MessageAnswer::ok;
  }
}

std::optional<QString> InteractivePrompts::open_file(QWidget* parent, const QString& title, const QString& filter,
                                                     const QString& start) {
  return chosen(QFileDialog::getOpenFileName(parent, title, start, filter));
}

std::optional<QString> InteractivePrompts::save_file(QWidget* parent, const QString& title, const QString& filter,
                                                     const QString& start) {
  return chosen(QFileDialog::getSaveFileName(parent, title, start, filter));
}

std::optional<QString> InteractivePrompts::folder(QWidget* parent, const QString& title, const QString& start) {
  return chosen(QFileDialog::getExistingDirectory(parent, title, start));
}

int InteractivePrompts::run_modal(QDialog& form) { return form.exec(); }

}  // namespace corv::ui
