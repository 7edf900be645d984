/*
 * Implements the main form, which builds the tray menu, keeps it current and carries out each item
 * through the driver, the settings store and dialogs. The constructor builds an empty menu and
 * connects aboutToShow to rebuild_menu, so every showing rebuilds the menu from
 * read_tray_menu_model. It then attaches the menu either to a QSystemTrayIcon or to a
 * TrayMenuWindow. The private TrayMenuHandler overrides are what the items call; most hand the
 * request to an app flow function and report through prompts() and shell().
 */
#include "tray/ui/tray/main_form.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QUrl>

#include "tray/app/flows/browse_drive.h"
#include "tray/app/flows/companion_editor.h"
#include "tray/app/flows/drive_count_dialog.h"
#include "tray/app/flows/drive_letter_dialog.h"
#include "tray/app/flows/file_dialog_filter.h"
#include "tray/app/flows/menu_actions.h"
#include "tray/app/flows/mount_flow.h"
#include "tray/app/texts.h"
#include "tray/ui/dialogs/about_form.h"
#include "tray/ui/dialogs/cdl_form.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/dialogs/more_driver_form.h"
#include "tray/ui/forms/forms.h"
#include "tray/ui/prompts/prompts.h"
#include "tray/ui/resources/program_icon.h"
#include "tray/ui/shell/shell.h"
#include "tray/ui/tray/menu_window.h"
#include "tray/ui/tray/qt_mount_ui.h"

namespace corv::ui {

namespace texts = app::texts;

// The drive list is queried only when the driver reports at least one drive; with a count of zero
// the model keeps an empty list, so the drives submenu stays empty.
TrayMenuModel read_tray_menu_model(app::Zvxdapi& driver, const app::SettingsStore& settings) {
  TrayMenuModel model;
  model.listed_count = app::current_drive_count(driver);
  if (model.listed_count > 0) model.drives = app::list_drive_summaries(driver);
  model.automount = settings.read_automount();
  model.autoverify = settings.read_autoverify();
  return model;
}

TZellDiscMainForm::TZellDiscMainForm(MainFormServices services, TrayPresence presence) : services_(services) {
  setObjectName("TZellDiscMainForm");
  setWindowTitle(qtext(texts::kApplicationTitle));
  // Never shown: the form only owns the icon, the menu and the boxes.
  popup_menu_.setObjectName("ZVXPopupMenu");
  // An empty model is enough here, because aboutToShow rebuilds the menu from the driver before it
  // ever appears.
  build_tray_menu(popup_menu_, TrayMenuModel{}, this);
  // Whatever shows the menu (the tray's right click, the fallback window's
  // button) shows it freshly rebuilt.
  connect(&popup_menu_, &QMenu::aboutToShow, this, &TZellDiscMainForm::rebuild_menu);

  const QIcon icon = program_icon();
  if (presence == TrayPresence::notification_area) {
    // The icon is parented to the form, so Qt deletes it together with the form.
    tray_icon_ = new QSystemTrayIcon(icon, this);
    tray_icon_->setObjectName("TrayIcon1");
    tray_icon_->setToolTip(qtext(texts::kApplicationTitle));
    tray_icon_->setContextMenu(&popup_menu_);
    tray_icon_->show();
  } else {
    // The window is created without a parent, so the destructor deletes it explicitly.
    menu_window_ = new TrayMenuWindow(popup_menu_, icon);
    menu_window_->show();
  }
}

TZellDiscMainForm::~TZellDiscMainForm() { delete menu_window_; }

void TZellDiscMainForm::rebuild_menu() {
  // Reads the driver and the settings on each showing, so the menu reflects their state at the
  // moment it opens.
  build_tray_menu(popup_menu_, read_tray_menu_model(services_.driver, services_.settings), this);
}

void TZellDiscMainForm::error_box(std::string_view text) {
  prompts().message(this, MessageKind::error, qtext(texts::kCaptionError), qtext(text), MessageButtons::ok);
}

void TZellDiscMainForm::mount(uint32_t drive_id) {
  const std::optional<QString> chosen =
      prompts().open_file(this, qtext(texts::kMountDialogTitle),
                          QString::fromStdString(app::file_dialog_name_filters(texts::kMountDialogFilter)), QString());
  // A cancelled file dialog ends the mount without any driver call.
  if (!chosen) return;
  QtMountUi ui(this);
  // The path goes on in the local file-system encoding (QFile::encodeName), not as UTF-8. The
  // stack QtMountUi closes any verify window when it goes out of scope after the flow returns.
  app::mount_from_menu({services_.driver, services_.settings, services_.uif, ui}, drive_id,
                       QFile::encodeName(*chosen).toStdString());
}

void TZellDiscMainForm::unmount(uint32_t drive_id) { app::unmount_from_menu(services_.driver, drive_id); }

void TZellDiscMainForm::browse(uint32_t drive_id) {
  const app::BrowsePlan plan = app::plan_browse(app::query_drive_summary(services_.driver, drive_id));
  switch (plan.outcome) {
    // A drive that could not be queried is ignored without a message.
    case app::BrowseOutcome::kNotQueried: return;
    case app::BrowseOutcome::kNoMedia: error_box(texts::kBrowseNoMedia); return;
    case app::BrowseOutcome::kNoLetter: error_box(texts::kBrowseNoLetter); return;
    case app::BrowseOutcome::kOpenFolder:
      // plan.folder holds file-system-encoded bytes, which are decoded back before the file URL is
      // formed.
      shell().open_url(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(plan.folder))));
      return;
  }
}

void TZellDiscMainForm::launch_editor(uint32_t drive_id, bool burn) {
  const app::EditorLaunch launch =
      app::plan_editor_launch(services_.settings.read_editor_command(),
                              burn ? app::EditorAction::kBurn : app::EditorAction::kEdit, services_.driver, drive_id);
  // With no program to start, the download address from the plan is opened instead.
  if (launch.program.empty()) {
    shell().open_url(QUrl(QString::fromStdString(launch.download_address)));
    return;
  }
  QStringList arguments;
  // An empty argument adds nothing, so the program then starts with no arguments.
  if (!launch.argument.empty()) arguments << QFile::decodeName(QByteArray::fromStdString(launch.argument));
  shell().start_program(QFile::decodeName(QByteArray::fromStdString(launch.program)), arguments);
}

void TZellDiscMainForm::edit(uint32_t drive_id) { launch_editor(drive_id, false); }
void TZellDiscMainForm::burn(uint32_t drive_id) { launch_editor(drive_id, true); }

void TZellDiscMainForm::change_letter(uint32_t drive_id) {
  // The dialog gets the driver's current letter-to-drive map, read just before it opens.
  TZellCDLForm form(app::DriveLetterDialog::create(services_.driver, drive_id,
                                                   app::drive_at_letter_from(app::letters_held_by_drives(services_.driver))),
                    this);
  // Any result other than Accepted, such as cancel or close, leaves the letter unchanged.
  if (prompts().run_modal(form) != QDialog::Accepted) return;
  app::apply_drive_letter(services_.driver, drive_id, form.chosen_letter());
}

void TZellDiscMainForm::set_drive_count(uint32_t count) { app::send_menu_drive_count(services_.driver, count); }

void TZellDiscMainForm::more_drives() {
  TMoreDriverForm form(services_.driver, this);
  // The dialog's result is ignored; the form works with the driver itself.
  prompts().run_modal(form);
}

void TZellDiscMainForm::unmount_all() { app::unmount_all_from_menu(services_.driver); }
void TZellDiscMainForm::make_image() { run_make_image_form(this); }
void TZellDiscMainForm::compress() { run_compress_form(this); }
void TZellDiscMainForm::decompress() { run_decompress_form(this); }
void TZellDiscMainForm::toggle_automount() { app::toggle_automount(services_.settings); }
void TZellDiscMainForm::toggle_autoverify() { app::toggle_autoverify(services_.settings); }
void TZellDiscMainForm::open_address(const QString& address) { shell().open_url(QUrl(address)); }

void TZellDiscMainForm::about() {
  TAboutForm form(this);
  prompts().run_modal(form);
}

// Leaves the event loop, after which the start-up code closes the control device.
void TZellDiscMainForm::exit() { QCoreApplication::quit(); }

}  // namespace corv::ui
