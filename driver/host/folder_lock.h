#pragma once
// An exclusive lock on a folder, held through the lock file "ondrel.lock" in it
// for as long as the object lives (an advisory flock, released by the system
// when the process ends in any way). The daemon holds one on its runtime
// folder and one on its state folder, so two daemons never share either.
#include <memory>
#include <string>
#include <string_view>

namespace corv::host {

inline constexpr std::string_view kLockFileName = "ondrel.lock";

enum class LockResult { kTaken, kHeldByOther, kFailed };

class FolderLock {
 public:
  // *message names the folder and the reason unless the lock was taken.
  static LockResult take(const std::string& folder, std::unique_ptr<FolderLock>* lock, std::string* message);
  // Whether another process holds the lock now (the lock file exists and is locked).
  static bool held_by_other(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace corv::host
