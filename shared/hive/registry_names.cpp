/*
 * Checks registry key and value names and splits absolute key paths into names. Both checks share
 * is_storable. Comparison and folding lower only ASCII A to Z, so any other byte of a UTF-8 name
 * must match exactly.
 */
#include "shared/hive/registry_names.h"

#include "shared/text/utf16.h"

namespace corv::platform {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool is_storable(std::string_view name) {
  // These two names are refused because, used as folder components, they would name the current or
  // the parent folder.
  if (name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return utf8_to_utf16(name).has_value();
}

}  // namespace

bool is_valid_key_name(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos && is_storable(name);
}

bool is_valid_value_name(std::string_view name) { return is_storable(name); }

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string fold_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = fold(c);
  return out;
}

NTSTATUS split_key_path(std::string_view path, std::vector<std::string>* components) {
  components->clear();
  if (path.empty() || path[0] != '\\') return STATUS_OBJECT_NAME_INVALID;
  path.remove_prefix(1);
  for (;;) {
    std::size_t end = path.find('\\');
    std::string_view name = path.substr(0, end);
    // Each component goes through the key name check, so an empty segment from "\\" or a trailing
    // "\" fails the whole path.
    if (!is_valid_key_name(name)) return STATUS_OBJECT_NAME_INVALID;
    components->emplace_back(name);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  // The first name is pushed before any break, so components is never empty here and front() is
  // valid. "\registry\Machine" passes because the comparison ignores case.
  if (!names_equal(components->front(), "Registry")) return STATUS_OBJECT_NAME_INVALID;
  return STATUS_SUCCESS;
}

}  // namespace corv::platform
