// Placeholder until the image tools' windows land: each item says so.
// (Replaced by the forms themselves; nothing else depends on this file.)
#include <QString>

#include "tray/ui/forms/forms.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {
namespace {
void not_built(QWidget* owner) {
  prompts().message(owner, MessageKind::information, "Corvadel", "This window is not built yet.", MessageButtons::ok);
}
}  // namespace

void run_compress_form(QWidget* owner) { not_built(owner); }
void run_decompress_form(QWidget* owner) { not_built(owner); }
void run_make_image_form(QWidget* owner) { not_built(owner); }

}  // namespace corv::ui
