#pragma once
// What the mount flow needs from the user interface: error boxes, the
// password form and the verification window. The Qt forms and the terminal
// front end each implement it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corv::app {

class MountUi {
 public:
  virtual ~MountUi() = default;

  // A message box with one OK button, owned by the active window.
  virtual void show_error(std::string_view caption, std::string_view text) = 0;

  // The password form ("Input Password", label "Password:", masked, at most
  // 128 characters), shown modally. `failed_attempts` counts the wrong
  // passwords so far. Nothing when the user cancelled.
  virtual std::optional<std::string> ask_password(unsigned failed_attempts) = 0;

  // The verification window ("Verifying UIF Image ...", one gauge) is shown
  // while the digest is checked: opened, moved on whenever the percentage
  // changes, closed. Sectors are 2048 bytes.
  virtual void verify_opened() {}
  virtual void verify_progress(uint64_t total_sectors, uint64_t processed_sectors) = 0;
  virtual void verify_closed() {}
};

}  // namespace corv::app
