#pragma once
// ZellUIFFile: a UIF container read as an image file of the family. The
// stream is the container's decoded logical stream (for type 8 a plain
// 2048-byte data image; for type 9 the data file of a multi-track image, which
// ZellUIFImageFile presents as a disc). Both image types are accepted.
//
// Open: the trailer checks and version rules of the format (a version above 4
// sets ErrorCode() to 66), then, for a password-protected file, up to three
// attempts: a password already set (SetPassword) is tried first; otherwise the
// hook is asked with code 100 and the number of failed attempts so far (0, 1,
// 2) and is expected to call SetPassword. A nonzero answer or no password set
// after the hook ends the attempts; a wrong password is forgotten before the
// next one. Then the block table is loaded (the "blms" section is only
// skipped). Read goes through a one-block cache, so sequential reads decode
// each block once.
//
// Not thread-safe: an object belongs to the thread that created it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "shared/crypto/des.h"
#include "shared/uif/block_decode.h"
#include "shared/uif/uif_image.h"
#include "tray/imagelib/file/zell_file.h"

namespace corv {

class ZellRawByteSource;

// Attempts a protected file gets before Open fails.
inline constexpr unsigned kUifOpenPasswordAttempts = 3;

class ZellUIFFile : public ZellFile {
 public:
  ZellUIFFile();
  ~ZellUIFFile() override;

  // Opens the byte source with `mode` ("rb" by every caller) and loads the
  // container. On failure the byte source is closed and nothing is kept.
  bool Open(const char* path, const char* mode) override;
  // Decoded bytes from the position; short on a block that cannot be read.
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;  // always 0
  // Origin 0 sets, 1 adds, 2 goes to the stream end (offset unused); any other
  // origin changes nothing. The result is clamped to [0, stream size]. Always 0.
  int Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  // Also forgets the password and drops the cache and block table.
  void Close() override;
  bool IsOpen() const override;
  ImageKind Kind() const override { return ImageKind::kUIF; }

  // Derives the DES key from `text` and keeps both schedules.
  void SetPassword(std::string_view text);
  bool PasswordSet() const { return password_set_; }

  // The content of the first section named `name`, "blms" (the track table)
  // or "blss" (u32 descriptor kind, then the descriptor bytes). Any other
  // name is never found. False when closed, absent or undecodable.
  bool ReadSection(std::string_view name, std::vector<uint8_t>* out);

  // Decodes record `index` of the (sorted) block table.
  bool DecodeBlock(size_t index, UifDecodedBlock* out);
  // Index of the record covering `unit`, searched from the cached record; -1
  // for none.
  int64_t FindRecord(uint64_t unit) const;

  // Facts of the open container (0 / empty when closed).
  uint64_t StreamSize() const;
  uint16_t ImageType() const;
  uint32_t UnitSize() const;
  std::size_t RecordCount() const;
  uint64_t BlocksDecoded() const;

 private:
  void ForgetPassword();

  std::unique_ptr<ZellRawByteSource> bytes_;
  std::unique_ptr<UifImage> image_;
  int64_t position_ = 0;  // [bytes] in the decoded stream
  bool password_set_ = false;
  DesSchedules schedules_{};
};

}  // namespace corv
