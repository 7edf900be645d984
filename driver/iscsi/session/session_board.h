#pragma once
// The sessions of a target that a reset must reach. A LOGICAL UNIT RESET or
// TARGET WARM RESET from one session ends the tasks of every session on that
// drive (each drive is one target with one LUN, so both reach the same
// sessions); only the connection that owns a task may end it, so the
// requesting connection posts a notice to each other one and waits until all
// of them have settled it (ended their tasks) or left.
//
// Two connections may reset at the same time and wait for each other: a
// waiting connection therefore settles the notices posted to it while it
// waits.
//
// Thread safety: safe for concurrent use.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace corv::iscsi {

// What a reset leaves for the sessions it reached: the unit attention their
// initiators get at their next command.
struct ResetNotice {
  uint8_t asc = 0;
  uint8_t ascq = 0;
};

class SessionBoard {
 public:
  using Settle = std::function<void(const ResetNotice&)>;

  // A session in full feature phase on `drive_id`; `wake_fd` (an eventfd) is
  // written to when a notice is posted to it.
  void join(const void* session, uint32_t drive_id, int wake_fd);
  // Leaves the board; the notices still posted to it count as settled.
  void leave(const void* session);

  // Posts `notice` to every other session on `drive_id` and returns once each
  // has settled it or left. `settle_own` runs (on the caller's thread) for
  // notices posted to `session` meanwhile.
  void reset_others(const void* session, uint32_t drive_id, const ResetNotice& notice, const Settle& settle_own);

  // Runs `settle` for each notice posted to `session`, then marks them settled.
  void settle_posted(const void* session, const Settle& settle);

 private:
  struct Posted {
    ResetNotice notice;
    uint32_t unsettled = 0;  // guarded by mutex_
  };
  struct Member {
    uint32_t drive_id = 0;
    int wake_fd = -1;
    std::vector<std::shared_ptr<Posted>> inbox;
  };
  // Takes `session`'s inbox. REQUIRES: lock held.
  std::vector<std::shared_ptr<Posted>> take_locked(const void* session);
  // REQUIRES: lock held.
  void mark_settled_locked(const std::vector<std::shared_ptr<Posted>>& settled);

  std::mutex mutex_;
  std::condition_variable settled_;
  std::map<const void*, Member> members_;
};

}  // namespace corv::iscsi
