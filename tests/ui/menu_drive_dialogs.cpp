// The drive count items and dialog, and the drive letter dialog, from the
// tray menu against a real daemon: what they offer, when OK is enabled, and
// what reaches the daemon.
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "tests/ui/support/menu_lookup.h"
#include "tests/ui/support/private_daemon.h"
#include "tests/ui/support/scripted_prompts.h"
#include "tray/ui/dialogs/cdl_form.h"
#include "tray/ui/dialogs/more_driver_form.h"
#include "tray/ui/tray/main_form.h"

using namespace corv::ui;
using namespace corv::ui::testing;

namespace {

// Collects the item texts in list order.
QStringList items(const QComboBox& box) {
  QStringList texts;
  for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
  return texts;
}

// Inclusive range. For example, ('G', 'J') gives "G:", "H:", "I:" and "J:".
QStringList letters(char first, char last) {
  QStringList texts;
  for (char c = first; c <= last; ++c) texts << QString("%1:").arg(QChar(c));
  return texts;
}

// Polls up to 600 times, 50 ms apart, so it gives up after about 30 seconds.
bool settles_at(PrivateDaemon& daemon, size_t count) {
  for (int i = 0; i < 600; ++i) {
    if (daemon.drive_ids().size() == count) return true;
    QTest::qWait(50);
  }
  return false;
}

}  // namespace

class MenuDriveDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void count_items_and_the_more_drives_dialog() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    QVERIFY(daemon.set_drives(3));
    // menu_window presence gives the test a popup menu it can rebuild and read.
    TZellDiscMainForm form(daemon.services(), TrayPresence::menu_window);

    ScriptedPrompts prompts;
    QStringList offered;
    QString preselected;
    bool ok_enabled_at_start = false;
    bool ok_enabled_without_choice = true;
    // The answer writes into these locals by reference while the dialog is open, so the checks
    // after the trigger can read them.
    prompts.form_answers.push_back([&](QDialog& shown) {
      auto* box = shown.findChild<QComboBox*>("DriveComboBox");
      auto* ok = shown.findChild<QPushButton*>("BitBtn2");
      offered = items(*box);
      preselected = box->currentText();
      ok_enabled_at_start = ok->isEnabled();
      // Index -1 clears the choice, which must disable OK.
      box->setCurrentIndex(-1);
      ok_enabled_without_choice = ok->isEnabled();
      box->setCurrentIndex(box->findText("7"));
      ok->click();
      return shown.result();
    });
    // The menu is rebuilt before lookup so its items reflect the current drive count.
    form.rebuild_menu();
    form.popup_menu().findChild<QAction*>("More1")->trigger();
    QCOMPARE(prompts.forms, std::vector<QString>{"TMoreDriverForm"});
    QStringList expected{"Disable"};
    // The expected list is Disable followed by 1 through 15: 16 items.
    for (int i = 1; i <= 15; ++i) expected << QString::number(i);
    QCOMPARE(offered, expected);
    // The current count of 3 is preselected.
    QCOMPARE(preselected, QString("3"));
    QVERIFY(ok_enabled_at_start);
    QVERIFY(!ok_enabled_without_choice);
    // The new count reaches the daemon asynchronously, so the test polls for it.
    QVERIFY(settles_at(daemon, 7));

    // Cancel sends nothing.
    prompts.form_answers.push_back([](QDialog& shown) {
      shown.findChild<QComboBox*>("DriveComboBox")->setCurrentIndex(1);
      // BitBtn1 is Cancel here, and the change to index 1 must not be sent.
      shown.findChild<QPushButton*>("BitBtn1")->click();
      return shown.result();
    });
    form.popup_menu().findChild<QAction*>("More1")->trigger();
    // A fixed wait, since there is no change to poll for.
    QTest::qWait(200);
    QCOMPARE(daemon.drive_ids().size(), size_t{7});

    // The direct items send their count, Disable sends 0.
    form.rebuild_menu();
    // A direct count item sets the count without showing a dialog.
    form.popup_menu().findChild<QAction*>("N2Drivers1")->trigger();
    QVERIFY(settles_at(daemon, 2));
    form.rebuild_menu();
    form.popup_menu().findChild<QAction*>("Disable1")->trigger();
    QVERIFY(settles_at(daemon, 0));

    // With no drive the dialog preselects "Disable".
    TMoreDriverForm none(daemon.driver(), nullptr);
    // A dialog built with no drive present preselects Disable, and OK starts enabled.
    QCOMPARE(none.findChild<QComboBox*>("DriveComboBox")->currentText(), QString("Disable"));
    QVERIFY(none.findChild<QPushButton*>("BitBtn2")->isEnabled());
  }

  void letter_dialog_offers_the_own_and_the_free_letters() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    QVERIFY(daemon.set_drives(3));
    const std::vector<uint32_t> ids = daemon.drive_ids();
    // The daemon gives the lowest free letters from D.
    QCOMPARE(QString(QChar(daemon.letter_of(ids[0]))) + QChar(daemon.letter_of(ids[1])) + QChar(daemon.letter_of(ids[2])),
             QString("DEF"));
    TZellDiscMainForm form(daemon.services(), TrayPresence::menu_window);

    ScriptedPrompts prompts;
    QStringList offered;
    QString preselected;
    prompts.form_answers.push_back([&](QDialog& shown) {
      auto* box = shown.findChild<QComboBox*>("DLComboBox");
      offered = items(*box);
      preselected = box->currentText();
      box->setCurrentIndex(box->findText("K:"));
      shown.findChild<QPushButton*>("OkBitBtn")->click();
      return shown.result();
    });
    form.rebuild_menu();
    drive_item(form.popup_menu(), ids[1], "Change Drive Letter ...")->trigger();
    QCOMPARE(prompts.forms, std::vector<QString>{"TZellCDLForm"});
    // D and F belong to the other two drives, so the list holds the drive's own E plus G through
    // Z.
    const QStringList expected_letters = QStringList{"E:"} + letters('G', 'Z');
    QCOMPARE(offered, expected_letters);
    QCOMPARE(preselected, QString("E:"));
    // The letter change arrives asynchronously; polls for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(daemon.letter_of(ids[1]), 'K', 10000);

    // Cancel leaves the letter.
    prompts.form_answers.push_back([](QDialog& shown) {
      // Index 0 is chosen but BitBtn2 cancels, so K must stay.
      shown.findChild<QComboBox*>("DLComboBox")->setCurrentIndex(0);
      shown.findChild<QPushButton*>("BitBtn2")->click();
      return shown.result();
    });
    form.rebuild_menu();
    drive_item(form.popup_menu(), ids[1], "Change Drive Letter ...")->trigger();
    QTest::qWait(200);
    QCOMPARE(daemon.letter_of(ids[1]), 'K');

    // Letters held elsewhere (D and K here) are left out; the drive's own
    // letter is selected. An unknown drive offers nothing.
    TZellCDLForm unlettered(corv::app::DriveLetterDialog::create(daemon.driver(), ids[2],
                                                                 corv::app::drive_at_letter_from({'D', 'K'})),
                            nullptr);
    auto* box = unlettered.findChild<QComboBox*>("DLComboBox");
    const QStringList expected = QStringList{"E:", "F:"} + letters('G', 'J') + letters('L', 'Z');
    QCOMPARE(items(*box), expected);
    // F is the drive's own letter here, so it is selected.
    QCOMPARE(box->currentText(), QString("F:"));
    // Drive 999 is not known to the daemon, so the dialog gets an empty list.
    TZellCDLForm unknown(corv::app::DriveLetterDialog::create(daemon.driver(), 999, corv::app::drive_at_letter_from({})),
                         nullptr);
    QCOMPARE(unknown.findChild<QComboBox*>("DLComboBox")->count(), 0);
    QVERIFY(!unknown.findChild<QPushButton*>("OkBitBtn")->isEnabled());
    // Accepting with no letter still yields Rejected and a chosen letter of '\0'.
    unknown.accept();
    QCOMPARE(unknown.result(), int(QDialog::Rejected));
    QCOMPARE(unknown.chosen_letter(), '\0');
  }

  void a_form_in_a_given_state_without_daemon() {
    // Without a daemon, the lookup alone makes D and E unavailable, leaving F to Z with nothing
    // preselected.
    TZellCDLForm form(corv::app::DriveLetterDialog::for_letter(5, 0, corv::app::drive_at_letter_from({'D', 'E'})),
                      nullptr);
    auto* box = form.findChild<QComboBox*>("DLComboBox");
    auto* ok = form.findChild<QPushButton*>("OkBitBtn");
    QCOMPARE(items(*box), letters('F', 'Z'));
    QCOMPARE(box->currentIndex(), -1);
    QVERIFY(!ok->isEnabled());
    // Index 2 of F, G, H is H, which is the letter reported after OK.
    box->setCurrentIndex(2);
    QVERIFY(ok->isEnabled());
    ok->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.chosen_letter(), 'H');
  }
};

QTEST_MAIN(MenuDriveDialogsTest)
#include "menu_drive_dialogs.moc"
