// The compress window over the real compress worker: its controls and
// enable rules, runs to completion, cancel, a refused overwrite, closing
// mid-run, and the "Advanced" group's choices in the file written.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "tests/ui/support/forms_fixtures.h"
#include "tests/ui/support/scripted_prompts.h"
#include "tray/app/workers/progress_display.h"
#include "tray/imagelib/uif/uif_codec_facts.h"
#include "tray/ui/forms/compress/compress_form.h"

using namespace corv::ui;
using namespace corv::ui::testing;
using corv::app::ProgressDisplay;

namespace {

bool compressing_past(const ProgressDisplay& display, int percent) {
  return display.caption.rfind("Compressing image ...", 0) == 0 && display.percent >= percent;
}

}  // namespace

class CompressFormTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir dir_;
  QString source_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    source_ = dir_.filePath("disc.iso");
    QVERIFY(write_bytes(source_, sample_bytes(6 << 20, 11)));
  }

  void controls_and_enable_rules() {
    ScriptedPrompts scripted;
    TZellISOCompressForm form;
    form.show();
    QCOMPARE(form.windowTitle(), QString("Compress CD/DVD image ..."));
    auto* compress = control<QPushButton>(form, "CompressBitBtn");
    auto* box = control<QCheckBox>(form, "PwdCheckBox");
    auto* password = control<QLineEdit>(form, "PwdEdit");
    auto* confirm = control<QLineEdit>(form, "CPwdEdit");
    auto* target = control<QComboBox>(form, "DstFileEdit");
    auto* advanced = control<QGroupBox>(form, "AdvancedGroupBox");
    QVERIFY(!compress->isEnabled());
    QVERIFY(!password->isEnabled() && !confirm->isEnabled());
    QVERIFY(!control<QWidget>(form, "Label1")->isEnabled());
    QVERIFY(control<QProgressBar>(form, "CompressGauge")->isHidden());
    QCOMPARE(control<QPushButton>(form, "CloseBitBtn")->text(), QString("&Close"));
    // The Advanced group is closed: the window is as it always was.
    QVERIFY(!advanced->isChecked());
    QVERIFY(!control<QComboBox>(form, "BlockSizeComboBox")->isVisible());

    // Choosing a source proposes the target with ".uif" for the extension,
    // or appended when there is none.
    scripted.file_answers = {"/img/disc.iso", "/img/disc"};
    control<QToolButton>(form, "SpeedButton1")->click();
    QCOMPARE(control<QLineEdit>(form, "SrcFileEdit")->text(), QString("/img/disc.iso"));
    QCOMPARE(target->currentText(), QString("/img/disc.uif"));
    QVERIFY(compress->isEnabled());
    control<QToolButton>(form, "SpeedButton1")->click();
    QCOMPARE(target->currentText(), QString("/img/disc.uif"));
    QCOMPARE(scripted.file_titles.front(), QString("Choose ISO image file to compress"));

    // A target typed without an extension gets the save dialog's one.
    scripted.file_answers = {"/out/archive", "/out/archive.bin"};
    control<QToolButton>(form, "SpeedButton2")->click();
    QCOMPARE(target->currentText(), QString("/out/archive.UIF"));
    control<QToolButton>(form, "SpeedButton2")->click();
    QCOMPARE(target->currentText(), QString("/out/archive.bin"));

    // With protection on, both password boxes must be filled.
    box->click();
    QVERIFY(password->isEnabled() && confirm->isEnabled());
    QVERIFY(!compress->isEnabled());
    password->setText("secret");
    QVERIFY(!compress->isEnabled());
    confirm->setText("secret");
    QVERIFY(compress->isEnabled());
    box->click();
    QVERIFY(!password->isEnabled());
    confirm->clear();
    QVERIFY(compress->isEnabled());
    target->setEditText("");
    QVERIFY(!compress->isEnabled());

    // At most 31 characters fit a password box.
    password->setText(QString(40, 'p'));
    QCOMPARE(password->text().size(), 31);
  }

  void different_passwords_start_nothing() {
    ScriptedPrompts scripted;
    TZellISOCompressForm form;
    form.show();
    control<QCheckBox>(form, "PwdCheckBox")->click();
    control<QLineEdit>(form, "PwdEdit")->setText("one");
    control<QLineEdit>(form, "CPwdEdit")->setText("two");
    const QString target = dir_.filePath("mismatch.uif");
    start_run(form, source_, target);
    QVERIFY(!form.running());
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.messages[0].caption, QString("Error"));
    QCOMPARE(scripted.messages[0].text, QString("Can not match \"Password\" and \"Confirm Password\""));
    QVERIFY(!QFile::exists(target));
  }

  // A whole run: progress captions on the way, the success caption, a UIF
  // written under its name only, and the window idle again. With the
  // Advanced group closed the file is exactly what corvadelctl writes by
  // default.
  void compresses_as_the_terminal_does_by_default() {
    ScriptedPrompts scripted;
    TZellISOCompressForm form;
    form.show();
    std::vector<int> percents;
    form.after_progress_shown = [&percents](const ProgressDisplay& d) { percents.push_back(d.percent); };
    QSignalSpy ended(&form, &TZellISOCompressForm::runEnded);
    QTemporaryDir out;
    const QString target = out.filePath("disc.uif");
    start_run(form, source_, target);
    QVERIFY(form.running());
    QVERIFY(control<QProgressBar>(form, "CompressGauge")->isVisible());
    QVERIFY(!control<QLineEdit>(form, "SrcFileEdit")->isEnabled());
    QCOMPARE(control<QPushButton>(form, "CloseBitBtn")->text(), QString("Cancel"));
    QVERIFY(ended.wait(120000));
    QCOMPARE(form.windowTitle(), QString("Compressing image ...(Success) "));
    QVERIFY(scripted.messages.empty());
    QVERIFY(!percents.empty());
    QCOMPARE(percents.back(), 100);
    QVERIFY(control<QProgressBar>(form, "CompressGauge")->isHidden());
    QVERIFY(control<QPushButton>(form, "CompressBitBtn")->isEnabled());
    QVERIFY(!control<QLineEdit>(form, "PwdEdit")->isEnabled());  // box unchecked: still disabled
    QCOMPARE(names_in(out.path()), QStringList{"disc.uif"});

    const QString by_terminal = out.filePath("terminal.uif");
    const ProcessResult ctl = run_process(kCtlPath, {"compress", "--quiet", source_, by_terminal});
    QVERIFY2(ctl.exit_code == 0, qPrintable(ctl.err));
    QCOMPARE(read_bytes(target), read_bytes(by_terminal));
  }

  // Cancel while compressing: the cancelled caption, no message, and
  // neither the target nor a temporary file left.
  void cancel_mid_run_leaves_nothing() {
    ScriptedPrompts scripted;
    TZellISOCompressForm form;
    form.show();
    RunPause<ProgressDisplay> pause([](const ProgressDisplay& d) { return compressing_past(d, 30); });
    form.after_progress_shown = pause.hook();
    QSignalSpy ended(&form, &TZellISOCompressForm::runEnded);
    QTemporaryDir out;
    start_run(form, source_, out.filePath("disc.uif"));
    QVERIFY(pause.wait_held());
    QVERIFY(form.windowTitle().startsWith("Compressing image ... ("));
    QVERIFY(control<QProgressBar>(form, "CompressGauge")->value() > 0);
    auto* close = control<QPushButton>(form, "CloseBitBtn");
    close->click();
    QVERIFY(!close->isEnabled());
    QVERIFY(form.isVisible());  // Cancel stops the run, not the window
    pause.release();
    QVERIFY(ended.wait(60000));
    QCOMPARE(form.windowTitle(), QString("Compressing image ...(Cancelled by user) "));
    QVERIFY(scripted.messages.empty());
    QCOMPARE(names_in(out.path()), QStringList{});
    QVERIFY(close->isEnabled());
    QCOMPARE(close->text(), QString("&Close"));
  }

  // "No" to the overwrite question: the old file as it was, nothing else.
  void refused_overwrite_keeps_the_old_file() {
    ScriptedPrompts scripted;
    scripted.message_answers = {MessageAnswer::no};
    TZellISOCompressForm form;
    form.show();
    QSignalSpy ended(&form, &TZellISOCompressForm::runEnded);
    QTemporaryDir out;
    const QString target = out.filePath("old.uif");
    QVERIFY(write_bytes(target, "old contents"));
    start_run(form, source_, target);
    QVERIFY(ended.wait(60000));
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.messages[0].caption, QString("Query"));
    QCOMPARE(scripted.messages[0].text,
             "'" + target + "'\n\nThe file already exists, Do you want to overwrite it?\n");
    QCOMPARE(form.windowTitle(), QString("Compressing image ...(Cancelled by user) "));
    QCOMPARE(read_bytes(target), QByteArray("old contents"));
    QCOMPARE(names_in(out.path()), QStringList{"old.uif"});
  }

  // Closing the window while it compresses ends the run before close()
  // returns: nothing is left running and nothing half-written stays.
  void closing_mid_run_cancels_and_waits() {
    ScriptedPrompts scripted;
    QTemporaryDir out;
    const QString target = out.filePath("old.uif");
    QVERIFY(write_bytes(target, "old contents"));
    scripted.message_answers = {MessageAnswer::yes};
    TZellISOCompressForm form;
    form.show();
    RunPause<ProgressDisplay> pause([](const ProgressDisplay& d) { return compressing_past(d, 30); });
    form.after_progress_shown = pause.hook();
    QSignalSpy ended(&form, &TZellISOCompressForm::runEnded);
    start_run(form, source_, target);
    QVERIFY(pause.wait_held());
    // The run goes on only once the window has begun to close.
    QTimer::singleShot(0, &form, [&pause] { pause.release(); });
    form.close();
    QVERIFY(!form.running());
    QCOMPARE(ended.count(), 1);
    QVERIFY(!form.isVisible());
    QCOMPARE(scripted.messages.size(), size_t{1});  // the overwrite question only
    QCOMPARE(read_bytes(target), QByteArray("old contents"));
    QCOMPARE(names_in(out.path()), QStringList{"old.uif"});
  }

  // A source of less than one sector: 0 % on the way, no division by zero.
  void a_source_below_one_sector() {
    ScriptedPrompts scripted;
    TZellISOCompressForm form;
    form.show();
    QSignalSpy ended(&form, &TZellISOCompressForm::runEnded);
    QTemporaryDir out;
    QVERIFY(write_bytes(out.filePath("tiny.iso"), QByteArray(1000, 'x')));
    start_run(form, out.filePath("tiny.iso"), out.filePath("tiny.uif"));
    QVERIFY(ended.wait(60000));
    QCOMPARE(form.windowTitle(), QString("Compressing image ...(Success) "));
    QVERIFY(scripted.messages.empty());
    QCOMPARE(names_in(out.path()), (QStringList{"tiny.iso", "tiny.uif"}));
  }

  void advanced_choices_reach_the_file_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("level_index");
    QTest::addColumn<QString>("block_size");
    QTest::addColumn<int>("expected_method");
    QTest::addColumn<qulonglong>("expected_block");
    QTest::newRow("lzma 9 in 1M blocks") << "lzma" << 9 << "1M" << 1 << qulonglong(1 << 20);
    QTest::newRow("zlib 1 in 64K blocks") << "zlib" << 1 << "64K" << 0 << qulonglong(64 << 10);
    QTest::newRow("zlib default in 32768-byte blocks") << "zlib" << 0 << "32768" << 0 << qulonglong(32 << 10);
  }

  void advanced_choices_reach_the_file() {
    QFETCH(QString, method);
    QFETCH(int, level_index);
    QFETCH(QString, block_size);
    QFETCH(int, expected_method);
    QFETCH(qulonglong, expected_block);
    ScriptedPrompts scripted;
    TZellISOCompressForm form;
    form.show();
    control<QGroupBox>(form, "AdvancedGroupBox")->setChecked(true);
    QVERIFY(control<QComboBox>(form, "BlockSizeComboBox")->isVisible());
    control<QComboBox>(form, "MethodComboBox")->setCurrentText(method);
    control<QComboBox>(form, "LevelComboBox")->setCurrentIndex(level_index);
    control<QComboBox>(form, "BlockSizeComboBox")->setCurrentText(block_size);
    QSignalSpy ended(&form, &TZellISOCompressForm::runEnded);
    QTemporaryDir out;
    const QString target = out.filePath("disc.uif");
    start_run(form, source_, target);
    QVERIFY(ended.wait(180000));
    QCOMPARE(form.windowTitle(), QString("Compressing image ...(Success) "));
    corv::UifCodecFacts facts;
    QVERIFY(corv::ReadUifCodecFacts(target.toUtf8().constData(), &facts));
    QCOMPARE(int(facts.method), expected_method);
    // An upper bound of 0 bounds nothing.
    const bool below_most = facts.block_size_at_most == 0 || expected_block <= facts.block_size_at_most;
    QVERIFY2(facts.block_size_at_least <= expected_block && below_most,
             qPrintable(QString("block size between %1 and %2")
                            .arg(facts.block_size_at_least)
                            .arg(facts.block_size_at_most)));
    // The default block (256 KiB) is not what the file shows.
    QVERIFY((facts.block_size_at_most != 0 && facts.block_size_at_most < (256u << 10)) ||
            facts.block_size_at_least > (256u << 10));
    if (level_index == 1) QCOMPARE(QString::fromStdString(facts.level.value_or("none")), QString("1"));
  }

  void a_bad_block_size_is_refused() {
    ScriptedPrompts scripted;
    TZellISOCompressForm form;
    form.show();
    control<QGroupBox>(form, "AdvancedGroupBox")->setChecked(true);
    QTemporaryDir out;
    for (const char* bad : {"100K", "16K", "8M", "big"}) {
      control<QComboBox>(form, "BlockSizeComboBox")->setCurrentText(bad);
      start_run(form, source_, out.filePath("disc.uif"));
      QVERIFY2(!form.running(), bad);
    }
    QCOMPARE(scripted.messages.size(), size_t{4});
    QCOMPARE(scripted.messages[0].caption, QString("Error"));
    QVERIFY(scripted.messages[0].text.contains("power of two"));
    QCOMPARE(names_in(out.path()), QStringList{});
    // Closing the group again falls back to the defaults, whatever it holds.
    control<QGroupBox>(form, "AdvancedGroupBox")->setChecked(false);
    QSignalSpy ended(&form, &TZellISOCompressForm::runEnded);
    start_run(form, source_, out.filePath("disc.uif"));
    QVERIFY(ended.wait(120000));
    QCOMPARE(form.windowTitle(), QString("Compressing image ...(Success) "));
  }
};

QTEST_MAIN(CompressFormTest)
#include "forms_compress.moc"
