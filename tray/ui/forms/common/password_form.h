#pragma once
// The password prompt of a protected UIF image (object name
// "TZellInputPasswordForm", caption "Input Password"): one masked edit box of
// at most 128 characters, OK enabled while it is not empty, and Cancel.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace corv::ui {

class UifPasswordForm final : public QDialog {
  Q_OBJECT
 public:
  explicit UifPasswordForm(QWidget* parent = nullptr);
  QString password() const;

 private:
  QLineEdit* edit_;
  QPushButton* ok_;
};

}  // namespace corv::ui
