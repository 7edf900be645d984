#pragma once
// The mount flow's UIF steps over the image library's UIF reader: IsUifImage,
// VerifyUifImage, and a ZellUIFFile opened once for reading with the mount
// flow's password callback as its notification hook, as the tray program
// does it.
#include "tray/app/flows/uif_mount_steps.h"

namespace corv::app {

class ReaderUifMountSteps final : public UifMountSteps {
 public:
  bool is_uif_image(const std::string& path, UifImageFacts* facts) override;
  bool verify_uif_image(const std::string& path, const UifVerifyProgress& progress) override;
  bool open_uif_image(const std::string& path, const UifPasswordHook& password) override;
};

}  // namespace corv::app
