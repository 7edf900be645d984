#pragma once
// The run of a tool window (compress, decompress): its worker body on a
// RunThread, and the termination event that ends the run on the window's
// thread. A window that closes mid-run asks its worker to stop and then
// calls finish_now(), which waits for the thread while serving its
// synchronised calls and ends the run at once.
#include <QObject>

#include <functional>
#include <memory>

namespace corv::ui {

class RunThread;

class ToolRun final : public QObject {
  Q_OBJECT
 public:
  explicit ToolRun(QObject* parent = nullptr);
  ~ToolRun() override;

  bool running() const { return thread_ != nullptr; }

  // Starts `body` on a thread of its own; `on_end` runs on this object's
  // thread once the body has returned and the thread has ended.
  // REQUIRES: !running().
  void start(std::function<void()> body, std::function<void()> on_end);

  // Waits for a run in progress to end and runs its `on_end` before
  // returning. The caller must have asked the worker to stop first.
  void finish_now();

 private:
  void end();

  std::unique_ptr<RunThread> thread_;
  std::function<void()> on_end_;
  bool waiting_ = false;  // finish_now() is waiting: the termination event is its to run
};

}  // namespace corv::ui
