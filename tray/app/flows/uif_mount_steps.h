#pragma once
// What the mount flow asks of the UIF reader: recognise a UIF image by its
// trailer, verify its digest, and open it once for reading so that a
// protected image asks for its password and checks it. The mount flow only
// talks to this interface; the implementation over the shared UIF format code
// is shared_uif_mount_steps.h.
#include <cstdint>
#include <functional>
#include <string>

namespace corv::app {

struct UifImageFacts {
  uint16_t image_type = 0;  // 8 single track, 9 with a track table
  uint16_t version = 0;     // the trailer's format version (not limited here)
};

// Progress of the verification: (total bytes, bytes processed) -> continue?
using UifVerifyProgress = std::function<bool(uint64_t total, uint64_t processed)>;

// The reader's password hook: called with the number of failed attempts so
// far (0, 1, 2) whenever the reader needs a password; answers the password to
// try next (empty when the user cancelled, which is tried and fails like any
// other wrong password).
using UifPasswordHook = std::function<std::string(unsigned failed_attempts)>;

class UifMountSteps {
 public:
  virtual ~UifMountSteps() = default;

  // The trailer test in the last 64 bytes, whatever the file's extension:
  // file longer than 64 bytes, "bbis", image type 8 or 9, unit size >= the
  // last unit's bytes, tag area offset <= file size - 64. No version limit.
  virtual bool is_uif_image(const std::string& path, UifImageFacts* facts) = 0;

  // The trailer test, then the MD5 of every byte before the trailer compared
  // with the trailer's digest. False also when `progress` asked to stop.
  virtual bool verify_uif_image(const std::string& path, const UifVerifyProgress& progress) = 0;

  // Opens the image for reading as the mount check does and closes it again.
  // A protected image calls `password` before each of at most three
  // attempts. False for three wrong passwords, a damaged file or an
  // unsupported version (above 4).
  virtual bool open_uif_image(const std::string& path, const UifPasswordHook& password) = 0;
};

// Attempts a protected image gets before its open fails.
inline constexpr unsigned kUifPasswordAttempts = 3;
// The newest UIF format version the menu mount accepts.
inline constexpr uint16_t kMaxMountableUifVersion = 4;

}  // namespace corv::app
