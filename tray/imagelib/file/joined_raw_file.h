#pragma once
// JoinedRawFile: several files read as one byte stream, laid end to end in
// the order given (the data files of a CUE sheet with one FILE per track).
// File i starts at base i, the sum of the sizes of the files before it, as
// they were when the stream was opened. Read-only: Write transfers nothing.
//
// ZellJoinedFile: the same stream as an image object, for the places that
// take a ZellFile of plain bytes (the UIF writer's layout path).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {

class JoinedRawFile : public ZellRAWFile {
 public:
  JoinedRawFile();
  ~JoinedRawFile() override;

  // Opens every file "rb" and records its base. False (and closed) when any
  // of them cannot be opened or the list is empty.
  bool OpenFiles(const std::vector<std::string>& paths);
  // Single paths are not what this stream reads: always false.
  bool Open(const char* path, const char* mode) override;
  void Close() override;
  int Seek(int64_t offset, int origin) override;
  std::size_t Read(void* buffer, std::size_t element_size, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t element_size, std::size_t count) override;
  int64_t Tell() override { return position_; }
  bool IsOpen() const override { return !parts_.empty(); }

  // Where each file starts in the stream [bytes], in the order given.
  const std::vector<uint64_t>& Bases() const { return bases_; }
  uint64_t Size() const { return size_; }

 private:
  std::vector<std::unique_ptr<ZellRAWFile>> parts_;
  std::vector<uint64_t> bases_;
  uint64_t size_ = 0;
  int64_t position_ = 0;
};

class ZellJoinedFile : public ZellFile {
 public:
  bool OpenFiles(const std::vector<std::string>& paths);
};

// The size of each file [bytes]; nothing when one cannot be opened.
std::optional<std::vector<uint64_t>> FileSizes(const std::vector<std::string>& paths);

}  // namespace corv
