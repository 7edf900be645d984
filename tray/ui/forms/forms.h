#pragma once
// The image tools' windows as the tray menu opens them: each is created on
// demand, shown modally (through the prompt seam) and freed when closed.
class QWidget;

namespace corv::ui {

// "Compress ISO Files ...": TZellISOCompressForm.
void run_compress_form(QWidget* owner);

// "Decompress UIF Image ...": TZellISODecompressForm.
void run_decompress_form(QWidget* owner);

// "Make CD/DVD Image ...": the make-image-from-disc window.
void run_make_image_form(QWidget* owner);

}  // namespace corv::ui
