#pragma once
// The image commands' own terminal messages, for what the dialogs prevent
// rather than report (a password too long to type, an empty one) and for the
// terminal's ways of answering. The system's own texts come from
// tray/app/texts.h and tray/app/workers/worker_texts.h and are printed as
// they are.
#include <string_view>

namespace corv::cli::image_texts {

inline constexpr std::string_view kPasswordPrompt = "Password: ";
inline constexpr std::string_view kConfirmPasswordPrompt = "Confirm Password: ";
inline constexpr std::string_view kPasswordTooLong = "The password is longer than 31 characters.";
inline constexpr std::string_view kPasswordEmpty = "The password is empty.";
inline constexpr std::string_view kNoTerminalForPassword =
    "There is no terminal to ask for the password: use --password-file FILE.";
inline constexpr std::string_view kOverwriteAnswer = "[y/N] ";
inline constexpr std::string_view kNoTerminalForQuestion =
    "There is no terminal to answer; nothing was changed. Use --yes to overwrite.";
inline constexpr std::string_view kVerifySucceeded = "The UIF image is intact.";
inline constexpr std::string_view kNoTrackTable = "No track table can be built from this image.";
inline constexpr std::string_view kNotAnImage = "The file cannot be read as an image of this class.";
// make-image's progress line: the windows show a bare gauge under their
// title, a terminal needs words beside it.
inline constexpr std::string_view kMakeImageProgressFormat = "Making the image ... (%d%%)";

}  // namespace corv::cli::image_texts
