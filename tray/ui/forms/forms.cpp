// The image tools' windows as the tray menu opens them.
#include "tray/ui/forms/forms.h"

#include "shared/folders/runtime_directory.h"
#include "tray/app/device/started_layer.h"
#include "tray/ui/forms/compress/compress_form.h"
#include "tray/ui/forms/decompress/decompress_form.h"
#include "tray/ui/forms/make_image/make_image_flow.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

// The form lives on the stack: run_modal returns when it closes, and the form is destroyed on
// leaving this function.
void run_compress_form(QWidget* owner) {
  TZellISOCompressForm form(owner);
  prompts().run_modal(form);
}

void run_decompress_form(QWidget* owner) {
  TZellISODecompressForm form(owner);
  prompts().run_modal(form);
}

// The make-image flow opens its own windows, given the device layer started for the runtime
// directory.
void run_make_image_form(QWidget* owner) {
  run_make_image_flow(owner, app::started_device_layer(host::resolve_runtime_directory()));
}

}  // namespace corv::ui
