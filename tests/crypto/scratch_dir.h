/*
 * Creates a uniquely named folder under the system temp directory and deletes it, with everything
 * inside it, when the object goes out of scope.
 */
#pragma once
// A fresh temporary folder (mkdtemp) removed with its files at scope exit.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace corv::test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corv-crypto-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place; on failure path_ stays empty, which ok()
    // reports and the destructor skips.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Copying is disabled, so two objects never remove the same folder.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace corv::test
