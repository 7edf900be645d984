/*
 * Converts "Description|patterns" filters into Qt's dialog filter form, adding lower- and
 * upper-case variants of each pattern.
 */
#include "tray/ui/text/qt_text.h"

#include <QStringList>

namespace corv::ui {

QString qt_file_filter(std::string_view filter) {
  const QStringList parts = qtext(filter).split('|');
  QStringList entries;
  // Reads description and pattern pairs; an unpaired trailing description is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      if (pattern == "*.*") {
        patterns << "*";
        continue;
      }
      // "*.Iso" gives "*.Iso *.iso *.ISO"; "*.iso" gives only two, since duplicates are skipped.
      for (const QString& variant : {pattern, pattern.toLower(), pattern.toUpper()}) {
        if (!patterns.contains(variant)) patterns << variant;
      }
    }
    entries << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return entries.join(";;");
}

}  // namespace corv::ui
