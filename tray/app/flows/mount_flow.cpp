#include "tray/app/flows/mount_flow.h"

#include <optional>

#include "shared/crypto/secure_clear.h"
#include "tray/app/flows/shext_command_line.h"
#include "tray/app/flows/verify_progress.h"
#include "tray/app/reasons/mount_failure_reason.h"
#include "tray/app/texts.h"

namespace corv::app {
namespace {

// The password buffer of the mount check: holds what the user typed last,
// wiped when the flow is done with it.
class PasswordBuffer {
 public:
  ~PasswordBuffer() { clear(); }
  void clear() {
    if (!text_.empty()) secure_clear(text_.data(), text_.size());
    text_.clear();
  }
  // Copies `typed` and wipes it in place (a moved-from short string would
  // keep its characters).
  void take(std::string& typed) {
    clear();
    text_.assign(typed.data(), typed.size());
    if (!typed.empty()) secure_clear(typed.data(), typed.size());
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void show_error(const MountFlowContext& context, std::string_view text) {
  context.ui.show_error(texts::kCaptionError, text);
}

// A refused mount: the fixed text, and below it why.
void show_mount_refused(const MountFlowContext& context, std::string_view text, uint32_t drive_id,
                        const std::string& path) {
  show_error(context, std::string(text) + "\n" + mount_failure_reason(context.driver, drive_id, path));
}

// Steps 2 and 3 of the flow, after the drive was emptied.
MountOutcome mount_chosen_image(const MountFlowContext& context, uint32_t drive_id, const std::string& path,
                                bool check_version) {
  UifImageFacts facts;
  if (!context.uif.is_uif_image(path, &facts)) {
    if (context.driver.mount_image(drive_id, path)) return MountOutcome::kMounted;
    show_mount_refused(context, texts::kMountFailed, drive_id, path);
    return MountOutcome::kMountFailed;
  }

  if (check_version && facts.version > kMaxMountableUifVersion) {
    show_error(context, std::string(texts::kUnsupportedUifVersion) + std::string(texts::kVersionHistoryAddress));
    return MountOutcome::kUnsupportedVersion;
  }

  if (context.settings.read_autoverify()) {
    context.ui.verify_opened();
    VerifyProgress progress(context.ui);
    const bool verified = context.uif.verify_uif_image(
        path, [&progress](uint64_t total, uint64_t processed) { return progress(total, processed); });
    context.ui.verify_closed();
    if (!verified) {
      show_error(context, texts::kVerifyFailed);
      return MountOutcome::kVerifyFailed;
    }
  }

  PasswordBuffer password;
  const bool opened = context.uif.open_uif_image(path, [&](unsigned failed_attempts) {
    password.clear();
    if (std::optional<std::string> typed = context.ui.ask_password(failed_attempts)) password.take(*typed);
    return password.text();
  });
  if (!opened) return MountOutcome::kUifOpenFailed;

  if (!context.driver.mount_protected(drive_id, path, password.text())) {
    show_mount_refused(context, texts::kProtectedMountFailed, drive_id, path);
    return MountOutcome::kProtectedRefused;
  }
  return MountOutcome::kMounted;
}

}  // namespace

MountOutcome mount_from_menu(const MountFlowContext& context, uint32_t drive_id, const std::string& path) {
  context.driver.unmount_drive(drive_id);
  // The platform would now query the volume behind the drive's letter so that
  // its file system notices the change; the query is kept for its request to
  // the driver, the volume query has no counterpart here.
  DriveRecord record;
  context.driver.query_drive(drive_id, &record);
  return mount_chosen_image(context, drive_id, path, /*check_version=*/true);
}

MountOutcome mount_from_command_line(const MountFlowContext& context, uint32_t drive_id, std::string_view raw_path) {
  const std::string path = strip_path_quotes(raw_path);
  DriveRecord record;
  if (!context.driver.query_drive(drive_id, &record)) return MountOutcome::kDriveNotQueried;
  context.driver.unmount_drive(drive_id);
  return mount_chosen_image(context, drive_id, path, /*check_version=*/false);
}

}  // namespace corv::app
