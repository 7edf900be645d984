#pragma once
// ZellFile: an image file, opened on an image path and then read, written,
// positioned and closed as one stream of bytes. Used as it is, it is the
// reader of plain files (the stream is the file's bytes unchanged);
// subclasses understand one image format each and present the image as
// consecutive 2048-byte user-data sectors.
//
// Stream contract of the sector readers: sector n at byte n x 2048, 64-bit
// positions; Read may start and end anywhere inside a sector and is short only
// at the end of the data or on a read error of the source; Seek with origin 2
// counts from the end of the 2048-byte data area. Sync, headers, error
// correction, sub-channel data and container headers never appear.
//
// Failures are return values: Open and Create return false and leave the
// object closed, Read and Write return short counts, Seek is nonzero only for
// an unknown origin. The object owns its byte source; not thread-safe.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tray/imagelib/file/image_kind.h"
#include "tray/imagelib/file/notification_hook.h"
#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {

// Error code a reader sets when Open meets a UIF version above 4.
inline constexpr int32_t kErrorUnsupportedUifVersion = 66;

class ZellFile {
 public:
  ZellFile();
  virtual ~ZellFile();
  ZellFile(const ZellFile&) = delete;
  ZellFile& operator=(const ZellFile&) = delete;

  // Closes what is open, opens the byte source with `mode` and records its
  // size. True when the image can be read.
  virtual bool Open(const char* path, const char* mode);
  virtual std::size_t Read(void* buffer, std::size_t count);
  virtual std::size_t Write(const void* buffer, std::size_t count);
  virtual int Seek(int64_t offset, int origin);
  virtual int64_t Tell();
  // Releases the byte source and everything Open built.
  virtual void Close();
  virtual bool IsOpen() const;
  // Closes what is open and creates the file for writing ("wb").
  virtual bool Create(const char* path);

  // The class of this object.
  virtual ImageKind Kind() const { return ImageKind::kPlain; }

  void SetHook(ZellHook hook, void* hook_data) {
    hook_ = hook;
    hook_data_ = hook_data;
  }
  void* HookData() const { return hook_data_; }
  // True when the last failed Open was the user's choice (the hook cancelled).
  bool Cancelled() const { return cancelled_ != 0; }
  int32_t ErrorCode() const { return error_code_; }
  // Size of the byte source recorded by Open [bytes].
  uint64_t Size() const { return size_; }
  // The byte source; nullptr when closed. Owned by this object.
  ZellRAWFile* RawFile() const { return file_.get(); }
  // Why the last Open or Read failed, in words, when the reader knows more
  // than "it failed" (a missing plugin, a block kind it cannot decode);
  // nullptr otherwise.
  virtual const char* FailureText() const { return nullptr; }
  // For the byte sources this object owns: asks the hook (0 without one).
  int AskHook(int code, void* argument, void* result) { return CallHook(code, argument, result); }
  bool HasHook() const { return hook_ != nullptr; }

 protected:
  // Calls the hook when one is set; returns its answer, or 0 without a hook.
  int CallHook(int code, void* argument, void* result);
  // Adopts `source` as the byte source (closing any previous one).
  void AttachSource(std::unique_ptr<ZellRAWFile> source);
  // Destroys the byte source and clears the size.
  void ReleaseSource();

  std::unique_ptr<ZellRAWFile> file_;
  uint64_t size_ = 0;
  ZellHook hook_ = nullptr;
  void* hook_data_ = nullptr;
  uint8_t cancelled_ = 0;
  int32_t error_code_ = 0;
};

}  // namespace corv
