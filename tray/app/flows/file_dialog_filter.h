#pragma once
// The open dialog's filter is written as pairs "description|patterns|..."
// with patterns separated by ';'. A Qt file dialog takes filters separated
// by ";;", each "description (patterns separated by blanks)". "*.*" (every
// file) becomes "*", since a name without a dot is a file as well.
#include <string>
#include <string_view>

namespace corv::app {

std::string file_dialog_name_filters(std::string_view paired_filter);

}  // namespace corv::app
