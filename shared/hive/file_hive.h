#pragma once
// The persistent hive: a folder tree on disk.
//
//   <root>/k.<key name>/          a key (a folder)
//   <root>/k.<key name>/v.<value> a value (a file, see value_file below)
//
// Names are kept with the case they were created with and found without
// regard to it. Other entries (".tmp.*" files being written, ".deleted.*"
// folders being removed) are never listed.
//
// Crash and sharing rules: a value is written to a temporary file in its key's
// folder, flushed, renamed over the old file and the folder flushed, so a
// reader (and a restart after a crash) sees either the old value or the new
// one; values are files of their own, so two processes writing different
// values never lose each other's. A key is deleted by first renaming its folder
// out of sight, so it disappears at once as a whole.
#include <memory>
#include <string>

#include "shared/hive/hive.h"
#include "shared/records/layout.h"

namespace corv::platform {

// The value file: a header, then the value's bytes. The file's size must be
// exactly kHeaderSize + data length; anything else is a corrupt value.
namespace value_file {
inline constexpr FieldSpec kMagic{0, 4};  // the bytes "RGV1"
inline constexpr FieldSpec kType{4, 4};
inline constexpr FieldSpec kDataLength{8, 4};
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr FieldSpec kHeader[] = {kMagic, kType, kDataLength};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
inline constexpr uint32_t kMagicValue = 0x31564752;  // "RGV1" read little-endian
}  // namespace value_file

// The last value write or deletion of this thread that failed in a persistent
// hive: the errno and the value file's path. Cleared (error 0) by each write
// or deletion that succeeds, so a caller reads it right after the write it made.
struct WriteFailure {
  int error = 0;
  std::string path;
};
const WriteFailure& last_write_failure();

class FileHive : public Hive {
 public:
  // Opens the hive in `folder`, making the folder (and its parents, mode 0700)
  // when missing.
  static NTSTATUS create(const std::string& folder, std::unique_ptr<FileHive>* hive);
  ~FileHive() override;

  NTSTATUS open_root(std::unique_ptr<HiveKey>* key) override;

 private:
  explicit FileHive(int root_fd) : root_fd_(root_fd) {}
  int root_fd_;
};

}  // namespace corv::platform
