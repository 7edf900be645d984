#pragma once
// Texts between the Qt-free logic (UTF-8 std::string) and the windows.
#include <QString>

#include <string>
#include <string_view>

namespace corv::ui {

inline QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A menu caption with its '&' kept literal instead of becoming a shortcut mark.
inline QString menu_caption(std::string_view text) { return qtext(text).replace('&', "&&"); }

// A file dialog filter written as "Description|pattern;pattern|..." in the
// form Qt takes, "Description (pattern pattern);;...". Patterns are matched
// without regard to case, as the dialogs always did: "*.ISO" also offers
// "*.iso".
QString qt_file_filter(std::string_view filter);

}  // namespace corv::ui
