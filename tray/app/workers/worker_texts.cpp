/*
 * Builds the texts that need a path, an error number or a percentage, by splicing the value into
 * fixed strings.
 */
#include "tray/app/workers/worker_texts.h"

#include <cstdio>
#include <cstring>

#include "tray/app/reasons/file_reasons.h"
#include "tray/app/texts.h"

namespace corv::app::worker_texts {

std::string overwrite_question(const std::string& path) {
  // Only the first "%s" is replaced, by the path as given and without printf formatting, so a "%"
  // inside the path stays as it is.
  const std::size_t at = kOverwriteQuestionFormat.find("%s");
  std::string text(kOverwriteQuestionFormat.substr(0, at));
  text += path;
  text += kOverwriteQuestionFormat.substr(at + 2);
  return text;
}

std::string output_is_input(const std::string& output) {
  return quoted_path(output) + " is the source image or a file it names (the same file, by its device and inode).";
}

std::string output_is_mounted_image(const std::string& output) {
  return quoted_path(output) +
         " is the image mounted in the drive being read, or a file it names (the same file, by its device and inode).";
}

std::string source_read_stopped(const std::string& source) {
  return quoted_path(source) + " (or a file it names) could not be read to its end.";
}

std::string source_read_stopped(const std::string& source, const std::string& reason) {
  return quoted_path(source) + " could not be read to its end: " + reason + ".";
}

std::string output_write_failed(int error) {
  // The argument is an errno value, turned into the C library's message with std::strerror.
  return std::string("The output could not be written: ") + std::strerror(error) + ".";
}

std::string unsupported_version_text() {
  return std::string(texts::kUnsupportedUifVersion) + std::string(texts::kVersionHistoryAddress);
}

std::string with_percent(std::string_view format, int percent) {
  const std::size_t at = format.find("%d%%");
  // A format without "%d%%" comes back unchanged.
  if (at == std::string_view::npos) return std::string(format);
  std::string text(format.substr(0, at));
  text += std::to_string(percent);
  text += '%';
  // The four characters "%d%%" become the number and one "%": "(%d%%)" with 42 gives "(42%)".
  text += format.substr(at + 4);
  return text;
}

}  // namespace corv::app::worker_texts
