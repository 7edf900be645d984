/*
 * Builds a checkable group whose check box opens and closes it: the method, level and block size
 * combo boxes sit in one contents widget, which is hidden, with the frame and margins dropped,
 * while the group is unchecked. codec_options turns the choices into app::CompressCodecOptions
 * through the app parsers, returning default options when closed and nothing when a parser rejects
 * a value.
 */
#include "tray/ui/forms/compress/advanced_codec_group.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "tray/ui/text/qt_text.h"
#include "tray/ui/forms/compress/compress_form_texts.h"

namespace corv::ui {

AdvancedCodecGroup::AdvancedCodecGroup(QWidget* parent) : QGroupBox(qtext(compress_form_texts::kAdvanced), parent) {
  setObjectName("AdvancedGroupBox");
  setCheckable(true);
  setChecked(false);
  contents_ = new QWidget(this);
  method_ = new QComboBox(contents_);
  method_->setObjectName("MethodComboBox");
  method_->addItems({"zlib", "lzma"});
  level_ = new QComboBox(contents_);
  level_->setObjectName("LevelComboBox");
  // Index 0 leaves codec.level at the options' default; indexes 1 to 9 hold the levels themselves.
  level_->addItem(qtext(compress_form_texts::kDefaultLevel));
  for (int level = 1; level <= 9; ++level) level_->addItem(QString::number(level));
  block_size_ = new QComboBox(contents_);
  block_size_->setObjectName("BlockSizeComboBox");
  // Editable, so other sizes can be typed; codec_options checks them with parse_block_size.
  block_size_->setEditable(true);
  block_size_->addItems({"32K", "64K", "128K", "256K", "512K", "1M", "2M", "4M"});
  block_size_->setCurrentText("256K");
  auto* form = new QFormLayout(contents_);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(qtext(compress_form_texts::kMethodLabel), method_);
  form->addRow(qtext(compress_form_texts::kLevelLabel), level_);
  form->addRow(qtext(compress_form_texts::kBlockSizeLabel), block_size_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(contents_);
  // Closed, the group is its title alone: no frame, no empty space.
  const QMargins open_margins = layout->contentsMargins();
  const auto show_open = [this, layout, open_margins](bool open) {
    contents_->setVisible(open);
    setFlat(!open);
    layout->setContentsMargins(open ? open_margins : QMargins());
  };
  show_open(false);
  connect(this, &QGroupBox::toggled, this, show_open);
}

std::optional<app::CompressCodecOptions> AdvancedCodecGroup::codec_options() const {
  app::CompressCodecOptions codec;
  // Closed gives default options whatever the hidden controls hold.
  if (!isChecked()) return codec;
  const std::optional<uint8_t> method = app::parse_compress_method(utf8(method_->currentText()));
  const std::optional<uint32_t> block_size = app::parse_block_size(utf8(block_size_->currentText().trimmed()));
  if (!method || !block_size) return std::nullopt;
  codec.method = *method;
  if (level_->currentIndex() > 0) {
    const std::optional<int32_t> level = app::parse_compress_level(utf8(level_->currentText()));
    if (!level) return std::nullopt;
    codec.level = *level;
  }
  codec.block_size = *block_size;
  return codec;
}

}  // namespace corv::ui
