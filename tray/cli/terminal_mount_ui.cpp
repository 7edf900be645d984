/*
 * Adapts the mount flow's prompts to a terminal. Errors go to the given stream. Passwords come
 * from the file's content or are read from the controlling terminal. Verification progress is
 * drawn as one rewritten percentage line. ask_password sets wrong_password_ when a retry follows a
 * password that was actually given, and reports a missing terminal only once. verify_opened
 * decides whether verify_progress and verify_closed draw anything.
 */
#include "tray/cli/terminal_mount_ui.h"

#include <unistd.h>

#include "shared/crypto/secure_clear.h"
#include "tray/app/terminal_texts.h"
#include "tray/app/texts.h"
#include "tray/cli/terminal_password.h"

namespace corv::cli {
namespace {

// The password form's edit box takes at most this many characters.
void cut_to_form_limit(std::string* password) {
  // The tail past the form's limit is wiped before the resize, because shrinking a string leaves
  // those bytes in its buffer.
  if (password->size() > app::texts::kPasswordMaxLength) {
    secure_clear(password->data() + app::texts::kPasswordMaxLength,
                 password->size() - app::texts::kPasswordMaxLength);
    password->resize(app::texts::kPasswordMaxLength);
  }
}

}  // namespace

TerminalMountUi::TerminalMountUi(std::FILE* err, std::optional<std::string> file_password)
    : err_(err), file_password_(std::move(file_password)) {
  if (file_password_) cut_to_form_limit(&*file_password_);
}

TerminalMountUi::~TerminalMountUi() {
  if (file_password_ && !file_password_->empty()) secure_clear(file_password_->data(), file_password_->size());
}

void TerminalMountUi::show_error(std::string_view /*caption*/, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fputc('\n', err_);
  std::fflush(err_);
}

std::optional<std::string> TerminalMountUi::ask_password(unsigned failed_attempts) {
  // After the terminal was found missing, no password was given, so a later attempt is not counted
  // as a wrong password.
  if (failed_attempts > 0 && !told_no_terminal_) wrong_password_ = true;
  if (file_password_) {
    // The file's password is offered once: the same text cannot be right later.
    if (failed_attempts > 0) return std::nullopt;
    return *file_password_;
  }
  if (failed_attempts > 0 && !told_no_terminal_) show_error(app::texts::kCaptionError, app::terminal_texts::kWrongPassword);
  std::optional<std::string> typed = read_password_from_terminal(std::string(app::texts::kPasswordLabel) + " ");
  if (!typed) {
    // The missing-terminal message is printed at most once, however often the flow asks again.
    if (!told_no_terminal_) show_error(app::texts::kCaptionError, app::terminal_texts::kNoPasswordSource);
    told_no_terminal_ = true;
    return std::nullopt;
  }
  cut_to_form_limit(&*typed);
  return typed;
}

void TerminalMountUi::verify_opened() {
  // Progress is drawn only when standard error is a terminal, because the carriage-return redraws
  // would clutter a redirected log.
  show_progress_ = ::isatty(::fileno(err_)) == 1;
  if (show_progress_) std::fprintf(err_, "%s", std::string(app::texts::kVerifyFormCaption).c_str());
}

void TerminalMountUi::verify_progress(uint64_t total_sectors, uint64_t processed_sectors) {
  if (!show_progress_ || total_sectors == 0) return;
  // "\r" returns to the line start so each update overwrites the last. For example, 512 of 2048
  // sectors prints 25%. A zero total has already returned above, so there is no division by zero.
  std::fprintf(err_, "\r%s %3u%%", std::string(app::texts::kVerifyFormCaption).c_str(),
               static_cast<unsigned>(processed_sectors * 100 / total_sectors));
  std::fflush(err_);
}

void TerminalMountUi::verify_closed() {
  if (show_progress_) std::fputc('\n', err_);
  show_progress_ = false;
}

}  // namespace corv::cli
