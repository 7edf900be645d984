#pragma once
// The compress window's "Advanced" group: method (zlib or LZMA), level and
// block size, with the choices and checks of corvadelctl compress. Closed
// (unchecked, its controls hidden) by default; while closed the run uses
// the defaults, so the file is written as without the group.
#include <QGroupBox>

#include <optional>

#include "tray/app/workers/compress_codec_options.h"

class QComboBox;
class QWidget;

namespace corv::ui {

class AdvancedCodecGroup final : public QGroupBox {
  Q_OBJECT
 public:
  explicit AdvancedCodecGroup(QWidget* parent = nullptr);

  // The choices as the run takes them; the defaults while the group is
  // closed; nothing when the typed block size is not one the writer takes.
  std::optional<app::CompressCodecOptions> codec_options() const;

 private:
  QWidget* contents_;
  QComboBox* method_;
  QComboBox* level_;
  QComboBox* block_size_;
};

}  // namespace corv::ui
