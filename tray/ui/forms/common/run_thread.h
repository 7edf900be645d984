#pragma once
// The thread of one run of a tool window: a QThread that runs `body` once.
// Its finished() signal, delivered on the window's thread, is the run's
// termination event.
#include <QThread>

#include <functional>

namespace corv::ui {

class RunThread final : public QThread {
  Q_OBJECT
 public:
  explicit RunThread(std::function<void()> body, QObject* parent = nullptr)
      : QThread(parent), body_(std::move(body)) {}

 protected:
  void run() override { body_(); }

 private:
  std::function<void()> body_;
};

// Lets `thread` end while the calling (main) thread goes on serving the
// worker's synchronised calls, which a plain QThread::wait() would block.
// Returns once the thread has finished.
void wait_serving_events(QThread& thread);

}  // namespace corv::ui
