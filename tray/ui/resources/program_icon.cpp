#include "tray/ui/resources/program_icon.h"

// The resources live in a static library: nothing would pull their
// registration into the program unless it is called by name.
static void register_program_resources() { Q_INIT_RESOURCE(corvadel); }

namespace corv::ui {

QIcon program_icon() {
  static const bool registered = (register_program_resources(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/corvadel/corvadel.svg"));
}

}  // namespace corv::ui
