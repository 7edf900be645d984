#pragma once
// The file a writer makes: created (or emptied) at open, written at the
// current position, with a positioned write for relocated sectors. A write
// that does not go through wholly is remembered: the writers report it as an
// output failure instead of leaving a silently short image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace corv::app {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool create(const std::string& path);
  bool write(const void* data, std::size_t size);
  bool write_zeros(std::size_t size);
  // Writes at `offset` and returns to the previous position.
  bool write_at(uint64_t offset, const void* data, std::size_t size);
  uint64_t size();
  // False when a write failed or the data could not be flushed.
  bool close();
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferSize = std::size_t(1) << 16;  // [bytes] of the stdio buffer
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace corv::app
