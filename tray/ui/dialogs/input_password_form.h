#pragma once
// TZellInputPasswordForm ("Input Password"): a masked box of at most 128
// characters; OK is enabled while it holds at least one character.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace corv::ui {

class TZellInputPasswordForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TZellInputPasswordForm(QWidget* parent);

  QString password() const;

 private:
  QLineEdit* password_edit_ = nullptr;
  QPushButton* ok_button_ = nullptr;
};

}  // namespace corv::ui
