#pragma once
// The mount flow's user interface on a terminal: error texts on standard
// error, the password from --password-file or from the terminal without
// echo, and the verification progress as a percentage on standard error when
// that is a terminal.
#include <cstdio>
#include <optional>
#include <string>

#include "tray/app/flows/mount_ui.h"

namespace corv::cli {

class TerminalMountUi final : public app::MountUi {
 public:
  // `file_password`: the content of --password-file, when given.
  TerminalMountUi(std::FILE* err, std::optional<std::string> file_password);
  ~TerminalMountUi() override;

  void show_error(std::string_view caption, std::string_view text) override;
  std::optional<std::string> ask_password(unsigned failed_attempts) override;
  void verify_opened() override;
  void verify_progress(uint64_t total_sectors, uint64_t processed_sectors) override;
  void verify_closed() override;

  // Whether a password was given and found wrong (typed, or from the file).
  bool password_was_wrong() const { return wrong_password_; }

 private:
  std::FILE* err_;
  std::optional<std::string> file_password_;
  bool show_progress_ = false;
  bool told_no_terminal_ = false;
  bool wrong_password_ = false;
};

}  // namespace corv::cli
