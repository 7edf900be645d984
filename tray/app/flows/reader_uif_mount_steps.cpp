#include "tray/app/flows/reader_uif_mount_steps.h"

#include <memory>

#include "shared/crypto/secure_clear.h"
#include "tray/imagelib/file/notification_hook.h"
#include "tray/imagelib/uif/uif_file_checks.h"
#include "tray/imagelib/uif/zell_uif_file.h"

namespace corv::app {
namespace {

uint8_t forward_progress(void* context, uint64_t total, uint64_t done) {
  return (*static_cast<UifVerifyProgress*>(context))(total, done) ? 1 : 0;
}

// The password callback: code 100 asks for a password, with the number of
// failed attempts as its argument. Other codes are answered 0 without doing
// anything; an object that is not a UIF reader gets 1. The text given
// (empty for a cancelled prompt) is always handed to SetPassword, so a
// cancelled prompt counts as a wrong password.
int password_hook(ZellFile* image, int code, void* argument, void* /*result*/) {
  if (code != kHookPassword) return 0;
  auto* reader = dynamic_cast<ZellUIFFile*>(image);
  if (reader == nullptr) return 1;
  auto* ask = static_cast<UifPasswordHook*>(reader->HookData());
  const auto failed_attempts = static_cast<unsigned>(reinterpret_cast<uintptr_t>(argument));
  std::string password = (*ask)(failed_attempts);
  reader->SetPassword(password);
  if (!password.empty()) secure_clear(password.data(), password.size());
  return 0;
}

}  // namespace

bool ReaderUifMountSteps::is_uif_image(const std::string& path, UifImageFacts* facts) {
  return IsUifImage(path.c_str(), &facts->image_type, &facts->version);
}

bool ReaderUifMountSteps::verify_uif_image(const std::string& path, const UifVerifyProgress& progress) {
  UifVerifyProgress forward = progress;
  return VerifyUifImage(path.c_str(), forward_progress, &forward);
}

bool ReaderUifMountSteps::open_uif_image(const std::string& path, const UifPasswordHook& password) {
  UifPasswordHook ask = password;
  auto reader = std::make_unique<ZellUIFFile>();
  reader->SetHook(password_hook, &ask);
  const bool opened = reader->Open(path.c_str(), "rb");
  reader->Close();
  return opened;
}

}  // namespace corv::app
