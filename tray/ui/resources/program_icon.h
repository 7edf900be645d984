#pragma once
// The program's icon (resources/corvadel.svg, compiled in).
#include <QIcon>

namespace corv::ui {

QIcon program_icon();

}  // namespace corv::ui
