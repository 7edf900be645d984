#pragma once
// Helpers of the image tool window tests: files in a private folder, a pause
// that holds a run at a known progress point, and the programs under test
// (ondrel, corvadelctl) as processes on private folders.
#include <QByteArray>
#include <QProcess>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace corv::ui::testing {

inline constexpr char kOndrelPath[] = CORVADEL_BINARY_DIR "/driver/host/ondrel";
inline constexpr char kCtlPath[] = CORVADEL_BINARY_DIR "/tray/cli/corvadelctl";

// `size` bytes, per MiB half repetitive text then half pseudo-random (from
// `seed`), so that they compress like a disc does (and no block is all zeros).
QByteArray sample_bytes(qsizetype size, unsigned seed);
bool write_bytes(const QString& path, const QByteArray& bytes);
QByteArray read_bytes(const QString& path);
// The names in `folder`, sorted (temporary outputs begin with ".").
QStringList names_in(const QString& folder);

// The control of `form` named `name` (a warning, and null, when there is none).
template <typename T>
T* control(QWidget& form, const char* name) {
  T* found = form.findChild<T*>(name);
  if (found == nullptr) qWarning("no control %s", name);
  return found;
}

// Fills the source and output boxes of the compress or decompress window
// (both name them alike) and clicks its start button.
void start_run(QWidget& form, const QString& source, const QString& output);

// Serves events until `done` holds; false after `timeout_ms`.
bool serve_until(const std::function<bool()>& done, int timeout_ms = 60000);

// Holds a run in its progress callback: the first display for which
// `when` holds blocks the worker (after the window showed it) until
// release(). Released on destruction too, so a failing test cannot leave a
// worker blocked: declare it after the window it holds.
template <typename Display>
class RunPause {
 public:
  explicit RunPause(std::function<bool(const Display&)> when) : state_(std::make_shared<State>()) {
    state_->when = std::move(when);
  }
  ~RunPause() { release(); }
  RunPause(const RunPause&) = delete;
  RunPause& operator=(const RunPause&) = delete;

  // The hook to give the window (called on the worker thread).
  std::function<void(const Display&)> hook() const {
    return [state = state_](const Display& display) {
      if (!state->armed.load() || !state->when(display)) return;
      state->armed.store(false);
      state->reached.release();
      state->resume.acquire();
    };
  }
  // Serves events until the run is held; false when it never was.
  bool wait_held() {
    return serve_until([this] { return state_->reached.tryAcquire(); });
  }
  void release() {
    if (!state_->released.exchange(true)) state_->resume.release();
  }

 private:
  struct State {
    std::function<bool(const Display&)> when;
    std::atomic<bool> armed{true};
    std::atomic<bool> released{false};
    QSemaphore reached, resume;
  };
  std::shared_ptr<State> state_;
};

struct ProcessResult {
  int exit_code = -1;
  QString out, err;
};

// ondrel as a QProcess on a runtime and a state folder inside `folder`,
// driven by corvadelctl.
class CtlDaemon {
 public:
  explicit CtlDaemon(const QString& folder);
  ~CtlDaemon();
  CtlDaemon(const CtlDaemon&) = delete;
  CtlDaemon& operator=(const CtlDaemon&) = delete;

  // Starts it and waits until its socket exists; false when it did not.
  bool start();
  QString runtime_directory() const { return runtime_; }
  ProcessResult ctl(const QStringList& args) const;
  // Polls "list" until it prints `expected`; false after 30 s.
  bool list_becomes(const QString& expected) const;

 private:
  QString runtime_, state_, config_;
  QProcess daemon_;
};

// Runs `program` to its end (at most 120 s).
ProcessResult run_process(const QString& program, const QStringList& args, const QStringList& environment = {});

}  // namespace corv::ui::testing
