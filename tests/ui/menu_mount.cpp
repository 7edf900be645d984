// The drive menu's mount and the other items that act on one drive, through
// the menu against a real daemon, with every dialog answered in advance.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "tests/tray_app/uif_fixtures.h"
#include "tests/ui/support/menu_lookup.h"
#include "tests/ui/support/private_daemon.h"
#include "tests/ui/support/recording_shell.h"
#include "tests/ui/support/scripted_prompts.h"
#include "tray/app/flows/help_links.h"
#include "tray/ui/tray/main_form.h"

using namespace corv::ui;
using namespace corv::ui::testing;

namespace {

constexpr char kPassword[] = "Sesame 42";

// A password form answer: types `text` and clicks OK (or Cancel when empty).
std::function<int(QDialog&)> type_password(const QString& text) {
  return [text](QDialog& form) {
    if (text.isEmpty()) {
      // An empty text answers with Cancel, and the form's own result is returned.
      form.findChild<QPushButton*>("CancelBitBtn")->click();
      return form.result();
    }
    QPushButton* ok = form.findChild<QPushButton*>("OkBitBtn");
    // OK must start disabled on the empty field; a form that enables it early is rejected and
    // fails the count checks.
    if (ok->isEnabled()) return int(QDialog::Rejected);  // must wait for a character
    form.findChild<QLineEdit*>("PasswordEdit")->setText(text);
    ok->click();
    return form.result();
  };
}

// Bundles the daemon, the tray form and the first drive's id for one test case.
struct MenuFixture {
  PrivateDaemon daemon;
  std::unique_ptr<TZellDiscMainForm> form;
  uint32_t drive = 0;

  // Fails if the daemon is not ready or does not take the drive count; otherwise it remembers the
  // first drive's id.
  bool start(uint32_t drives = 1) {
    if (!daemon.ready() || !daemon.set_drives(drives)) return false;
    drive = daemon.drive_ids().front();
    form = std::make_unique<TZellDiscMainForm>(daemon.services(), TrayPresence::menu_window);
    return true;
  }
  // A right click, then a click on the drive's item.
  bool click(const QString& caption, uint32_t drive_id = 0) {
    form->rebuild_menu();
    // A drive_id of 0 means the fixture's own drive.
    QAction* item = drive_item(form->popup_menu(), drive_id != 0 ? drive_id : drive, caption);
    // Returns false when the drive has no item with that caption, which the tests use to check
    // that an item is absent.
    if (item == nullptr) return false;
    item->trigger();
    return true;
  }
};

}  // namespace

class MenuMountTest : public QObject {
  Q_OBJECT
 private slots:
  void mount_with_the_file_answered_in_advance() {
    MenuFixture f;
    QVERIFY2(f.start(), f.daemon.log().c_str());
    const std::string iso = f.daemon.iso_image("disc.iso");
    ScriptedPrompts prompts;
    prompts.file_answers = {QString::fromStdString(iso)};
    // The caption includes its trailing spaces and must match them exactly.
    QVERIFY(f.click("Mount ...   "));
    QCOMPARE(prompts.file_titles, std::vector<QString>{"Mount CD/DVD image "});
    QCOMPARE(f.daemon.image_of(f.drive), std::optional<std::string>(iso));
    QVERIFY(prompts.messages.empty());

    // Cancelling the file dialog keeps the image.
    prompts.file_answers = {QString()};
    QVERIFY(f.click("Mount ...   "));
    // An empty file answer cancels the chooser, and the mounted image stays.
    QCOMPARE(f.daemon.image_of(f.drive), std::optional<std::string>(iso));

    // A file that cannot be mounted: the drive is left empty, with the box.
    const std::string junk = f.daemon.file("junk.iso");
    // 100 bytes that form no disc image.
    QVERIFY(corv::testing::write_file(junk, std::vector<uint8_t>(100, 0x5A)));
    prompts.file_answers = {QString::fromStdString(junk)};
    QVERIFY(f.click("Mount ...   "));
    // After a failed mount the drive is left empty, not holding the earlier ISO.
    QCOMPARE(f.daemon.image_of(f.drive), std::nullopt);
    QCOMPARE(prompts.messages.size(), size_t{1});
    QCOMPARE(prompts.messages[0].caption, QString("ERROR"));
    QVERIFY2(prompts.messages[0].text.startsWith("Fail to mount CD/DVD image!"),
             qPrintable(prompts.messages[0].text));
  }

  void protected_uif_refused_three_times_then_left_alone() {
    MenuFixture f;
    QVERIFY2(f.start(), f.daemon.log().c_str());
    // Named .iso: the trailer, not the extension, makes it a UIF image.
    const std::string uif = f.daemon.file("locked.iso");
    QVERIFY(corv::app::testing::write_uif_image(uif, corv::app::testing::pattern_stream(40), kPassword));
    ScriptedPrompts prompts;
    prompts.file_answers = {QString::fromStdString(uif)};
    // The second answer cancels, yet a third prompt still follows. After the third wrong answer no
    // further prompt appears.
    prompts.form_answers = {type_password("wrong"), type_password(""), type_password("Sesame 4")};
    QVERIFY(f.click("Mount ...   "));
    QCOMPARE(prompts.forms, std::vector<QString>(3, "TZellInputPasswordForm"));
    // Every prompt shown had a queued answer.
    QCOMPARE(prompts.unanswered, 0);
    // Giving up after three refusals shows no message box.
    QVERIFY(prompts.messages.empty());
    QCOMPARE(f.daemon.image_of(f.drive), std::nullopt);

    // The right password on the second try mounts it.
    prompts.forms.clear();
    prompts.file_answers = {QString::fromStdString(uif)};
    prompts.form_answers = {type_password("nope"), type_password(kPassword)};
    QVERIFY(f.click("Mount ...   "));
    // The wrong password, then the right one: two prompts, then the mount succeeds.
    QCOMPARE(prompts.forms.size(), size_t{2});
    QVERIFY(prompts.messages.empty());
    QCOMPARE(f.daemon.image_of(f.drive), std::optional<std::string>(uif));
  }

  void damaged_uif_is_refused_by_autoverify_and_passed_on_without_it() {
    MenuFixture f;
    QVERIFY2(f.start(), f.daemon.log().c_str());
    const std::string uif = f.daemon.file("damaged.uif");
    QVERIFY(corv::app::testing::write_uif_image(uif, corv::app::testing::pattern_stream(40)));
    // Byte 100 is altered after writing, so verification fails.
    QVERIFY(corv::app::testing::flip_byte(uif, 100));
    ScriptedPrompts prompts;
    prompts.file_answers = {QString::fromStdString(uif)};
    QVERIFY(f.click("Mount ...   "));
    QCOMPARE(prompts.messages.size(), size_t{1});
    QCOMPARE(prompts.messages[0].text, QString("Failed to verify UIF image, The UIF image may be corrupt!"));
    QCOMPARE(f.daemon.image_of(f.drive), std::nullopt);
    // The verification window is gone again.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      QVERIFY(widget->objectName() != "TZellUIFVerifyProcForm");
    }

    // With autoverify off, the same damaged image mounts without any check or box.
    QVERIFY(f.daemon.settings().write_autoverify(false));
    prompts.messages.clear();
    prompts.file_answers = {QString::fromStdString(uif)};
    QVERIFY(f.click("Mount ...   "));
    QVERIFY(prompts.messages.empty());
    QCOMPARE(f.daemon.image_of(f.drive), std::optional<std::string>(uif));
  }

  void unmount_browse_and_the_companion_editor() {
    MenuFixture f;
    QVERIFY2(f.start(), f.daemon.log().c_str());
    ScriptedPrompts prompts;
    RecordingShell shell;

    // An empty drive's menu has no Browse item.
    QVERIFY(!f.click("Browse CD"));  // an empty drive has no browse item
    const std::string iso = f.daemon.iso_image("disc.iso");
    // The image is mounted through the driver directly, bypassing the menu and its prompts.
    QVERIFY(f.daemon.driver().mount_image(f.drive, iso));
    QVERIFY(f.click("Browse CD"));
    QVERIFY(prompts.messages.empty());
    QCOMPARE(shell.opened.size(), size_t{1});
    // The opened URL is the local path that f.daemon.file gives for an empty name.
    QCOMPARE(shell.opened[0], QUrl::fromLocalFile(QString::fromStdString(f.daemon.file(""))));

    // Without a letter the drive cannot be browsed.
    corv::app::DriveRecord record;
    QVERIFY(f.daemon.driver().query_drive(f.drive, &record));
    // Letter 0 removes the drive's letter.
    record.set_letter(0);
    QVERIFY(f.daemon.driver().set_drive_letter(record));
    QTRY_COMPARE_WITH_TIMEOUT(int(f.daemon.letter_of(f.drive)), 0, 10000);
    // The Browse item remains without a letter, but choosing it shows a box instead of opening
    // anything.
    QVERIFY(f.click("Browse CD"));
    QCOMPARE(prompts.messages.size(), size_t{1});
    QCOMPARE(prompts.messages[0].text,
             QString("The drive hasn't been assigned drive letter, Click menu 'Change Drive Letter ...' to assign"));

    // No editor configured: the download page.
    QVERIFY(f.click("Edit CD/DVD Image"));
    QCOMPARE(shell.opened.size(), size_t{2});
    // With no editor command set, the download page is opened and no program is started.
    QCOMPARE(shell.opened[1].toString(), QString::fromStdString(corv::app::web_address(corv::app::kDownloadAddress)));
    QVERIFY(shell.started.empty());
    // The quotes keep the path with its space as one program name; %1 becomes the mounted image's
    // path.
    QVERIFY(f.daemon.settings().write_editor_command("\"/opt/disc editor/edit\" %1"));
    QVERIFY(f.click("Edit CD/DVD Image"));
    QVERIFY(f.click("Burn CD/DVD Image"));
    QCOMPARE(shell.started.size(), size_t{2});
    QCOMPARE(shell.started[0].program, QString("/opt/disc editor/edit"));
    QCOMPARE(shell.started[0].arguments, QStringList{QString::fromStdString(iso)});
    // Burn starts a program with the single argument /cdburner.
    QCOMPARE(shell.started[1].arguments, QStringList{"/cdburner"});

    QVERIFY(f.click("Unmount   "));
    QCOMPARE(f.daemon.image_of(f.drive), std::nullopt);
    // After unmounting, the Browse item disappears again.
    QVERIFY(f.click("Browse CD") == false);
    QCOMPARE(prompts.messages.size(), size_t{1});
    // The one error box had no queued answer and was answered by default.
    QCOMPARE(prompts.unanswered, 1);  // the one error box, answered by default
  }
};

QTEST_MAIN(MenuMountTest)
#include "menu_mount.moc"
