#pragma once
// The outcome codes of an image-making run and the texts the user sees
// for them (caption "ERROR"), and the success text (caption "Success").
#include <cstdint>
#include <string_view>

namespace corv::app {

enum ReadResult : uint32_t {
  kReadResultOk = 0,
  kReadResultNoDisc = 1,
  kReadResultNoTrackInfo = 2,
  kReadResultAudio = 3,
  kReadResultSectorFailed = 4,
  kReadResultCannotCreate = 5,
  kReadResultNotBootable = 6,
  kReadResultBadBootVolume = 7,
  kReadResultNoWriter = 8,  // no writer for the format in this build ("Failed to make ISO!")
};

inline constexpr std::string_view kImageMadeText = "Successfully made CD/DVD iamge.";
inline constexpr std::string_view kMultiSessionText =
    "This is a multi-session disc, please select tract you want to export!";

// The text for a run that ended with `read_result` and `uif_result`; the UIF
// result's text replaces the read result's when it is not 0.
std::string_view image_run_failure_text(uint32_t read_result, uint32_t uif_result);

}  // namespace corv::app
