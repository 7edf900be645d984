/*
 * Turns source and output names into the names the runs use: it cuts and replaces extensions,
 * places a UIF's file name inside an output folder, and tests for and removes plain files.
 */
#include "tray/app/workers/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace corv::app {

std::string cut_at_last_dot(const std::string& path) {
  // Only a dot of the file name itself: cutting at a dot in a folder name
  // would put the output somewhere else entirely.
  const std::size_t name_start = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  const std::size_t dot = path.rfind('.');
  // A dot before name_start belongs to a folder: "/a.b/disc" comes back whole, while
  // "/img/x.tar.gz" becomes "/img/x.tar".
  return dot == std::string::npos || dot < name_start ? path : path.substr(0, dot);
}

std::string proposed_uif_target(const std::string& source) { return cut_at_last_dot(source) + ".uif"; }

std::string proposed_decompress_output(const std::string& source) { return cut_at_last_dot(source) + ".iso"; }

std::string output_name_in_folder(const std::string& uif_source, const std::string& output_name) {
  struct stat st {};
  // A trailing "/" counts as a folder even when it does not exist yet; otherwise stat must succeed
  // and report a directory, so a name that does not exist is treated as a file name.
  const bool folder = (!output_name.empty() && output_name.back() == '/') ||
                      (::stat(output_name.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  if (!folder) return output_name;
  const std::size_t slash = uif_source.rfind('/');
  const std::string name = slash == std::string::npos ? uif_source : uif_source.substr(slash + 1);
  // The "/" is added only when it is absent: with "out" an existing folder and "a/disc.uif" the
  // source, the result is "out/disc.uif".
  return output_name + (output_name.back() == '/' ? "" : "/") + name;
}

bool is_existing_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void remove_created_file(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace corv::app
