// The make-image windows against a private ondrel: fixtures mounted into its
// virtual drives are imaged back through the options, progress and track
// selection windows, and the outputs compared with what was mounted.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "shared/cdsector/raw_sector.h"
#include "tests/ui/support/forms_fixtures.h"
#include "tests/ui/support/scripted_prompts.h"
#include "tray/app/device/device_layer.h"
#include "tray/ui/forms/make_image/make_from_cdrom_form.h"
#include "tray/ui/forms/make_image/make_image_flow.h"

using namespace corv::ui;
using namespace corv::ui::testing;

namespace {

// Fills the options window: the drive whose name ends in "(drive N)", the
// output, and the format (-1: export the boot image).
std::function<int(QDialog&)> choose(int drive, const QString& output, int format) {
  // Everything is captured by value because the lambda runs after choose has returned, when the
  // options window is shown.
  return [=](QDialog& form) {
    if (form.objectName() != "TISOMakeFromCDRomForm") return int(QDialog::Rejected);
    auto* drives = control<QComboBox>(form, "DriverComboBox");
    // Drive entries end in "(drive N)", so matching on the ending picks the drive by number
    // whatever its letter.
    const int index = drives->findText(QString("(drive %1)").arg(drive), Qt::MatchEndsWith);
    // An unknown drive number rejects the window, which ends the flow before any progress window
    // appears.
    if (index < 0) return int(QDialog::Rejected);
    drives->setCurrentIndex(index);
    if (format < 0) {
      // RadioButton2 selects boot-image export, which also disables the format list.
      control<QRadioButton>(form, "RadioButton2")->click();
    } else {
      control<QComboBox>(form, "FormatComboBox")->setCurrentIndex(format);
    }
    // The output is set after the format because changing the format rewrites the extension; for
    // example, .uif becomes .bin for index 1.
    control<QLineEdit>(form, "ISONameEdit")->setText(output);
    auto* ok = control<QPushButton>(form, "OKBitBtn");
    // OK stays disabled without an output name; rejecting here keeps the flow from hanging on an
    // unaccepted window.
    if (!ok->isEnabled()) return int(QDialog::Rejected);
    ok->click();
    // The window's own result is returned, so a click that the window refuses, such as mismatched
    // passwords, still comes back Rejected.
    return form.result();
  };
}

// Shows the progress window as the program does: it closes itself when
// the run has ended.
int run_progress(QDialog& form) {
  if (form.objectName() != "TISOCDRomProgressForm") return int(QDialog::Rejected);
  // exec runs the progress window modally until it closes itself at the end of the run.
  return form.exec();
}

// Answers the track selection: a row, "Exports entire CD" (-1), or Cancel (-2).
std::function<int(QDialog&)> select_track(int row) {
  return [row](QDialog& form) {
    if (form.objectName() != "TISOSelSessionForm") return int(QDialog::Rejected);
    if (row == -2) return int(QDialog::Rejected);
    auto* tracks = control<QTreeWidget>(form, "TrkListView");
    // Returns -1, which is neither Accepted nor Rejected, unless the list holds exactly two tracks
    // with row 1 marked "Audio Mode" in column 3. This lets the test detect an unexpected track
    // table.
    if (tracks->topLevelItemCount() != 2 || tracks->topLevelItem(1)->text(3) != "Audio Mode") return -1;
    if (row == -1) {
      // The whole disc is chosen through the checkbox rather than by selecting a row.
      control<QCheckBox>(form, "ExportAllCheckBox")->setChecked(true);
    } else {
      tracks->topLevelItem(row)->setSelected(true);
    }
    auto* ok = control<QPushButton>(form, "OkBtn");
    // -1 again if the selection left OK disabled.
    if (!ok->isEnabled()) return -1;
    ok->click();
    return form.result();
  };
}

}  // namespace

class MakeImageFormsTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir dir_;
  // The private daemon runs from dir_; layer_ reads its drives through the daemon's runtime
  // directory.
  std::unique_ptr<CtlDaemon> daemon_;
  std::unique_ptr<corv::app::DeviceLayer> layer_;
  QString iso_, cue_;

  // Mounts through the daemon's command line. On failure the tool's error text is logged before
  // false is returned.
  bool mount(int drive, const QString& image) {
    const ProcessResult result = daemon_->ctl({"mount", QString::number(drive), image});
    if (result.exit_code != 0) qWarning("%s", qPrintable(result.err));
    return result.exit_code == 0;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // A data disc made by xorriso.
    QVERIFY(QDir(dir_.path()).mkdir("files"));
    // 700,000 bytes of sample data become the single file on the data disc.
    QVERIFY(write_bytes(dir_.filePath("files/data.bin"), sample_bytes(700000, 5)));
    iso_ = dir_.filePath("data.iso");
    // xorriso in mkisofs mode builds a plain ISO with volume label "FORMS".
    const ProcessResult made =
        run_process("xorriso", {"-as", "mkisofs", "-quiet", "-V", "FORMS", "-o", iso_, dir_.filePath("files")});
    QVERIFY2(made.exit_code == 0, qPrintable(made.err));
    // A mixed-mode disc: that data track as raw Mode 1 sectors, then an
    // audio track of 300 sectors, in one BIN file.
    const QByteArray data = read_bytes(iso_);
    // An ISO image is a whole number of 2048-byte sectors, so this gives its exact sector count.
    const int data_sectors = int(data.size() / 2048);
    // The buffer size is computed in qsizetype, not int. It holds the data sectors followed by 300
    // audio sectors, at 2352 bytes each.
    QByteArray bin(qsizetype(data_sectors + 300) * 2352, '\0');
    for (int lba = 0; lba < data_sectors; ++lba) {
      corv::cdsector::encode_mode1(reinterpret_cast<uint8_t*>(bin.data()) + qsizetype(lba) * 2352, lba,
                                   reinterpret_cast<const uint8_t*>(data.constData()) + qsizetype(lba) * 2048);
    }
    const QByteArray audio = sample_bytes(300 * 2352, 6);
    // The audio sectors start immediately after the last data sector.
    std::copy(audio.begin(), audio.end(), bin.begin() + qsizetype(data_sectors) * 2352);
    QVERIFY(write_bytes(dir_.filePath("mixed.bin"), bin));
    cue_ = dir_.filePath("mixed.cue");
    // The audio start is written as MM:SS:FF, with 75 frames per second and 4,500 per minute. For
    // example, 350 data sectors give 00:04:50.
    const QString audio_start = QString::asprintf("%02d:%02d:%02d", data_sectors / 4500, (data_sectors / 75) % 60,
                                                  data_sectors % 75);
    QVERIFY(write_bytes(cue_, ("FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    INDEX 01 " + audio_start + "\n").toUtf8()));

    daemon_ = std::make_unique<CtlDaemon>(dir_.path());
    QVERIFY(daemon_->start());
    // Three drives are created; mounts go into drives 1 and 3, leaving drive 2 empty.
    QCOMPARE(daemon_->ctl({"count", "3"}).exit_code, 0);
    QVERIFY(mount(1, iso_));
    QVERIFY(mount(3, cue_));
    // Waits until the daemon lists D: with the ISO, E: empty and F: with the cue sheet.
    QVERIFY(daemon_->list_becomes("1\tD:\t" + iso_ + "\n2\tE:\tNo Media\n3\tF:\t" + cue_ + "\n"));
    layer_ = std::make_unique<corv::app::DeviceLayer>();
    // The other two discovery paths point at names never created in dir_, and options_window_rules
    // expects exactly the daemon's three drives.
    layer_->initialise(
        corv::app::DeviceDiscovery{dir_.filePath("no-dev").toStdString(), dir_.filePath("no-sys").toStdString(),
                                   daemon_->runtime_directory().toStdString()});
  }

  void cleanupTestCase() {
    // The layer is released before the daemon it reads from.
    layer_.reset();
    daemon_.reset();
  }

  void options_window_rules() {
    ScriptedPrompts scripted;
    TISOMakeFromCDRomForm form(*layer_);
    form.show();
    QCOMPARE(form.windowTitle(), QString("Make ISO From CDRom"));
    auto* drives = control<QComboBox>(form, "DriverComboBox");
    QCOMPARE(drives->count(), 3);
    // The first drive is preselected.
    QCOMPARE(drives->currentIndex(), 0);
    auto* format = control<QComboBox>(form, "FormatComboBox");
    // UIF is the default format, which is why both password controls start enabled.
    QCOMPARE(format->currentIndex(), 3);  // UIF
    QVERIFY(control<QCheckBox>(form, "PwdCheckBox")->isEnabled());
    QVERIFY(control<QLineEdit>(form, "PwdEdit")->isEnabled());
    auto* ok = control<QPushButton>(form, "OKBitBtn");
    auto* output = control<QLineEdit>(form, "ISONameEdit");
    // OK stays disabled while the output name is empty.
    QVERIFY(!ok->isEnabled());
    output->setText("/out/disc.uif");
    QVERIFY(ok->isEnabled());
    // Format index 1 swaps the extension to .bin and disables the password, which only applies to
    // UIF.
    format->setCurrentIndex(1);
    QCOMPARE(output->text(), QString("/out/disc.bin"));
    QVERIFY(!control<QLineEdit>(form, "PwdEdit")->isEnabled());
    // Boot-image export disables the format and uses .bif; switching back to CD image restores the
    // format's .bin.
    control<QRadioButton>(form, "RadioButton2")->click();
    QVERIFY(!format->isEnabled());
    QCOMPARE(output->text(), QString("/out/disc.bif"));
    control<QRadioButton>(form, "CDImageRadioButton")->click();
    QVERIFY(format->isEnabled());
    QCOMPARE(output->text(), QString("/out/disc.bin"));

    // SpeedButton2 shows the UIF explanation as a "Tips" box.
    control<QToolButton>(form, "SpeedButton2")->click();
    QCOMPARE(scripted.messages.back().caption, QString("Tips"));
    QVERIFY(scripted.messages.back().text.startsWith("What is Universal Image File(UIF): \n"));

    // A protected UIF needs both password fields filled; with passwords that
    // differ the window stays open.
    format->setCurrentIndex(3);
    // The password checkbox disables OK until both fields are filled.
    control<QCheckBox>(form, "PwdCheckBox")->setChecked(true);
    QVERIFY(!ok->isEnabled());
    control<QLineEdit>(form, "PwdEdit")->setText("one");
    QVERIFY(!ok->isEnabled());
    // OK enables once both fields are non-empty, even when they differ; the match is checked only
    // on the click.
    control<QLineEdit>(form, "CPwdEdit")->setText("two");
    QVERIFY(ok->isEnabled());
    ok->click();
    QCOMPARE(scripted.messages.back().caption, QString("Error"));
    QCOMPARE(scripted.messages.back().text, QString("Can not match \"Password\" and \"Confirm Password\""));
    QVERIFY(form.isVisible());
    // The mismatch box leaves the window open, with the result still Rejected.
    QCOMPARE(form.result(), int(QDialog::Rejected));
  }

  void images_of_a_virtual_drive_data() {
    QTest::addColumn<int>("drive");
    QTest::addColumn<int>("format");  // -1: the boot image
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("ISO") << 1 << 0 << "Success" << "Successfully made CD/DVD iamge.";
    QTest::newRow("UIF") << 1 << 3 << "Success" << "Successfully made CD/DVD iamge.";
    // Drive 2 has no media, so the run ends with an error and no image.
    QTest::newRow("empty drive") << 2 << 0 << "ERROR" << "No CD in CD-ROM";
    // The data disc has no boot volume, so boot-image export fails.
    QTest::newRow("boot image of a disc without one")
        << 1 << -1 << "ERROR" << "Can't found boot volume,this is nonbootable CD!";
  }

  void images_of_a_virtual_drive() {
    QFETCH(int, drive);
    QFETCH(int, format);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    ScriptedPrompts scripted;
    QTemporaryDir out;
    // The extension matches the format: .uif for index 3, .bif for boot export, otherwise .iso.
    const QString extension = format == 3 ? ".uif" : format < 0 ? ".bif" : ".iso";
    const QString output = out.filePath("made" + extension);
    // Answers come in order: first the options window, then the progress window.
    scripted.form_answers = {choose(drive, output, format), run_progress};
    run_make_image_flow(nullptr, *layer_);
    QCOMPARE(scripted.forms, (std::vector<QString>{"TISOMakeFromCDRomForm", "TISOCDRomProgressForm"}));
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.messages[0].caption, caption);
    QCOMPARE(scripted.messages[0].text, text);
    // Failed rows stop here, since they have no image to compare.
    if (caption != "Success") return;
    QByteArray image = read_bytes(output);
    if (format == 3) {
      // A UIF output is decompressed by the command-line tool to back.iso before comparing.
      const ProcessResult back = run_process(kCtlPath, {"decompress", "--quiet", output, out.filePath("back")});
      QVERIFY2(back.exit_code == 0, qPrintable(back.err));
      image = read_bytes(out.filePath("back.iso"));
    }
    // Comparing sizes first reports a length mismatch as two numbers, instead of an unreadable
    // byte dump.
    QCOMPARE(image.size(), read_bytes(iso_).size());
    QVERIFY(image == read_bytes(iso_));
  }

  // A disc with a data and an audio track asks which track to export:
  // the data track gives the data disc back; the whole disc ends on the
  // audio track; declining ends the run with no message and no file.
  void track_selection_data() {
    // -1 checks "Exports entire CD"; -2 cancels the selection window.
    QTest::addColumn<int>("answer");  // row, -1 whole disc, -2 Cancel
    QTest::addColumn<QString>("message");  // after the selection; "" none
    QTest::newRow("data track") << 0 << "Successfully made CD/DVD iamge.";
    QTest::newRow("whole disc") << -1 << "It's Audio CD";
    QTest::newRow("declined") << -2 << "";
  }

  void track_selection() {
    QFETCH(int, answer);
    QFETCH(QString, message);
    ScriptedPrompts scripted;
    // OK answers the multi-session information box that precedes the track selection.
    scripted.message_answers = {MessageAnswer::ok};
    QTemporaryDir out;
    const QString output = out.filePath("made.iso");
    // Drive 3 holds the mixed disc; format 0 requests an ISO.
    scripted.form_answers = {choose(3, output, 0), run_progress, select_track(answer)};
    run_make_image_flow(nullptr, *layer_);
    QCOMPARE(scripted.forms,
             (std::vector<QString>{"TISOMakeFromCDRomForm", "TISOCDRomProgressForm", "TISOSelSessionForm"}));
    // Every row starts with the multi-session information box, shown before the selection window.
    QVERIFY(scripted.messages.size() >= 1);
    QCOMPARE(scripted.messages[0].caption, QString("Information"));
    QCOMPARE(scripted.messages[0].text, QString("This is a multi-session disc, please select tract you want to export!"));
    if (message.isEmpty()) {
      // Declining produces nothing beyond that first box, and writes no file.
      QCOMPARE(scripted.messages.size(), size_t{1});
      QCOMPARE(names_in(out.path()), QStringList{});
      return;
    }
    QCOMPARE(scripted.messages.size(), size_t{2});
    QCOMPARE(scripted.messages[1].text, message);
    // Only the data-track export writes a file, and it must equal the original ISO.
    if (message.startsWith("Successfully")) QVERIFY(read_bytes(output) == read_bytes(iso_));
  }
};

QTEST_MAIN(MakeImageFormsTest)
#include "forms_make_image.moc"
