// corvadel_screenshots OUTPUT_DIR [SCENE...]: renders the named scenes (all
// of them when none is named) into OUTPUT_DIR/<scene>.png with
// QWidget::grab(), below a title bar with the window's caption. Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen);
// scripts/screenshots.sh does.
//
// A scene is one row of kScenes: a name and a function that builds the
// widget in the state to show (and may leave something to undo once the
// picture is taken).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include <QLabel>
#include <QMenu>

#include "tray/app/flows/drive_letter_dialog.h"
#include "tray/ui/dialogs/cdl_form.h"
#include "tray/ui/forms/compress/compress_form.h"
#include "tray/ui/tray/tray_menu.h"

namespace {

struct Scene {
  std::unique_ptr<QWidget> widget;   // what is grabbed
  std::function<void()> after_grab;  // undoes what the scene holds (may be empty)
};

struct SceneRow {
  const char* name;
  std::function<Scene()> build;
};

// Serves events until `done` holds or 60 s passed.
bool serve_until(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The compress window in the middle of a real run: a 16 MiB source is being
// compressed and the run is held at its first display of 40 % or more until
// the picture is taken; then it is cancelled (which leaves no output).
Scene compress_mid_run() {
  auto folder = std::make_shared<QTemporaryDir>();
  if (!folder->isValid() || !QDir(folder->path()).mkdir("Discs")) return {};
  const QString source = folder->filePath("Discs/Holiday 2026.iso");
  {
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly)) return {};
    std::mt19937 random(2026);
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < 16; ++i) {
      // Half random, half zeros: compressible like a real disc.
      for (int j = 0; j < block.size() / 2; ++j) block[j] = char(random() & 0xff);
      file.write(block);
    }
  }
  auto form = std::make_unique<corv::ui::TZellISOCompressForm>();
  auto reached = std::make_shared<QSemaphore>();
  auto resume = std::make_shared<QSemaphore>();
  auto held = std::make_shared<bool>(false);
  form->after_progress_shown = [reached, resume, held](const corv::app::ProgressDisplay& display) {
    if (*held || display.percent < 40) return;
    *held = true;
    reached->release();
    resume->acquire();
  };
  form->findChild<QLineEdit*>("SrcFileEdit")->setText(source);
  form->findChild<QComboBox*>("DstFileEdit")->setEditText(folder->filePath("Discs/Holiday 2026.uif"));
  form->show();
  form->findChild<QPushButton*>("CompressBitBtn")->click();
  if (!serve_until([&] { return reached->tryAcquire(); })) std::fprintf(stderr, "the run did not reach 40 %%\n");
  corv::ui::TZellISOCompressForm* raw = form.get();
  return {std::move(form), [raw, resume, folder] {
            raw->findChild<QPushButton*>("CloseBitBtn")->click();  // cancel
            resume->release();
            serve_until([raw] { return !raw->running(); });
          }};
}

// The offscreen platform draws no window frame: the picture gets a plain
// title bar with the window's caption, so that the caption shows too.
QPixmap with_title_bar(QWidget& widget) {
  const QPixmap client = widget.grab();
  constexpr int kTitleHeight = 28;  // [pixels]
  QPixmap framed(client.width(), client.height() + kTitleHeight);
  framed.fill(widget.palette().color(QPalette::Dark));
  QPainter painter(&framed);
  painter.setPen(widget.palette().color(QPalette::BrightText));
  QFont font = widget.font();
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(10, 0, client.width() - 20, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   widget.windowTitle());
  painter.drawPixmap(0, kTitleHeight, client);
  return framed;
}

// The tray icon's menu with six drives, one holding an image, and the
// "Virtual CD/DVD-ROM" submenu opened beside it, as a right click shows them
// (drawn from a drive list, without a daemon).
Scene tray_menu() {
  corv::ui::TrayMenuModel model;
  const char letters[] = "EFGHIJ";
  for (uint32_t slot = 0; slot < 6; ++slot) {
    corv::app::DriveSummary drive;
    drive.drive_id = slot + 1;
    drive.letter = letters[slot];
    if (slot == 0) drive.image = "/home/ada/Discs/Holiday 2026.uif";
    model.drives.push_back(drive);
  }
  model.listed_count = 6;
  auto menu = std::make_shared<QMenu>();
  corv::ui::build_tray_menu(*menu, model, nullptr);
  QMenu* drives = menu->findChild<QMenu*>("VirtualDVDROMItem");
  if (drives == nullptr) return {};
  const QPixmap top = menu->grab();
  const QPixmap side = drives->grab();
  QPixmap both(top.width() + side.width(), std::max(top.height(), side.height()));
  both.fill(menu->palette().color(QPalette::Window));
  {
    QPainter painter(&both);
    painter.drawPixmap(0, 0, top);
    painter.drawPixmap(top.width(), 0, side);
  }
  auto label = std::make_unique<QLabel>();
  label->setWindowTitle("Quorvane Virtual CD/DVD Manager");
  label->setPixmap(both);
  label->resize(both.size());
  return {std::move(label), [menu] {}};
}

// The drive letter dialog of drive F: with E: and G: held by other drives.
Scene drive_letter_dialog() {
  auto model = corv::app::DriveLetterDialog::for_letter(2, 'F', corv::app::drive_at_letter_from({'E', 'G'}));
  return {std::make_unique<corv::ui::TZellCDLForm>(std::move(model), nullptr), {}};
}

const SceneRow kScenes[] = {
    {"compress-dialog-mid-run", compress_mid_run},
    {"tray-menu", tray_menu},
    {"drive-letter-dialog", drive_letter_dialog},
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvadel_screenshots OUTPUT_DIR [SCENE...]\nscenes:");
    for (const SceneRow& row : kScenes) std::fprintf(stderr, " %s", row.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const QDir output(QString::fromLocal8Bit(argv[1]));
  QStringList wanted;
  for (int i = 2; i < argc; ++i) wanted << QString::fromLocal8Bit(argv[i]);
  int failures = 0;
  for (const SceneRow& row : kScenes) {
    if (!wanted.isEmpty() && !wanted.contains(row.name)) continue;
    Scene scene = row.build();
    if (!scene.widget) {
      std::fprintf(stderr, "%s: the scene could not be built\n", row.name);
      ++failures;
      continue;
    }
    scene.widget->show();
    QCoreApplication::processEvents();
    const QString path = output.filePath(QString(row.name) + ".png");
    if (!with_title_bar(*scene.widget).save(path, "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", row.name, qPrintable(path));
      ++failures;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
    if (scene.after_grab) scene.after_grab();
  }
  return failures == 0 ? 0 : 1;
}
