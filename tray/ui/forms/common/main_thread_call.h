#pragma once
// The synchronised calls of a run: a worker thread runs `call` on the thread
// of `context` (the window's main thread) and waits for it to return, as a
// blocking queued invocation.
//
// REQUIRES: the caller is not the thread of `context` (it would wait on
// itself); the main thread keeps processing events until the worker ended.
#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

namespace corv::ui {

template <typename Call>
auto call_on_main_thread(QObject* context, Call&& call) -> std::invoke_result_t<Call> {
  using Result = std::invoke_result_t<Call>;
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::BlockingQueuedConnection, &result);
    return result;
  }
}

}  // namespace corv::ui
