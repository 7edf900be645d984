/*
 * Implements the base image object, which owns one raw byte source and forwards Read, Write, Seek
 * and Tell to it; without a source these calls give 0. AttachSource and ReleaseSource replace and
 * close the source, and both reset the size, so Open sets size_ only after attaching.
 */
#include "tray/imagelib/file/zell_file.h"

#include <utility>

namespace corv {

ZellFile::ZellFile() = default;

ZellFile::~ZellFile() {
  // The qualified calls run the base versions, since derived overrides are no longer reached from
  // a base destructor.
  if (ZellFile::IsOpen()) ZellFile::Close();
}

bool ZellFile::Open(const char* path, const char* mode) {
  if (IsOpen()) Close();
  cancelled_ = 0;
  std::unique_ptr<ZellRAWFile> source(OpenRawFile(path, mode));
  if (!source) return false;
  // The size is found by seeking to the end, and the position is returned to the start.
  source->Seek(0, kSeekEnd);
  const int64_t end = source->Tell();
  source->Seek(0, kSeekStart);
  AttachSource(std::move(source));
  size_ = uint64_t(end);
  return true;
}

std::size_t ZellFile::Read(void* buffer, std::size_t count) {
  return file_ ? file_->Read(buffer, 1, count) : 0;
}

std::size_t ZellFile::Write(const void* buffer, std::size_t count) {
  return file_ ? file_->Write(buffer, 1, count) : 0;
}

int ZellFile::Seek(int64_t offset, int origin) { return file_ ? file_->Seek(offset, origin) : 0; }

int64_t ZellFile::Tell() { return file_ ? file_->Tell() : 0; }

void ZellFile::Close() { ReleaseSource(); }

bool ZellFile::IsOpen() const { return file_ != nullptr; }

bool ZellFile::Create(const char* path) {
  if (IsOpen()) Close();
  std::unique_ptr<ZellRAWFile> source(OpenRawFile(path, "wb"));
  if (!source) return false;
  // A created file keeps the size of 0 that AttachSource leaves.
  AttachSource(std::move(source));
  return true;
}

int ZellFile::CallHook(int code, void* argument, void* result) {
  // Without a hook every question is answered with 0.
  return hook_ ? hook_(this, code, argument, result) : 0;
}

void ZellFile::AttachSource(std::unique_ptr<ZellRAWFile> source) {
  ReleaseSource();
  file_ = std::move(source);
}

void ZellFile::ReleaseSource() {
  if (file_) {
    file_->Close();
    file_.reset();
  }
  // The size is cleared even when no source was attached.
  size_ = 0;
}

}  // namespace corv
