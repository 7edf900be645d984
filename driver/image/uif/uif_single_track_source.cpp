/*
 * Mounts a UIF container of image type 8 through a UifStream: open opens the file with the base
 * class, hands file_ to the stream, and sets the logical size from the decoded stream. read_bytes
 * goes straight to the stream.
 */
#include "driver/image/uif/uif_single_track_source.h"

#include "shared/uif/trailer.h"

namespace ondrel {

uint32_t UifSingleTrackSource::open(const char* path) {
  open_failure_ = corv::UifStatus::kOk;
  // A reopen starts from nothing but the password given for it.
  stream_.release_container();
  if (is_open()) SingleTrackSource::close();
  if (ImageSource::open(path) != 0) return fail_open(corv::UifStatus::kReadFailed);
  const corv::UifStatus status = stream_.open(file_, corv::kUifImageTypeSingleTrack, nullptr);
  if (status != corv::UifStatus::kOk) return fail_open(status);
  // The logical size is that of the decoded stream, not of the file on disk.
  set_logical_size(stream_.size());
  return 0;
}

// Every open failure records its status here and closes both the stream and the file.
uint32_t UifSingleTrackSource::fail_open(corv::UifStatus why) {
  open_failure_ = why;
  close();
  return 1;
}

void UifSingleTrackSource::close() {
  // The stream reads through the file the base class closes, so it goes first.
  stream_.close();
  SingleTrackSource::close();
}

void UifSingleTrackSource::shutdown() {
  stream_.close();
  SingleTrackSource::shutdown();
}

uint32_t UifSingleTrackSource::read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  *bytes = 0;
  if (!is_open()) return 1;
  return stream_.read(offset, buffer, length, bytes);
}

uint32_t UifSingleTrackSource::set_uif_password(const char* password) {
  stream_.set_password(password);
  return 0;
}

}  // namespace ondrel
