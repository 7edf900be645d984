#pragma once
// A folder made read-only for the length of a scope, so that no entry in it can
// be created, replaced or removed, even by root: an ordinary user's folder
// loses its write permission; as root (who ignores permissions) the folder is
// marked immutable instead. ok() is false when neither could be done (then
// the test skips).
#include <string>

namespace ondrel::daemon_test {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string path);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool ok() const { return ok_; }
  // Makes the folder writable again before the scope ends.
  void release();

 private:
  std::string path_;
  bool ok_ = false;
  bool immutable_ = false;
};

}  // namespace ondrel::daemon_test
