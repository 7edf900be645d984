#pragma once
// Kernel object names of image paths. A UNC path ("\\server\share\x.iso")
// becomes "\??\UNC\server\share\x.iso", any other path "\??\" + path; the
// name is then UTF-16.
//
// Paths are bytes: a Linux file name need not be UTF-8, and every name must
// mount. The conversion is one-to-one:
//   - each well-formed UTF-8 sequence becomes its code point (a surrogate
//     pair above U+FFFF), as before;
//   - each byte 0x80..0xFF that does not start a well-formed sequence (a
//     Latin-1 letter, a cut sequence, an overlong form, an encoded surrogate)
//     becomes the lone surrogate U+DC80..U+DCFF (U+DC00 + the byte).
// Well-formed UTF-8 never yields a lone surrogate, so the two kinds never
// meet and kernel_object_name_to_path gives back the exact bytes.
#include <optional>
#include <string>
#include <string_view>

namespace ondrel {

// The prefixed name before conversion, as bytes.
std::string kernel_object_name_bytes(std::string_view path);
// The UTF-16 kernel name. Every byte string has one; the optional stays for
// callers that test for it.
std::optional<std::u16string> kernel_object_name(std::string_view path);
// The bytes a UTF-16 name stands for (the inverse of the conversion above,
// without the prefix handling).
std::string kernel_name_to_bytes(std::u16string_view name);

}  // namespace ondrel
