#pragma once
// The terminal front end's own messages: what it reports that the tray
// program leaves unreported (refused counts, letters and unmounts, options
// that cannot be stored, the password source). The system's own texts are in
// texts.h and are printed as they are.
#include <cstdint>
#include <string>
#include <string_view>

namespace corv::app::terminal_texts {

inline constexpr std::string_view kOptionOn = "on";
inline constexpr std::string_view kOptionOff = "off";
inline constexpr std::string_view kUnmountAllFailed = "Not every drive could be unmounted.";
inline constexpr std::string_view kOptionNotStored = "The option could not be stored.";
inline constexpr std::string_view kNoPasswordSource =
    "The image is password protected and there is no terminal to ask for the password: use --password-file FILE.";
inline constexpr std::string_view kPasswordFileUnreadable = "The password file cannot be read.";
inline constexpr std::string_view kWrongPassword = "The password is wrong.";

std::string drive_count_refused(uint32_t requested);
std::string drive_count_differs(uint32_t resulting, uint32_t requested);
std::string unmount_failed(uint32_t drive_id);
std::string no_such_drive(uint32_t drive_id);
// `offered` lists the letters the drive may take ("E: F: G:"), empty for none.
std::string letter_not_offered(char letter, uint32_t drive_id, const std::string& offered);
std::string letter_refused(uint32_t drive_id);
// "Automount: on".
std::string option_line(std::string_view option, bool on);

}  // namespace corv::app::terminal_texts
