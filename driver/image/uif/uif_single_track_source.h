#pragma once
// Kind 4: a UIF container of image type 8, mounted without unpacking it. Its
// decoded stream is the logical byte space of a single 2048-byte data track
// (the single-track model of kind 1); read_bytes decodes the block that holds
// the bytes asked for and keeps the last decoded block for the next read.
#include "driver/image/single_track/single_track_source.h"
#include "driver/image/uif/uif_stream.h"

namespace ondrel {

class UifSingleTrackSource : public SingleTrackSource {
 public:
  UifSingleTrackSource() : SingleTrackSource(ImageKind::kUifSingleTrack) {}

  // Opens the file and the container in it; size = the decoded stream,
  // sector count = size / 2048. Any failure closes the source and gives 1;
  // open_failure() then says why.
  uint32_t open(const char* path) override;
  // Frees the container state, forgets the password, closes the file.
  void close() override;
  void shutdown() override;
  uint32_t read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) override;
  // Keeps the password's DES schedules for the next open. Always 0.
  uint32_t set_uif_password(const char* password) override;

  // Why the last open failed; kOk after a successful one.
  corv::UifStatus open_failure() const { return open_failure_; }
  bool has_password() const { return stream_.has_password(); }

 private:
  uint32_t fail_open(corv::UifStatus why);

  UifStream stream_;
  corv::UifStatus open_failure_ = corv::UifStatus::kOk;
};

}  // namespace ondrel
