#pragma once
// Path helpers of the compress and decompress runs. An extension is replaced
// by cutting the file name at its last "." and appending the new one.
#include <string>

namespace corv::app {

// `path` without everything from the last "." of its file name (unchanged
// when the file name has none; a "." in a folder name is not an extension).
std::string cut_at_last_dot(const std::string& path);

// What the dialogs propose as output when a source is chosen:
// "/img/disc.iso" -> "/img/disc.uif" (compress), "/img/x.uif" -> "/img/x.iso"
// (decompress).
std::string proposed_uif_target(const std::string& source);
std::string proposed_decompress_output(const std::string& source);

// The decompress output name: `output_name` itself, or, when it is a folder
// (an existing one, or any name ending in "/"), the UIF's file name in that
// folder ("out/" + "disc.uif" -> "out/disc.uif", whose extension the run then
// replaces).
std::string output_name_in_folder(const std::string& uif_source, const std::string& output_name);

// True when `path` names an existing file that is not a folder: the case in
// which the runs ask before overwriting.
bool is_existing_file(const std::string& path);

// Removes a file this run created; errors are ignored.
void remove_created_file(const std::string& path);

}  // namespace corv::app
