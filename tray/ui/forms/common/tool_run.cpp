#include "tray/ui/forms/common/tool_run.h"

#include "tray/ui/forms/common/run_thread.h"

namespace corv::ui {

ToolRun::ToolRun(QObject* parent) : QObject(parent) {}

ToolRun::~ToolRun() {
  if (thread_) thread_->wait();
}

void ToolRun::start(std::function<void()> body, std::function<void()> on_end) {
  on_end_ = std::move(on_end);
  thread_ = std::make_unique<RunThread>(std::move(body));
  // A termination event that arrives after finish_now() ended the run (or
  // for an earlier thread) finds another thread, or none, and does nothing.
  connect(thread_.get(), &QThread::finished, this, [this, thread = thread_.get()] {
    if (thread_.get() == thread && !waiting_) end();
  });
  thread_->start();
}

void ToolRun::finish_now() {
  if (!thread_) return;
  waiting_ = true;
  wait_serving_events(*thread_);
  waiting_ = false;
  end();
}

void ToolRun::end() {
  if (!thread_) return;
  thread_->wait();
  thread_.reset();
  std::function<void()> on_end = std::move(on_end_);
  on_end_ = nullptr;
  if (on_end) on_end();
}

}  // namespace corv::ui
