// The decompress window over the real decompress worker: a UIF made by
// corvadelctl comes back as its source bytes; the password prompt; cancel
// during verification; a refused overwrite; closing mid-run; a file that is
// no UIF image.
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "shared/cdsector/raw_sector.h"
#include "tests/ui/support/forms_fixtures.h"
#include "tests/ui/support/scripted_prompts.h"
#include "tray/app/workers/progress_display.h"
#include "tray/ui/forms/compress/compress_form.h"
#include "tray/ui/forms/decompress/decompress_form.h"

using namespace corv::ui;
using namespace corv::ui::testing;
using corv::app::ProgressDisplay;

namespace {

// Prefix test by rfind at position 0, plus a percentage floor. For example, the caption "Verifying
// UIF image ... (12%)" with percent 12 matches ("Verifying", 10), but the same caption at 8% does
// not.
bool in_phase(const ProgressDisplay& display, const char* caption_start, int percent) {
  return display.caption.rfind(caption_start, 0) == 0 && display.percent >= percent;
}

// Answers the password prompt with `password` (empty: cancels it).
std::function<int(QDialog&)> type_password(const QString& password) {
  // The password is captured by value because the lambda runs later, when the prompt appears. Any
  // dialog other than the password form is rejected, so an unexpected window ends as a cancel
  // rather than being filled in.
  return [password](QDialog& form) {
    if (form.objectName() != "TZellInputPasswordForm") return int(QDialog::Rejected);
    if (password.isEmpty()) return int(QDialog::Rejected);
    auto* edit = form.findChild<QLineEdit*>("PasswordEdit");
    edit->setText(password);
    // OK is clicked only if typing enabled it, so the answer is one a user could actually give.
    return form.findChild<QPushButton*>("OkBitBtn")->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
}

// The exact box text expected both when the prompt is cancelled and after three wrong passwords.
const QString kOpenError = "Fail to open UIF image, You may enter the wrong password!";

}  // namespace

// QTest runs each private slot as a test case, with initTestCase once before the first.
class DecompressFormTest : public QObject {
  Q_OBJECT
 private:
  // Holds the source and both UIF images for every test case. The directory and its files go when
  // the test object is destroyed.
  QTemporaryDir dir_;
  QByteArray source_bytes_;
  QString plain_uif_, protected_uif_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // 6 << 20 is 6,291,456 bytes, so the source is 6 MiB.
    source_bytes_ = sample_bytes(6 << 20, 23);
    const QString source = dir_.filePath("disc.iso");
    QVERIFY(write_bytes(source, source_bytes_));
    plain_uif_ = dir_.filePath("disc.uif");
    // The images are made by the command-line tool, not by a window, so these tests only exercise
    // the decompress side.
    ProcessResult made = run_process(kCtlPath, {"compress", "--quiet", source, plain_uif_});
    QVERIFY2(made.exit_code == 0, qPrintable(made.err));
    const QString password_file = dir_.filePath("password");
    // The file ends in a newline, but the prompt later types "opensesame" without one. So the
    // right-password row only passes if that newline is not taken as part of the password.
    QVERIFY(write_bytes(password_file, "opensesame\n"));
    protected_uif_ = dir_.filePath("locked.uif");
    made = run_process(kCtlPath, {"compress", "--quiet", "--password-file", password_file, source, protected_uif_});
    QVERIFY2(made.exit_code == 0, qPrintable(made.err));
  }

  // Choosing the image proposes NAME.iso; an output typed with another
  // extension still gets ".iso"; the data comes back byte for byte.
  void decompresses_to_the_source_bytes() {
    // Records each message box in scripted.messages and answers file and form prompts from the
    // queues filled before each action.
    ScriptedPrompts scripted;
    TZellISODecompressForm form;
    form.show();
    QCOMPARE(form.windowTitle(), QString("Decompress UIF Image ..."));
    auto* decompress = control<QPushButton>(form, "CompressBitBtn");
    // Decompress stays disabled until a source image has been chosen.
    QVERIFY(!decompress->isEnabled());
    scripted.file_answers = {plain_uif_};
    // SpeedButton1 opens the file chooser, which receives plain_uif_ from file_answers.
    control<QToolButton>(form, "SpeedButton1")->click();
    // The proposed output keeps the directory and base name and switches to ".iso": disc.uif
    // becomes disc.iso.
    QCOMPARE(control<QComboBox>(form, "DstFileEdit")->currentText(), dir_.filePath("disc.iso"));
    QVERIFY(decompress->isEnabled());

    std::vector<std::string> captions;
    // Called for each progress update the window displays; the captions are kept in the order
    // shown.
    form.after_progress_shown = [&captions](const ProgressDisplay& d) { captions.push_back(d.caption); };
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    QTemporaryDir out;
    start_run(form, plain_uif_, out.filePath("restored.bin"));
    // Two minutes allows for decompressing the 6 MiB image.
    QVERIFY(ended.wait(120000));
    QVERIFY(scripted.messages.empty());
    QCOMPARE(form.windowTitle(), QString("Decompressing UIF image ... "));
    // The typed restored.bin was written as restored.iso, and no other file is left in the
    // directory.
    QCOMPARE(names_in(out.path()), QStringList{"restored.iso"});
    QCOMPARE(read_bytes(out.filePath("restored.iso")), source_bytes_);
    // Both phases were shown, verification first.
    QVERIFY(!captions.empty());
    // Only the first 21 characters, "Verifying UIF image .", are compared, because the rest of the
    // caption carries the changing percentage.
    QCOMPARE(QString::fromStdString(captions.front()).left(21), QString("Verifying UIF image ."));
    // The last caption must be the copy phase at 100%, which proves verification ran before
    // copying.
    QCOMPARE(QString::fromStdString(captions.back()), QString("Decompress UIF image ... (100%)"));
    // The progress gauge is hidden again once the run has ended.
    QVERIFY(control<QProgressBar>(form, "CompressGauge")->isHidden());
  }

  // Each row runs protected_image once, with its own queue of prompt answers.
  void protected_image_data() {
    QTest::addColumn<QStringList>("passwords");  // typed at each prompt; "" cancels
    QTest::addColumn<bool>("restored");
    QTest::newRow("right password") << QStringList{"opensesame"} << true;
    QTest::newRow("prompt cancelled") << QStringList{""} << false;
    // The row expects exactly three prompts, so the window must give up after the third wrong
    // answer without showing a fourth.
    QTest::newRow("three wrong passwords") << QStringList{"a", "b", "c"} << false;
  }

  void protected_image() {
    QFETCH(QStringList, passwords);
    QFETCH(bool, restored);
    ScriptedPrompts scripted;
    // One queued answer per prompt the row expects to see.
    for (const QString& p : passwords) scripted.form_answers.push_back(type_password(p));
    TZellISODecompressForm form;
    form.show();
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    QTemporaryDir out;
    // The output is given with no extension and is expected back as locked.iso.
    start_run(form, protected_uif_, out.filePath("locked"));
    QVERIFY(ended.wait(120000));
    // The number of prompts shown must equal the number of answers queued. In the cancel row this
    // means a cancelled prompt ends the asking at once.
    QCOMPARE(scripted.forms.size(), size_t(passwords.size()));
    if (restored) {
      QVERIFY(scripted.messages.empty());
      QCOMPARE(read_bytes(out.filePath("locked.iso")), source_bytes_);
    } else {
      QCOMPARE(scripted.messages.size(), size_t{1});
      QCOMPARE(scripted.messages[0].caption, QString("ERROR"));
      QCOMPARE(scripted.messages[0].text, kOpenError);
      // A failed or cancelled open leaves no file, partial or complete, in the output directory.
      QCOMPARE(names_in(out.path()), QStringList{});
    }
  }

  // Cancel while verifying: no message and no file.
  void cancel_during_verification() {
    ScriptedPrompts scripted;
    TZellISODecompressForm form;
    form.show();
    // The worker is held at the first progress display in the verifying phase at 10% or more, so
    // the cancel always lands mid-verification.
    RunPause<ProgressDisplay> pause([](const ProgressDisplay& d) { return in_phase(d, "Verifying", 10); });
    form.after_progress_shown = pause.hook();
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    QTemporaryDir out;
    start_run(form, plain_uif_, out.filePath("disc.iso"));
    QVERIFY(pause.wait_held());
    QVERIFY(form.windowTitle().startsWith("Verifying UIF image ... ("));
    // Close acts as cancel during a run. The button is disabled at once, so a second click cannot
    // arrive while the worker is still held.
    control<QPushButton>(form, "CloseBitBtn")->click();
    QVERIFY(!control<QPushButton>(form, "CloseBitBtn")->isEnabled());
    // Only after release can the worker continue and notice the cancel.
    pause.release();
    QVERIFY(ended.wait(60000));
    QVERIFY(scripted.messages.empty());
    // The title returns to its idle text after a cancelled run.
    QCOMPARE(form.windowTitle(), QString("Decompressing UIF image ... "));
    QCOMPARE(names_in(out.path()), QStringList{});
  }

  // Cancel while copying: the output written so far goes, an existing file
  // of that name stays as it was.
  void cancel_while_copying_keeps_the_old_file() {
    ScriptedPrompts scripted;
    // Yes is queued for the overwrite question that the existing disc.iso triggers.
    scripted.message_answers = {MessageAnswer::yes};
    TZellISODecompressForm form;
    form.show();
    // This time the hold is in the copying phase at 30% or more, after part of the output has been
    // written.
    RunPause<ProgressDisplay> pause([](const ProgressDisplay& d) { return in_phase(d, "Decompress UIF", 30); });
    form.after_progress_shown = pause.hook();
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    QTemporaryDir out;
    QVERIFY(write_bytes(out.filePath("disc.iso"), "old contents"));
    start_run(form, plain_uif_, out.filePath("disc.iso"));
    QVERIFY(pause.wait_held());
    control<QPushButton>(form, "CloseBitBtn")->click();
    pause.release();
    QVERIFY(ended.wait(60000));
    QCOMPARE(scripted.messages.size(), size_t{1});  // the overwrite question only
    // Even with overwrite confirmed, a cancelled copy restores nothing new: the old contents
    // survive, and no second file remains beside them.
    QCOMPARE(read_bytes(out.filePath("disc.iso")), QByteArray("old contents"));
    QCOMPARE(names_in(out.path()), QStringList{"disc.iso"});
  }

  void refused_overwrite_writes_nothing() {
    ScriptedPrompts scripted;
    scripted.message_answers = {MessageAnswer::no};
    TZellISODecompressForm form;
    form.show();
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    QTemporaryDir out;
    QVERIFY(write_bytes(out.filePath("disc.iso"), "old contents"));
    // "disc" gains ".iso" before the existence check, so the question is about disc.iso.
    start_run(form, plain_uif_, out.filePath("disc"));
    QVERIFY(ended.wait(120000));
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.messages[0].caption, QString("Query"));
    QCOMPARE(scripted.messages[0].text,
             "'" + out.filePath("disc.iso") + "'\n\nThe file already exists, Do you want to overwrite it?\n");
    // Answering No leaves the existing file untouched and starts no copy.
    QCOMPARE(read_bytes(out.filePath("disc.iso")), QByteArray("old contents"));
    QCOMPARE(names_in(out.path()), QStringList{"disc.iso"});
  }

  void closing_mid_run_cancels_and_waits() {
    ScriptedPrompts scripted;
    TZellISODecompressForm form;
    form.show();
    RunPause<ProgressDisplay> pause([](const ProgressDisplay& d) { return in_phase(d, "Decompress UIF", 30); });
    form.after_progress_shown = pause.hook();
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    QTemporaryDir out;
    start_run(form, plain_uif_, out.filePath("disc.iso"));
    QVERIFY(pause.wait_held());
    // The release is queued rather than called directly, so it fires only while close() is waiting
    // for the run. close() must process events for this to happen, and the checks that follow need
    // the run to have ended before close() returns.
    QTimer::singleShot(0, &form, [&pause] { pause.release(); });
    form.close();
    QVERIFY(!form.running());
    // runEnded has fired exactly once by the time close() returns.
    QCOMPARE(ended.count(), 1);
    QVERIFY(scripted.messages.empty());
    QCOMPARE(names_in(out.path()), QStringList{});
  }

  // A CUE/BIN disc through both windows: the compress window embeds its
  // track table, and the decompress window writes NAME.cue naming NAME.bin
  // and a BIN equal to the original.
  void a_cue_image_round_trips_through_both_windows() {
    ScriptedPrompts scripted;
    QTemporaryDir disc;
    // 400 sectors, enough to exercise the track table while keeping the round trip short.
    constexpr int kSectors = 400;
    // 400 × 2048 = 819,200 bytes of user data.
    const QByteArray user = sample_bytes(kSectors * 2048, 31);
    // 400 × 2352 = 940,800 bytes of raw sectors.
    QByteArray bin(kSectors * 2352, '\0');
    for (int lba = 0; lba < kSectors; ++lba) {
      // Each sector is encoded at its own LBA from its 2048-byte slice. For LBA 3, the raw sector
      // starts at byte 7,056 and its user data at byte 6,144.
      corv::cdsector::encode_mode1(reinterpret_cast<uint8_t*>(bin.data()) + lba * 2352, lba,
                                   reinterpret_cast<const uint8_t*>(user.constData()) + lba * 2048);
    }
    QVERIFY(write_bytes(disc.filePath("game.bin"), bin));
    // A single MODE1/2352 data track that starts at the beginning of the BIN.
    QVERIFY(write_bytes(disc.filePath("game.cue"),
                        "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"));
    QTemporaryDir out;
    {
      // The compress window lives in its own scope, so it is destroyed before the decompress
      // window opens.
      TZellISOCompressForm compress;
      compress.show();
      QSignalSpy ended(&compress, &TZellISOCompressForm::runEnded);
      // The fields are set directly, bypassing the browse dialogs, so no file answers are needed.
      compress.findChild<QLineEdit*>("SrcFileEdit")->setText(disc.filePath("game.cue"));
      compress.findChild<QComboBox*>("DstFileEdit")->setEditText(out.filePath("game.uif"));
      compress.findChild<QPushButton*>("CompressBitBtn")->click();
      QVERIFY(ended.wait(120000));
      QCOMPARE(compress.windowTitle(), QString("Compressing image ...(Success) "));
    }
    TZellISODecompressForm form;
    form.show();
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    // The typed copy.iso is not what appears: an image carrying a track table comes back as
    // copy.bin plus copy.cue.
    start_run(form, out.filePath("game.uif"), out.filePath("copy.iso"));
    QVERIFY(ended.wait(120000));
    QVERIFY(scripted.messages.empty());
    // There is no copy.iso, only the BIN and CUE pair next to the UIF it came from.
    QCOMPARE(names_in(out.path()), (QStringList{"copy.bin", "copy.cue", "game.uif"}));
    QVERIFY(read_bytes(out.filePath("copy.bin")) == bin);
    // The cue sheet names the new BIN, not the original game.bin.
    QVERIFY(read_bytes(out.filePath("copy.cue")).contains("FILE \"copy.bin\" BINARY"));
  }

  void not_a_uif_image() {
    ScriptedPrompts scripted;
    TZellISODecompressForm form;
    form.show();
    QSignalSpy ended(&form, &TZellISODecompressForm::runEnded);
    QTemporaryDir out;
    // The plain 6 MiB source, which is not a UIF image, is offered as the input.
    start_run(form, dir_.filePath("disc.iso"), out.filePath("x.iso"));
    QVERIFY(ended.wait(60000));
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.messages[0].caption, QString("ERROR"));
    // The expected text must match the window's wording exactly.
    QCOMPARE(scripted.messages[0].text, QString("The source file is not invalidate UIF image!"));
    QCOMPARE(names_in(out.path()), QStringList{});
  }
};

QTEST_MAIN(DecompressFormTest)
#include "forms_decompress.moc"
