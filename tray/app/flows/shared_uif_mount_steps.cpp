/*
 * Carries out the mount flow's three UIF steps by opening the file at the path as a byte source
 * and passing it to the shared format routines: the trailer test, the digest check and a full
 * open. Each step opens its own source, and a file that cannot be opened answers false.
 */
#include "tray/app/flows/shared_uif_mount_steps.h"

#include <memory>
#include <optional>

#include "shared/crypto/secure_clear.h"
#include "shared/uif/digest.h"
#include "shared/uif/file_byte_source.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/uif_header.h"
#include "shared/uif/uif_image.h"

namespace corv::app {

bool SharedUifMountSteps::is_uif_image(const std::string& path, UifImageFacts* facts) {
  std::unique_ptr<FileByteSource> source = FileByteSource::open(path);
  if (!source) return false;
  UifTrailer trailer;
  if (test_uif_trailer(*source, &trailer) != UifStatus::kOk) return false;
  // The facts are written only after the trailer test passes; on false they keep whatever the
  // caller left in them.
  facts->image_type = trailer.image_type;
  facts->version = trailer.version;
  return true;
}

bool SharedUifMountSteps::verify_uif_image(const std::string& path, const UifVerifyProgress& progress) {
  std::unique_ptr<FileByteSource> source = FileByteSource::open(path);
  if (!source) return false;
  return verify_uif_digest(*source, progress) == UifStatus::kOk;
}

bool SharedUifMountSteps::open_uif_image(const std::string& path, const UifPasswordHook& password) {
  std::unique_ptr<FileByteSource> source = FileByteSource::open(path);
  if (!source) return false;
  UifOpenOptions options;
  options.password_attempts = kUifPasswordAttempts;
  // Turns the text hook into the reader's key hook: each phrase is made into DES key schedules,
  // and its characters are overwritten before the string goes away. A key is returned for every
  // phrase, so an empty answer is tried like any other.
  options.password = [&password](unsigned failed_attempts) -> std::optional<DesSchedules> {
    std::string phrase = password(failed_attempts);
    DesSchedules key = des_schedules_for_phrase(phrase);
    if (!phrase.empty()) secure_clear(phrase.data(), phrase.size());
    return key;
  };
  // The opened image lives only inside this call and is released on return, so true only reports
  // that the open and its password check passed.
  std::unique_ptr<UifImage> image;
  return UifImage::open(*source, options, &image) == UifStatus::kOk;
}

}  // namespace corv::app
