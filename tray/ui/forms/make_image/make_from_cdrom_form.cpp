/*
 * Shows the options dialog for making an image from a CD drive. Its getters are read by the
 * make-image flow after the dialog is accepted. The constructor acquires the device layer, copies
 * its drive list into drives_ and stores each drive's position as item data; the destructor
 * releases the layer. apply_format and apply_option keep the password widgets and the output
 * extension in line with the chosen format and option. update_ok_button allows OK once the
 * required fields are filled, and confirm checks that the passwords match before accepting.
 */
#include "tray/ui/forms/make_image/make_from_cdrom_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "tray/app/device/device_layer.h"
#include "tray/app/imaging/make_image_choices.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/forms/make_image/make_image_texts.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

using namespace make_image_texts;

namespace {
// The position in kFormats that this window treats as UIF. It is the default selection, and the
// password widgets are enabled only while it is selected.
constexpr int kUifFormatIndex = 3;
// Maximum length set on both password edits.
constexpr int kPasswordMaxLength = 31;  // [characters]
}  // namespace

TISOMakeFromCDRomForm::TISOMakeFromCDRomForm(app::DeviceLayer& layer, QWidget* parent)
    : QDialog(parent), layer_(layer) {
  setObjectName("TISOMakeFromCDRomForm");
  setWindowTitle(qtext(kOptionsCaption));

  auto* source_group = new QGroupBox(qtext(kSourceGroup), this);
  source_group->setObjectName("GroupBox1");
  auto* drive_label = new QLabel(qtext(kDriveLabel), source_group);
  drive_label->setObjectName("Label1");
  drive_box_ = new QComboBox(source_group);
  drive_box_->setObjectName("DriverComboBox");
  drive_box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* source_row = new QHBoxLayout(source_group);
  source_row->addWidget(drive_label);
  source_row->addWidget(drive_box_);

  auto* output_group = new QGroupBox(qtext(kOutputGroup), this);
  output_group->setObjectName("GroupBox2");
  output_edit_ = new QLineEdit(output_group);
  output_edit_->setObjectName("ISONameEdit");
  output_button_ = new QToolButton(output_group);
  output_button_->setObjectName("SpeedButton1");
  output_button_->setText("...");
  output_button_->setAutoRaise(true);
  auto* output_row = new QHBoxLayout(output_group);
  output_row->addWidget(output_edit_);
  output_row->addWidget(output_button_);

  auto* format_group = new QGroupBox(qtext(kFormatGroup), this);
  format_group->setObjectName("GroupBox4");
  format_box_ = new QComboBox(format_group);
  format_box_->setObjectName("FormatComboBox");
  for (std::string_view item : kFormats) format_box_->addItem(qtext(item));
  format_box_->setCurrentIndex(kUifFormatIndex);
  format_box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tips_button_ = new QToolButton(format_group);
  tips_button_->setObjectName("SpeedButton2");
  tips_button_->setText("?");
  tips_button_->setAutoRaise(true);
  why_uif_ = new QLabel(format_group);
  why_uif_->setObjectName("RegLabel");
  // The link opens in the system browser through QDesktopServices when it is activated.
  why_uif_->setText("<a href=\"" + qtext(kUifPageAddress) + "\">" + qtext(kWhyUif) + "</a>");
  why_uif_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(why_uif_, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

  auto* password_group = new QGroupBox(format_group);
  password_group->setObjectName("GroupBox5");
  password_box_ = new QCheckBox(qtext(kEnablePassword), password_group);
  password_box_->setObjectName("PwdCheckBox");
  password_label_ = new QLabel(qtext(kPasswordLabel), password_group);
  password_label_->setObjectName("Label2");
  confirm_label_ = new QLabel(qtext(kConfirmPasswordLabel), password_group);
  confirm_label_->setObjectName("Label3");
  password_edit_ = new QLineEdit(password_group);
  password_edit_->setObjectName("PwdEdit");
  confirm_edit_ = new QLineEdit(password_group);
  confirm_edit_->setObjectName("CPwdEdit");
  // Both edits start disabled; apply_format at the end of the constructor enables them when the
  // selected format is UIF.
  for (QLineEdit* edit : {password_edit_, confirm_edit_}) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordMaxLength);
    edit->setEnabled(false);
  }
  auto* password_grid = new QGridLayout(password_group);
  password_grid->addWidget(password_box_, 0, 0, 1, 2);
  password_grid->addWidget(password_label_, 1, 0);
  password_grid->addWidget(password_edit_, 1, 1);
  password_grid->addWidget(confirm_label_, 2, 0);
  password_grid->addWidget(confirm_edit_, 2, 1);

  auto* format_layout = new QVBoxLayout(format_group);
  auto* format_row = new QHBoxLayout;
  format_row->addWidget(format_box_);
  format_row->addWidget(tips_button_);
  format_layout->addLayout(format_row);
  format_layout->addWidget(why_uif_);
  format_layout->addWidget(password_group);

  auto* option_group = new QGroupBox(qtext(kOptionGroup), this);
  option_group->setObjectName("GroupBox3");
  cd_image_button_ = new QRadioButton(qtext(kMakeCdImage), option_group);
  cd_image_button_->setObjectName("CDImageRadioButton");
  cd_image_button_->setChecked(true);
  boot_image_button_ = new QRadioButton(qtext(kExportBootImage), option_group);
  boot_image_button_->setObjectName("RadioButton2");
  auto* option_row = new QHBoxLayout(option_group);
  option_row->addWidget(cd_image_button_);
  option_row->addWidget(boot_image_button_);

  // OK stays disabled until update_ok_button finds an output name and a drive, and the passwords
  // when they are needed.
  ok_button_ = new QPushButton("OK", this);
  ok_button_->setObjectName("OKBitBtn");
  ok_button_->setDefault(true);
  ok_button_->setEnabled(false);
  auto* cancel_button = new QPushButton("Cancel", this);
  cancel_button->setObjectName("BitBtn3");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel_button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_group);
  layout->addWidget(output_group);
  layout->addWidget(format_group);
  layout->addWidget(option_group);
  layout->addLayout(buttons);
  setMinimumWidth(440);

  // This is connected before the update_ok_button connection below, and Qt calls slots in
  // connection order, so the format is applied before OK is rechecked.
  connect(format_box_, &QComboBox::currentIndexChanged, this, &TISOMakeFromCDRomForm::apply_format);
  connect(cd_image_button_, &QRadioButton::clicked, this, [this] { apply_option(true); });
  connect(boot_image_button_, &QRadioButton::clicked, this, [this] { apply_option(false); });
  connect(output_edit_, &QLineEdit::textChanged, this, &TISOMakeFromCDRomForm::update_ok_button);
  connect(password_edit_, &QLineEdit::textChanged, this, &TISOMakeFromCDRomForm::update_ok_button);
  connect(confirm_edit_, &QLineEdit::textChanged, this, &TISOMakeFromCDRomForm::update_ok_button);
  connect(password_box_, &QCheckBox::toggled, this, &TISOMakeFromCDRomForm::update_ok_button);
  connect(format_box_, &QComboBox::currentIndexChanged, this, &TISOMakeFromCDRomForm::update_ok_button);
  connect(drive_box_, &QComboBox::currentIndexChanged, this, &TISOMakeFromCDRomForm::update_ok_button);
  connect(output_button_, &QToolButton::clicked, this, &TISOMakeFromCDRomForm::choose_output);
  connect(tips_button_, &QToolButton::clicked, this, [this] {
    prompts().message(this, MessageKind::information, qtext(kTipsCaption), qtext(kTips), MessageButtons::ok);
  });
  connect(ok_button_, &QPushButton::clicked, this, &TISOMakeFromCDRomForm::confirm);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

  // Acquired before the drive list is read; the destructor's release pairs with this call.
  layer_.acquire();
  drives_ = layer_.drive_list();
  // The item data is the drive's position in drives_, which selected_drive maps back to a record.
  for (std::size_t i = 0; i < drives_.size(); ++i) drive_box_->addItem(qtext(drives_[i].name_text()), int(i));
  // With no drives the index is -1, so selected_drive gives null and OK stays disabled.
  drive_box_->setCurrentIndex(drives_.empty() ? -1 : 0);
  // Brings the password widgets in line with the default UIF selection.
  apply_format();
}

TISOMakeFromCDRomForm::~TISOMakeFromCDRomForm() { layer_.release(); }

const app::CDC_CDROM_INFO* TISOMakeFromCDRomForm::selected_drive() const {
  const QVariant index = drive_box_->currentData();
  // An invalid or out-of-range item gives null; with no drives the current data is invalid.
  if (!index.isValid() || index.toInt() < 0 || std::size_t(index.toInt()) >= drives_.size()) return nullptr;
  return &drives_[std::size_t(index.toInt())];
}

bool TISOMakeFromCDRomForm::make_image() const { return cd_image_button_->isChecked(); }

app::ImageFormat TISOMakeFromCDRomForm::format() const {
  return app::image_format_of_index(format_box_->currentIndex());
}

QString TISOMakeFromCDRomForm::output_path() const { return output_edit_->text(); }

bool TISOMakeFromCDRomForm::password_flag() const {
  // The checkbox counts only for UIF. A checked box with ISO selected gives false, so password()
  // then returns an empty string.
  return format() == app::ImageFormat::kUif && password_box_->isChecked();
}

QString TISOMakeFromCDRomForm::password() const { return password_flag() ? password_edit_->text() : QString(); }

void TISOMakeFromCDRomForm::apply_format() {
  const bool uif = format_box_->currentIndex() == kUifFormatIndex;
  for (QWidget* w : std::initializer_list<QWidget*>{password_box_, password_edit_, confirm_edit_, password_label_,
                                                    confirm_label_})
    w->setEnabled(uif);
  // An empty name stays empty; otherwise its extension is rewritten for the newly selected format.
  if (!output_edit_->text().isEmpty())
    output_edit_->setText(qtext(app::with_image_extension(utf8(output_edit_->text()), true, format())));
}

void TISOMakeFromCDRomForm::apply_option(bool make_image) {
  // The boot image has no format choice, so the format box is disabled for it, and the extension
  // follows the option.
  format_box_->setEnabled(make_image);
  if (!output_edit_->text().isEmpty())
    output_edit_->setText(qtext(app::with_image_extension(utf8(output_edit_->text()), make_image, format())));
  update_ok_button();
}

void TISOMakeFromCDRomForm::update_ok_button() {
  // As in the compress window: a protected image needs a password (an empty
  // one would protect nothing).
  const bool passwords = !make_image() || !password_flag() ||
                         (!password_edit_->text().isEmpty() && !confirm_edit_->text().isEmpty());
  ok_button_->setEnabled(!output_edit_->text().isEmpty() && selected_drive() != nullptr && passwords);
}

void TISOMakeFromCDRomForm::choose_output() {
  // The filter and the default extension follow the current option and format.
  const app::ImageSaveDialog dialog = app::image_save_dialog(make_image(), format());
  const std::optional<QString> chosen =
      prompts().save_file(this, QString(), qt_file_filter(dialog.filter), output_edit_->text());
  if (!chosen) return;
  QString path = *chosen;
  // The save dialog's default extension, for a name typed without one.
  if (!path.section('/', -1).contains('.')) path += "." + qtext(dialog.default_extension);
  output_edit_->setText(path);
}

void TISOMakeFromCDRomForm::confirm() {
  // On a mismatch the error is shown and the dialog stays open for correction.
  if (password_flag() && password_edit_->text() != confirm_edit_->text()) {
    prompts().message(this, MessageKind::error, qtext(kPasswordMismatchCaption), qtext(kPasswordMismatch),
                      MessageButtons::ok);
    return;
  }
  accept();
}

}  // namespace corv::ui
