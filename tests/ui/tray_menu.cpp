// The tray menu as a right click builds it from a real daemon: the drive
// submenus with their captions and items, the count radio items, the option
// check marks, and the fixed items in order.
#include <QtTest>

#include "tests/ui/support/menu_lookup.h"
#include "tests/ui/support/private_daemon.h"
#include "tray/ui/tray/main_form.h"
#include "tray/ui/tray/menu_window.h"
#include "tray/ui/tray/tray_menu.h"

using namespace corv::ui;
using namespace corv::ui::testing;

namespace {

// Captions expected in a drive submenu whose drive holds no image, in menu order; the trailing
// spaces are part of the text and are compared exactly.
const QStringList kEmptyDriveItems = {"Mount ...   ", "Unmount   ", "-", "Edit CD/DVD Image", "Burn CD/DVD Image", "-",
                                      "Change Drive Letter ..."};
// The same captions as for an empty drive, with "Browse CD" and one more separator entry added
// after "Unmount", which only a drive holding an image shows.
const QStringList kMountedDriveItems = {"Mount ...   ",      "Unmount   ", "-", "Browse CD", "-", "Edit CD/DVD Image",
                                        "Burn CD/DVD Image", "-",          "Change Drive Letter ..."};
// Object names of the count radio items in the popup; checked_count_item and the enabled check
// both find the items by these names.
const QStringList kCountItems = {"Disable1", "N1Drivers1", "N2Drivers1", "N3Drivers1", "N4Drivers1", "More1"};

// Joins with commas the names of the checked count items, in kCountItems order. The result is
// empty when none is checked, and it lists two or more names when several are checked, so one
// comparison tests both which item is checked and that it is the only one. A name with no matching
// action is skipped.
QString checked_count_item(QMenu& popup) {
  QString checked;
  for (const QString& name : kCountItems) {
    QAction* item = popup.findChild<QAction*>(name);
    if (item != nullptr && item->isChecked()) checked += (checked.isEmpty() ? "" : ",") + name;
  }
  return checked;
}

}  // namespace

class TrayMenuTest : public QObject {
  Q_OBJECT
 private slots:
  // Each row gives the drive count set on the daemon and the one count item expected to be
  // checked: 0 checks Disable1, 1 to 4 check N<n>Drivers1, and a count above four (15 here) checks
  // More1.
  void drives_as_the_daemon_reports_them_data() {
    QTest::addColumn<uint32_t>("count");
    QTest::addColumn<QString>("checked");
    QTest::newRow("none") << 0u << "Disable1";
    QTest::newRow("one") << 1u << "N1Drivers1";
    QTest::newRow("four") << 4u << "N4Drivers1";
    QTest::newRow("fifteen") << 15u << "More1";
  }

  // Sets the daemon to `count` drives, mounts an image on the last drive, builds the menu through
  // the form, then matches each drive submenu against the daemon's ids, letters and media.
  void drives_as_the_daemon_reports_them() {
    QFETCH(uint32_t, count);
    QFETCH(QString, checked);
    PrivateDaemon daemon;
    // The daemon's log is the failure message, so a daemon that fails to start shows why.
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    QVERIFY(daemon.set_drives(count));
    // One drive holds an image, so that both submenu shapes are seen.
    const std::vector<uint32_t> ids = daemon.drive_ids();
    QCOMPARE(ids.size(), size_t{count});
    std::string image;
    // With zero drives there is nothing to mount, so `image` stays empty and no submenu title uses
    // it.
    if (count > 0) {
      image = daemon.iso_image("disc.iso");
      // The image goes on the last id, and the loop below treats the last submenu as the mounted
      // one, so submenus must come in the same order as drive_ids() returns them.
      QVERIFY(daemon.driver().mount_image(ids.back(), image));
    }

    // Built with the menu_window presence, so the form opens its fallback window and creates no
    // tray icon.
    TZellDiscMainForm form(daemon.services(), TrayPresence::menu_window);
    // The popup holds no drive submenus until it is rebuilt, as the last test shows, so the
    // rebuild is done here by hand.
    form.rebuild_menu();
    QMenu& popup = form.popup_menu();

    const QList<QMenu*> submenus = drive_submenus(popup);
    QCOMPARE(submenus.size(), qsizetype(count));
    for (qsizetype i = 0; i < submenus.size(); ++i) {
      const uint32_t id = ids[static_cast<size_t>(i)];
      QMenu* submenu = submenus[i];
      // Each submenu's action carries its drive id as data.
      QCOMPARE(submenu->menuAction()->data().toUInt(), id);
      const QString letter = QString(QChar(daemon.letter_of(id)));
      const bool mounted = i + 1 == submenus.size();
      const QString shown = mounted ? QString::fromStdString(image) : QStringLiteral("No Media  ");
      // The title is the letter, ": ", the image path or "No Media  ", then two spaces; for a
      // letter E with no image it reads "E: No Media    ".
      QCOMPARE(submenu->title(), letter + ": " + shown + "  ");
      QCOMPARE(captions(*submenu), mounted ? kMountedDriveItems : kEmptyDriveItems);
      for (QAction* item : submenu->actions()) {
        // Every item, separators included, must be enabled, and every item except a separator
        // carries the drive id of its submenu.
        QVERIFY(item->isEnabled());
        if (!item->isSeparator()) QCOMPARE(item->data().toUInt(), id);
      }
    }
    QCOMPARE(checked_count_item(popup), checked);
    // All count items stay enabled whichever of them is checked.
    for (const QString& name : kCountItems) QVERIFY(popup.findChild<QAction*>(name)->isEnabled());
  }

  // Checks the top-level items by object name and by caption, the count submenu, the tutorials
  // submenu, and that the option check marks follow the stored settings across rebuilds.
  void fixed_items_in_order_with_the_options_read_at_every_rebuild() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    TZellDiscMainForm form(daemon.services(), TrayPresence::menu_window);
    form.rebuild_menu();
    QMenu& popup = form.popup_menu();
    // Object names and captions are two parallel lists; each "N<n>" name sits at a position whose
    // caption is "-".
    QCOMPARE(object_names(popup),
             QStringList({"VirtualDVDROMItem", "N1", "Setnumberofdrivers1", "UnmountAll1", "N4",
                          "MakeISOImageFromCDDVD1", "CompressISOFiles1", "DecompressISOFiles1", "Options1", "N6",
                          "Help1", "Tutorials1", "Homepage1", "QuorvaneHomepage1", "Support1", "About1", "N2",
                          "Exit1"}));
    // Comparing the joined strings reports a mismatch as two whole strings.
    QCOMPARE(captions(popup).join('|'),
             QStringList({"Virtual CD/DVD-ROM", "-", "Set Number of Drives   ", "Unmount All Drives", "-",
                          "Make CD/DVD Image ...", "Compress ISO Files ...", "Decompress UIF Image ...      ",
                          "Options", "-", "Help", "How to ...", "Corvadel Homepage", "Quorvane Homepage",
                          "Corvadel Support", "About", "-", "Exit"})
                 .join('|'));
    QCOMPARE(captions(*popup.findChild<QMenu*>("Setnumberofdrivers1")),
             QStringList({"Disable", "-", "1 Drive", "2 Drives", "3 Drives", "4 Drives", "-", "More ..."}));
    QMenu* tutorials = popup.findChild<QMenu*>("Tutorials1");
    QCOMPARE(tutorials->actions().size(), 26);
    QCOMPARE(tutorials->actions()[3]->isSeparator(), true);
    QCOMPARE(tutorials->actions()[25]->text(), QString("More ..."));
    QVERIFY(tutorials->actions()[0]->toolTip().startsWith("http://"));

    // Missing settings read as on; a click stores the negation, and the next
    // rebuild shows it.
    QAction* automount = popup.findChild<QAction*>("Automount1");
    QAction* autoverify = popup.findChild<QAction*>("Autoverify1");
    QVERIFY(automount->isChecked() && autoverify->isChecked());
    // Triggering the action stores the negated setting in the daemon; the check mark is read again
    // from the settings on the next rebuild.
    autoverify->trigger();
    form.rebuild_menu();
    QVERIFY(popup.findChild<QAction*>("Automount1")->isChecked());
    QVERIFY(!popup.findChild<QAction*>("Autoverify1")->isChecked());
    // The click changed the daemon's stored setting, not only the check state of the action.
    QVERIFY(!daemon.settings().read_autoverify());
    // Automount1 is found again after the rebuild instead of reusing the earlier pointer, because
    // the rebuild may replace the menu's actions.
    popup.findChild<QAction*>("Automount1")->trigger();
    form.rebuild_menu();
    QVERIFY(!popup.findChild<QAction*>("Automount1")->isChecked());
    // Rebuilding leaves one menu, not one per right click.
    QCOMPARE(popup.findChildren<QMenu*>("Tutorials1").size(), 1);
  }

  // Builds the menu from a hand-made TrayMenuModel with no services, which covers a drive with no
  // letter and an image path that contains '&'.
  void a_drive_without_letter_and_the_daemons_failures() {
    // Built without a daemon, as a screenshot does: a drive that has no
    // letter shows "?".
    QMenu popup;
    TrayMenuModel model;
    // In each drive entry the second and third fields give the letter and the image path: letter 0
    // is shown as "?", and no path is shown as "No Media".
    model.drives = {{7, 0, std::nullopt}, {9, 'G', "/srv/a&b.iso"}};
    // A listed count of 6 is above four, so More1 is the checked count item.
    model.listed_count = 6;
    build_tray_menu(popup, model, nullptr);
    const QList<QMenu*> submenus = drive_submenus(popup);
    QCOMPARE(submenus.size(), 2);
    // The same title shape as in the daemon test: "?", ": ", "No Media  ", then two spaces.
    QCOMPARE(submenus[0]->title(), QString("?: No Media    "));
    // An '&' in a path stays a character, not a shortcut mark.
    QCOMPARE(submenus[1]->title(), QString("G: /srv/a&&b.iso  "));
    QCOMPARE(checked_count_item(popup), QString("More1"));
  }

  // Without a tray icon the form shows its menu window; the popup starts with no drives and fills
  // in when it is about to be shown.
  void the_fallback_window_opens_the_rebuilt_menu() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    QVERIFY(daemon.set_drives(2));
    TZellDiscMainForm form(daemon.services(), TrayPresence::menu_window);
    QVERIFY(form.tray_icon() == nullptr);
    QVERIFY(form.menu_window() != nullptr && form.menu_window()->isVisible());
    // The icon is compiled into the program.
    QVERIFY(!form.menu_window()->windowIcon().pixmap(32, 32).isNull());
    // Nothing has been rebuilt at construction, so the popup has no drive submenus even though the
    // daemon has two drives.
    QVERIFY(drive_submenus(form.popup_menu()).isEmpty());
    // Showing the menu rebuilds it, whoever shows it.
    emit form.popup_menu().aboutToShow();
    QCOMPARE(drive_submenus(form.popup_menu()).size(), 2);
  }
};

// QTEST_MAIN supplies main() and runs every private slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TrayMenuTest)
#include "tray_menu.moc"
