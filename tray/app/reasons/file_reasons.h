#pragma once
// Why a file given by the user cannot be used, as one line naming it. These
// lines are added below the system's own message (which stays as it is), so
// that every failure says what went wrong with which file.
#include <optional>
#include <string>

namespace corv::app {

// Why `path` cannot be opened for reading as a file: missing, a folder,
// access refused, or another system error. Nothing when it opens.
std::optional<std::string> unreadable_file_reason(const std::string& path);

// The line for a file that opens but is not what the command reads.
std::string not_a_uif_reason(const std::string& path);
std::string not_a_disc_image_reason(const std::string& path);

// The line for an error number met on `path` ("'PATH': <what errno says>").
std::string file_error_reason(const std::string& path, int error);

// The same for an output that cannot be created or written: a missing folder
// is named as such, and refused access is refused writing.
std::string unwritable_file_reason(const std::string& path, int error);

// `path` quoted for a message: control characters and bytes that are not
// UTF-8 are escaped (see escape_for_line), so the message stays one line.
std::string quoted_path(const std::string& path);

}  // namespace corv::app
