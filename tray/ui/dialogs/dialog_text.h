#pragma once
// The program's texts (UTF-8 std::string_view) as Qt strings, and menu
// captions with their '&' kept literal instead of becoming a shortcut mark.
#include <QString>

#include <string_view>

namespace corv::ui {

inline QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString menu_caption(std::string_view text) { return qt_text(text).replace('&', "&&"); }

}  // namespace corv::ui
