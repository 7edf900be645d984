#pragma once
// What a dialog shows when a run has ended: its caption, and a message box
// ("ERROR") for a failure that was not a cancellation.
#include <cstdint>
#include <optional>
#include <string>

namespace corv::app {

struct RunOutcome {
  std::string caption;
  std::optional<std::string> error_message;  // shown with texts::kCaptionError
};

// The text of a compress result code (any nonzero code has one).
std::string compress_result_text(int32_t result);
// The text of a decompress result code; nothing for codes the run never sets.
std::optional<std::string> decompress_result_text(int32_t result);

// After a compress run: cancelled (also a declined overwrite) -> the
// cancelled caption, no message; a failure -> the idle caption and its text;
// success -> the success caption.
RunOutcome compress_outcome(int32_t result, bool cancelled);
// After a decompress run: the caption is always the idle one; a message only
// for a failure that was not a cancellation.
RunOutcome decompress_outcome(int32_t result, bool cancelled);

}  // namespace corv::app
