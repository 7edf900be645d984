/*
 * Maps the result codes of both runs to the texts their dialogs show, and picks the caption and
 * message once a run has ended.
 */
#include "tray/app/workers/run_outcome.h"

#include "tray/app/workers/worker_texts.h"

namespace corv::app {

using namespace worker_texts;

std::string compress_result_text(int32_t result) {
  switch (result) {
    case 1: return std::string(kCantOpenSource);
    case 2: return std::string(kCantCreateTargetCompress);
    case 3: return std::string(kSourceReadError);
    case 4: return std::string(kDigestError);
    case 20: return std::string(kOutputIsSource);
    // Any other nonzero code gets the general compress error text.
    default: return std::string(kCompressError);
  }
}

std::optional<std::string> decompress_result_text(int32_t result) {
  switch (result) {
    case 1: return std::string(kNotUifImage);
    case 2: return std::string(kVerifyError);
    // No password (4) shares the open error text with a failed open (3), and that text mentions a
    // wrong password.
    case 3:
    case 4: return std::string(kOpenError);
    case 5:
    // Copy failures (5) and an unknown type 9 descriptor (10) share the general decompress error.
    case 10: return std::string(kDecompressError);
    case 6: return std::string(kCantCreateTargetDecompress);
    case 11: return unsupported_version_text();
    case 20: return std::string(kOutputIsSource);
    default: return std::nullopt;
  }
}

RunOutcome compress_outcome(int32_t result, bool cancelled) {
  // Cancellation is checked first, so a nonzero result set together with the cancel request shows
  // no message.
  if (cancelled) return {std::string(kCompressCancelledCaption), std::nullopt};
  if (result != 0) return {std::string(kCompressIdleCaption), compress_result_text(result)};
  return {std::string(kCompressSuccessCaption), std::nullopt};
}

RunOutcome decompress_outcome(int32_t result, bool cancelled) {
  RunOutcome outcome{std::string(kDecompressIdleCaption), std::nullopt};
  // Code 6 with the cancel request set, which is how a declined overwrite ends, therefore shows no
  // message, and neither does code 0.
  if (!cancelled && result != 0) outcome.error_message = decompress_result_text(result);
  return outcome;
}

}  // namespace corv::app
