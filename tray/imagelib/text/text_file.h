#pragma once
// Reads a whole description file into memory through the image library's
// byte stream ("rb").
#include <optional>
#include <string>

namespace corv {

// The file's bytes, or nothing when it cannot be opened or read whole.
std::optional<std::string> ReadWholeTextFile(const char* path);

// Folder of a path: the text up to and including its last "/" (empty when it
// has none).
std::string FolderOf(const std::string& path);

// A name from a description file made usable: names that are not absolute
// (do not begin with "/") are taken relative to `folder`.
std::string ResolveBesideDescription(const std::string& folder, const std::string& name);

}  // namespace corv
