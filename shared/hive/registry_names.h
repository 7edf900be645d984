#pragma once
// Key paths and names. A path is "\Registry\..." with "\" between key names;
// names compare without regard to ASCII case and keep the case they were
// created with.
//
// Names that could leave a hive's folder or cannot be stored are refused with
// STATUS_OBJECT_NAME_INVALID: empty key names, ".", "..", and any name holding
// "/" or a NUL or not being valid UTF-8. Value names follow the same rules,
// except that they may be empty (the key's default value) and may hold "\".
#include <string>
#include <string_view>
#include <vector>

#include "shared/records/ntstatus.h"

namespace corv::platform {

bool is_valid_key_name(std::string_view name);
bool is_valid_value_name(std::string_view name);

// ASCII case-insensitive equality.
bool names_equal(std::string_view a, std::string_view b);
std::string fold_name(std::string_view name);

// Splits "\Registry\A\B" into {"Registry", "A", "B"}. STATUS_OBJECT_NAME_INVALID
// when the path does not begin with "\Registry", or holds an invalid name
// (an empty one included, from "\\" or a trailing "\").
NTSTATUS split_key_path(std::string_view path, std::vector<std::string>* components);

}  // namespace corv::platform
