// The tray program's command line, run in this process against a real
// daemon (every row of its table), and the ways a running tray program is
// ended: a second start with "--quit", SIGTERM.
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include "tests/ui/support/private_daemon.h"
#include "tests/ui/support/scripted_prompts.h"
#include "tray/ui/start/start_up.h"

using namespace corv::ui;
using namespace corv::ui::testing;

namespace {

// The tray program's entry point runs inside this test process and uses the test's own application
// object.
int run(const QStringList& arguments) { return run_corvadel(*qApp, arguments); }

QStringList quit_sockets(const PrivateDaemon& daemon) {
  // QDir::System is needed because the quit endpoints are sockets, not regular files. The pattern
  // also matches sockets left by other processes.
  return QDir(QString::fromStdString(daemon.runtime_directory())).entryList({"corvadel.*"}, QDir::System);
}

// Starts corvadel as a process and waits until it listens for "--quit".
bool start_tray_process(QProcess& process, const PrivateDaemon& daemon) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(kCorvadelPath, {});
  if (!process.waitForStarted(10000)) return false;
  // The process's own socket name ends in its pid, so sockets from other instances do not count.
  const QString own = QString("corvadel.%1").arg(process.processId());
  // This polls every 50 ms for up to 600 turns, about 30 s. It gives up early if the process has
  // already ended.
  for (int i = 0; i < 600; ++i) {
    if (quit_sockets(daemon).contains(own)) return true;
    if (process.state() == QProcess::NotRunning) return false;
    QTest::qWait(50);
  }
  return false;
}

}  // namespace

class TrayCommandLineTest : public QObject {
  Q_OBJECT
 private slots:
  void shext_rows() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    QVERIFY(daemon.set_drives(2));
    const uint32_t second = daemon.drive_ids()[1];
    const std::string iso = daemon.iso_image("disc one.iso");
    // The id is written in lowercase hex, which toUpper turns into uppercase; the prefix is then
    // put back to "0x". For example, id 26 gives "1a", then "0X1A", then "0x1A".
    const QString hex = QString("0x%1").arg(second, 0, 16).toUpper().replace("0X", "0x");
    ScriptedPrompts prompts;

    // Rows that end at once without mounting (no loop runs: run() returns).
    const QList<QStringList> ending = {
        {"/shext", "OTHER"},
        {"/SHEXT", "mount_files", hex},
        {"/shext", "MOUNT_FILES", QString::number(second), QString::fromStdString(iso)},
        {"/shext", "MOUNT_FILES", "0x", QString::fromStdString(iso)},
        {"/shext", "MOUNT_FILES", "0xFFFFFF", QString::fromStdString(iso)},
    };
    // Each row must return 0 and leave the second drive empty. That covers an unknown verb, a
    // missing path, a decimal id, a bare "0x" and the id 0xFFFFFF.
    for (const QStringList& arguments : ending) {
      QCOMPARE(run(arguments), 0);
      QCOMPARE(daemon.image_of(second), std::nullopt);
    }
    // None of these rows may show a message box either.
    QVERIFY(prompts.messages.empty());

    // The mounting row: quoted path, any case, hex digits of either case.
    QCOMPARE(run({"/Shext", "Mount_Files", hex.toLower(), "\"" + QString::fromStdString(iso) + "\""}), 0);
    QCOMPARE(daemon.image_of(second), std::optional<std::string>(iso));
    QVERIFY(prompts.messages.empty());

    // A file that cannot be mounted: the error box is the only window.
    QCOMPARE(run({"/shext", "MOUNT_FILES", hex, QString::fromStdString(daemon.file("absent.iso"))}), 0);
    QCOMPARE(daemon.image_of(second), std::nullopt);
    // Exactly one message is asked; it is the failure notice.
    QCOMPARE(prompts.messages.size(), size_t{1});
    QVERIFY(prompts.messages[0].text.startsWith("Fail to mount CD/DVD image!"));

    // The desktop entry's action mounts into the first drive.
    QCOMPARE(run({"--mount-in-first-drive", QString::fromStdString(iso)}), 0);
    QCOMPARE(daemon.image_of(daemon.drive_ids()[0]), std::optional<std::string>(iso));
    // No top-level window remains open, so this action ran without a tray window.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void other_first_arguments_start_the_tray() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    for (const QStringList& arguments : QList<QStringList>{{}, {"/shext"}, {"/mount", "MOUNT_FILES", "0x1", "x"}}) {
      bool window_shown = false;
      bool listening = false;
      // The zero-delay timer fires only once run() has entered its event loop. It checks the
      // window and the socket from inside the running tray, then quits that loop.
      QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          window_shown = window_shown || (widget->objectName() == "TrayMenuWindow" && widget->isVisible());
        }
        // The socket is named after this test process's pid, because the tray runs in-process.
        listening = quit_sockets(daemon).contains(QString("corvadel.%1").arg(QCoreApplication::applicationPid()));
        QCoreApplication::quit();
      });
      QCOMPARE(run(arguments), 0);
      QVERIFY2(window_shown, qPrintable(arguments.join(' ')));
      QVERIFY(listening);
      // The socket goes with the program.
      QVERIFY(quit_sockets(daemon).isEmpty());
    }
  }

  void unreachable_daemon_says_so_and_ends_with_zero() {
    corv::testing::TempDir empty;
    // Pointing the runtime folder at an empty folder leaves no daemon to connect to. Later tests
    // still work because each PrivateDaemon sets this variable again.
    qputenv("ONDREL_RUNTIME_DIR", QByteArray::fromStdString(empty.path()));
    ScriptedPrompts prompts;
    QCOMPARE(run({}), 0);
    QCOMPARE(prompts.messages.size(), size_t{1});
    QCOMPARE(prompts.messages[0].caption, QString("ERROR"));
    QVERIFY(prompts.messages[0].text.startsWith("Corvadel can't open driver(ondrel), Please make sure"));
    // The message must include the runtime folder that was searched.
    QVERIFY2(prompts.messages[0].text.contains(QString::fromStdString(empty.path())),
             qPrintable(prompts.messages[0].text));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void a_second_start_with_quit_ends_the_running_program() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    // Nothing runs yet: --quit says so.
    QProcess lone;
    lone.start(kCorvadelPath, {"--quit"});
    QVERIFY(lone.waitForFinished(20000));
    // With no tray running, "--quit" has nothing to stop and ends with 1.
    QCOMPARE(lone.exitCode(), 1);

    QProcess tray;
    QVERIFY(start_tray_process(tray, daemon));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    // The upper-case "--QUIT" shows the option is matched regardless of case.
    second.start(kCorvadelPath, {"--QUIT"});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    // The running tray must end on its own after the second start exits with 0.
    QVERIFY(tray.waitForFinished(20000));
    QCOMPARE(tray.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tray.exitCode(), 0);
    QVERIFY(quit_sockets(daemon).isEmpty());
  }

  void sigterm_and_sigint_end_it_the_same_way() {
    PrivateDaemon daemon;
    QVERIFY2(daemon.ready(), daemon.log().c_str());
    for (int signal_number : {SIGTERM, SIGINT}) {
      QProcess tray;
      QVERIFY(start_tray_process(tray, daemon));
      // Unlike --quit, this reaches the tray as a raw signal sent to its pid.
      QCOMPARE(::kill(static_cast<pid_t>(tray.processId()), signal_number), 0);
      QVERIFY(tray.waitForFinished(20000));
      // A default signal death would make QProcess report CrashExit. NormalExit with code 0 shows
      // the signal was handled and the program shut down normally.
      QCOMPARE(tray.exitStatus(), QProcess::NormalExit);
      QCOMPARE(tray.exitCode(), 0);
      // The quit socket is removed on this path as well.
      QVERIFY(quit_sockets(daemon).isEmpty());
    }
  }
};

QTEST_MAIN(TrayCommandLineTest)
#include "tray_command_line.moc"
