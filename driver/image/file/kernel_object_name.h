#pragma once
// Kernel object names of image paths. A UNC path ("\\server\share\x.iso")
// becomes "\??\UNC\server\share\x.iso", any other path "\??\" + path; the
// name is then UTF-16. Paths arrive as UTF-8 bytes; bytes that are not valid
// UTF-8 cannot be converted and give no name. The POSIX file layer opens the
// path as given but still refuses a path that has no kernel name, so both
// platforms accept the same set of paths.
#include <optional>
#include <string>
#include <string_view>

namespace ondrel {

// The prefixed name before conversion, as bytes.
std::string kernel_object_name_bytes(std::string_view path);
// The UTF-16 kernel name, or nullopt when `path` is not valid UTF-8.
std::optional<std::u16string> kernel_object_name(std::string_view path);

}  // namespace ondrel
