#pragma once
// ZellGroupIO: several pieces of files presented as one byte stream. Each
// entry is `length` bytes of its file from `data offset`; the stream is the
// entries one after another. Every read opens the piece's file, reads and
// closes it again (ReadPiece), so a group holds no open files.
#include <cstdint>
#include <string>
#include <vector>

#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {

class ZellFile;

struct ZellGroupEntry {
  std::string name;
  uint64_t stream_offset = 0;  // assigned by Open
  uint64_t data_offset = 0;    // [bytes into the entry's file]
  uint64_t length = 0;         // [bytes]
};

class ZellGroupIO : public ZellRAWFile {
 public:
  // `owner` is the image object whose hook a subclass may ask; may be null.
  explicit ZellGroupIO(ZellFile* owner = nullptr) : owner_(owner) {}
  ~ZellGroupIO() override;

  // Adopts the entries (stream offsets assigned in order). False when the
  // mode is longer than 19 characters or no entry is given.
  bool OpenEntries(std::vector<ZellGroupEntry> entries, const char* mode);
  // A plain group has nothing to open by path.
  bool Open(const char* path, const char* mode) override;
  void Close() override;
  // Origin 2 counts from the stream end; a negative target becomes 0, one
  // beyond the end the end.
  int Seek(int64_t offset, int origin) override;
  // Splits the request at entry boundaries; stops at the first short piece.
  std::size_t Read(void* buffer, std::size_t element_size, std::size_t count) override;
  std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
  int64_t Tell() override { return position_; }
  bool IsOpen() const override { return !entries_.empty(); }
  int PrintV(const char*, va_list) override { return 0; }

  // Reads `length` bytes at `offset` of `entry`'s data; returns bytes read.
  virtual std::size_t ReadPiece(ZellGroupEntry& entry, uint64_t offset, void* buffer, std::size_t length);

  uint64_t StreamSize() const { return size_; }
  const std::vector<ZellGroupEntry>& Entries() const { return entries_; }

 protected:
  ZellFile* owner_;
  std::string mode_;
  std::vector<ZellGroupEntry> entries_;
  int64_t position_ = 0;
  uint64_t size_ = 0;
};

}  // namespace corv
