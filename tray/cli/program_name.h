#pragma once
// The name corvadelctl gives itself in usage lines and messages.
#include <string_view>

namespace corv::cli {

inline constexpr std::string_view kProgramName = "corvadelctl";

}  // namespace corv::cli
