/*
 * Builds the About dialog: the program icon beside a title and version label over a homepage link,
 * with an OK button that accepts. All widgets and layouts are parented to the dialog, which owns
 * them.
 */
#include "tray/ui/dialogs/about_form.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tray/app/flows/help_links.h"
#include "tray/app/texts.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/resources/program_icon.h"

namespace corv::ui {

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TAboutForm");
  setWindowTitle(qtext(app::texts::kMenuAbout));
  auto* icon = new QLabel(this);
  // The icon is drawn at 64 by 64 pixels.
  icon->setPixmap(program_icon().pixmap(64, 64));
  auto* title = new QLabel(
      QStringLiteral("<b>%1</b><br>Version %2").arg(qtext(app::texts::kApplicationTitle), qtext(app::kProgramVersion)),
      this);
  title->setObjectName("VersionLabel");
  // The address is HTML-escaped before it goes into the href attribute, so quotes or ampersands in
  // it cannot break the markup.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(QString::fromStdString(app::web_address(app::kProductHomeAddress)).toHtmlEscaped(),
                                   qtext(app::texts::kMenuProductHomepage)),
                          this);
  link->setObjectName("HomepageLabel");
  // With this set, Qt opens a clicked link itself, so no linkActivated handler is needed.
  link->setOpenExternalLinks(true);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(title);
  texts->addWidget(link);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  // Stretch 1 gives extra width to the text column, not the icon.
  top->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace corv::ui
