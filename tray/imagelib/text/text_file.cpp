/*
 * Reads a description file whole, and splits or joins paths at "/" to resolve names found in it.
 */
#include "tray/imagelib/text/text_file.h"

#include <memory>

#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {

std::optional<std::string> ReadWholeTextFile(const char* path) {
  std::unique_ptr<ZellRAWFile> file(OpenRawFile(path, "rb"));
  if (!file) return std::nullopt;
  // The size comes from seeking to the end and reading the position back; the stream is then
  // rewound.
  file->Seek(0, kSeekEnd);
  const int64_t size = file->Tell();
  file->Seek(0, kSeekStart);
  std::string text(std::size_t(size), '\0');
  // A short read gives nothing rather than a truncated text.
  if (file->Read(text.data(), 1, text.size()) != text.size()) return std::nullopt;
  return text;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "disc/a.cue" gives "disc/"; the trailing slash lets ResolveBesideDescription join by plain
  // concatenation.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ResolveBesideDescription(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return folder + name;
}

}  // namespace corv
