#pragma once
// The mount flow's UIF steps over the shared UIF format code (shared/uif):
// the trailer test, the digest check and the format-level open with the
// password check.
#include "tray/app/flows/uif_mount_steps.h"

namespace corv::app {

class SharedUifMountSteps final : public UifMountSteps {
 public:
  bool is_uif_image(const std::string& path, UifImageFacts* facts) override;
  bool verify_uif_image(const std::string& path, const UifVerifyProgress& progress) override;
  bool open_uif_image(const std::string& path, const UifPasswordHook& password) override;
};

}  // namespace corv::app
