/*
 * Turns an errno met on a user's file into one line that names the file, and probes whether an
 * input file can be opened at all.
 */
#include "tray/app/reasons/file_reasons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tray/app/reasons/line_escape.h"

namespace corv::app {

std::string quoted_path(const std::string& path) { return "'" + escape_for_line(path) + "'"; }

std::string file_error_reason(const std::string& path, int error) {
  switch (error) {
    // Each reason names the file through quoted_path; unlisted errno values fall back to strerror.
    case ENOENT: return "There is no file " + quoted_path(path) + ".";
    case EISDIR: return quoted_path(path) + " is a folder, not a file.";
    case EACCES:
    case EPERM: return quoted_path(path) + " cannot be read: permission denied.";
    default: return quoted_path(path) + ": " + std::strerror(error) + ".";
  }
}

std::string unwritable_file_reason(const std::string& path, int error) {
  if (path.empty()) return "No output file is named.";
  switch (error) {
    case ENOENT: {
      // For a bare name such as out.uif the parent is empty, and the folder is named '.'.
      const std::string folder = std::filesystem::path(path).parent_path().string();
      return "The folder " + quoted_path(folder.empty() ? "." : folder) + " that is to hold " + quoted_path(path) +
             " does not exist.";
    }
    case EACCES:
    case EPERM: return quoted_path(path) + " cannot be written: permission denied.";
    default: return file_error_reason(path, error);
  }
}

std::optional<std::string> unreadable_file_reason(const std::string& path) {
  struct stat st {};
  // stat comes first, so a folder is reported as a folder even though it could be opened
  // read-only.
  if (::stat(path.c_str(), &st) != 0) return file_error_reason(path, errno);
  if (S_ISDIR(st.st_mode)) return file_error_reason(path, EISDIR);
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the descriptor is closed at
  // once, as only opening is tested.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return file_error_reason(path, errno);
  ::close(fd);
  return std::nullopt;
}

std::string not_a_uif_reason(const std::string& path) { return quoted_path(path) + " is not a UIF image."; }

std::string not_a_disc_image_reason(const std::string& path) {
  return quoted_path(path) + " is not a disc image of any kind this program reads.";
}

}  // namespace corv::app
