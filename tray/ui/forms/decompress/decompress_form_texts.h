#pragma once
// The decompress window's own texts (the others are the run's, in
// tray/app/workers/worker_texts.h).
#include <string_view>

namespace corv::ui::decompress_form_texts {

inline constexpr std::string_view kOpenTitle = "Choose UIF image file to decompress";

}  // namespace corv::ui::decompress_form_texts
