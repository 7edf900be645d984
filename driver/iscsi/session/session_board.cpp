/*
 * Keeps, per session pointer, its drive, wake descriptor and inbox of reset notices. reset_others
 * puts one shared Posted record into the inbox of every other member on the same drive, counting
 * each copy in unsettled, and then waits on settled_ until that count is zero. A receiver drains
 * its inbox through settle_posted or its own reset_others, runs the callback without the lock,
 * then decrements and notifies.
 */
#include "driver/iscsi/session/session_board.h"

#include <unistd.h>

#include <utility>

namespace corv::iscsi {
namespace {

// Writes an 8-byte count of 1, the size an eventfd write takes; a failed write is ignored and only
// costs the wake-up.
void wake(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace

void SessionBoard::join(const void* session, uint32_t drive_id, int wake_fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  members_[session] = Member{drive_id, wake_fd, {}};
}

void SessionBoard::leave(const void* session) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counting the inbox as settled before erasing lets any poster still waiting on those notices
  // see its count drop.
  mark_settled_locked(take_locked(session));
  members_.erase(session);
}

std::vector<std::shared_ptr<SessionBoard::Posted>> SessionBoard::take_locked(const void* session) {
  const auto found = members_.find(session);
  if (found == members_.end()) return {};
  // The inbox is left empty, so each notice is handed out once.
  return std::exchange(found->second.inbox, {});
}

void SessionBoard::mark_settled_locked(const std::vector<std::shared_ptr<Posted>>& settled) {
  for (const auto& posted : settled) --posted->unsettled;
  if (!settled.empty()) settled_.notify_all();
}

void SessionBoard::reset_others(const void* session, uint32_t drive_id, const ResetNotice& notice,
                                const Settle& settle_own) {
  // Shared so the record outlives whichever of the poster and its receivers finishes last.
  auto posted = std::make_shared<Posted>();
  posted->notice = notice;
  std::unique_lock<std::mutex> lock(mutex_);
  for (auto& [other, member] : members_) {
    if (other == session || member.drive_id != drive_id) continue;
    member.inbox.push_back(posted);
    // With three other sessions on the drive, unsettled reaches 3 and the wait below needs three
    // settles or leaves.
    ++posted->unsettled;
    wake(member.wake_fd);
  }
  // A member waiting in its own reset_others waits here, not on its eventfd.
  settled_.notify_all();
  // When no other member matched, unsettled is 0 and this returns at once.
  while (posted->unsettled != 0) {
    std::vector<std::shared_ptr<Posted>> own = take_locked(session);
    if (own.empty()) {
      settled_.wait(lock);
      continue;
    }
    // The callback runs unlocked so other sessions can take and settle their own notices
    // meanwhile.
    lock.unlock();
    for (const auto& each : own) settle_own(each->notice);
    lock.lock();
    mark_settled_locked(own);
  }
}

void SessionBoard::settle_posted(const void* session, const Settle& settle) {
  std::vector<std::shared_ptr<Posted>> own;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    own = take_locked(session);
  }
  if (own.empty()) return;
  for (const auto& each : own) settle(each->notice);
  std::lock_guard<std::mutex> lock(mutex_);
  mark_settled_locked(own);
}

}  // namespace corv::iscsi
