#pragma once
// The About box: the program's name, version and maker, shown modally from
// the About item.
#include <QDialog>

namespace corv::ui {

class TAboutForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent);
};

}  // namespace corv::ui
