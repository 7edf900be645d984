/*
 * File, process and daemon helpers for the window tests, kept in free functions and one daemon
 * wrapper. run_process is the single place that runs a program and collects its output.
 * CtlDaemon::ctl goes through run_process, and start() and list_becomes() both poll ctl. CtlDaemon
 * owns its QProcess, so start() must come before ctl is useful, and the destructor stops whatever
 * is still running.
 */
#include "tests/ui/support/forms_fixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QThread>

#include <random>

namespace corv::ui::testing {

QByteArray sample_bytes(qsizetype size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(size, '\0');
  constexpr qsizetype kMiB = 1 << 20;
  // In each MiB, the first half is cycling letters and the second half is random bytes. For
  // example, i = 0 gives 'a', i = 14 gives 'c', and i = 524288 is the first random byte.
  for (qsizetype i = 0; i < size; ++i) {
    bytes[i] = i % kMiB >= kMiB / 2 ? char(random() & 0xff) : char('a' + (i / 7 + i / 1013) % 26);
  }
  return bytes;
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Success requires the whole buffer to be written. A short write counts as failure even if the
  // open succeeded.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read_bytes(const QString& path) {
  QFile file(path);
  // An unreadable file gives an empty array, so the result looks the same as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QStringList names_in(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// `done` is checked before each wait, so a condition that already holds returns true at once
// without serving any events.
bool serve_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    // Events are served for at most 10 ms per turn, so `done` is checked again often and the
    // timeout can be overrun only by a small amount.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

ProcessResult run_process(const QString& program, const QStringList& args, const QStringList& environment) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Each entry is split at its first '=', and the value keeps any later '=' characters. For
  // example, "A=b=c" sets A to "b=c". The entries are added on top of the inherited environment.
  for (const QString& entry : environment) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  process.setProcessEnvironment(env);
  process.start(program, args);
  ProcessResult result;
  // The exit code stays -1 when the program never starts, times out or crashes. Callers therefore
  // cannot tell these failures apart from the code alone.
  if (!process.waitForStarted(30000)) return result;
  // Closing stdin lets a program that reads input see end of file instead of waiting for the 120 s
  // limit.
  process.closeWriteChannel();
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  // A crash gives -1 even though Qt still reports some exit code.
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

CtlDaemon::CtlDaemon(const QString& folder)
    : runtime_(folder + "/run"), state_(folder + "/state"), config_(folder + "/config") {}

// The daemon is first asked to terminate. It is killed only if it has not ended within 30 s, so a
// test cannot leave ondrel running.
CtlDaemon::~CtlDaemon() {
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(30000)) {
      daemon_.kill();
      daemon_.waitForFinished();
    }
  }
}

bool CtlDaemon::start() {
  // Stderr goes to the test's output and stdout is discarded, so the pipe buffers never fill and
  // block the daemon.
  daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  daemon_.setStandardOutputFile(QProcess::nullDevice());
  daemon_.start(kOndrelPath, {"--runtime-dir", runtime_, "--state-dir", state_});
  if (!daemon_.waitForStarted(30000)) return false;
  // Up when corvadelctl gets an answer.
  QElapsedTimer timer;
  timer.start();
  // The loop also ends as soon as the daemon exits. A daemon that dies on start therefore fails at
  // once instead of after 30 s.
  while (daemon_.state() == QProcess::Running && timer.elapsed() < 30000) {
    if (QFile::exists(runtime_ + "/ondrel") && ctl({"list"}).exit_code == 0) return true;
    QThread::msleep(50);
  }
  return false;
}

ProcessResult CtlDaemon::ctl(const QStringList& args) const {
  return run_process(kCtlPath, QStringList{"--runtime-dir", runtime_, "--state-dir", state_} + args,
                     {"XDG_CONFIG_HOME=" + config_});
}

bool CtlDaemon::list_becomes(const QString& expected) const {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    // The match is on the whole stdout text, so `expected` must include any trailing newline.
    if (ctl({"list"}).out == expected) return true;
    if (timer.elapsed() > 30000) return false;
    QThread::msleep(100);
  }
}

void start_run(QWidget& form, const QString& source, const QString& output) {
  control<QLineEdit>(form, "SrcFileEdit")->setText(source);
  control<QComboBox>(form, "DstFileEdit")->setEditText(output);
  control<QPushButton>(form, "CompressBitBtn")->click();
}

}  // namespace corv::ui::testing
