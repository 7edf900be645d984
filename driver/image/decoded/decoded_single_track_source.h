#pragma once
// A DMG or DAA image mounted in place: the disc image it holds is decoded on
// the fly (shared/udif, shared/daa, the same code the tray program uses) and
// served as a plain image of 2048-byte sectors, the single-track model of
// kind 1. A DAA image reads all its volume files, each opened once; type 1
// chunks go through qrvn_lib, loaded from the daemon's own folder.
#include <memory>

#include "driver/image/decoded/decoded_image_probe.h"
#include "driver/image/single_track/single_track_source.h"
#include "shared/daa/daa_image.h"
#include "shared/udif/udif_image.h"

namespace ondrel {

class KernelFileByteSource;

class DecodedSingleTrackSource : public SingleTrackSource {
 public:
  explicit DecodedSingleTrackSource(DecodedImageKind format);
  ~DecodedSingleTrackSource() override;

  // Base open, then the container; size = the decoded image, sector count =
  // size / 2048. Any failure closes the source and gives 1.
  uint32_t open(const char* path) override;
  void close() override;
  void shutdown() override;
  // 0 with *bytes = what could be decoded (short at the end or at a block or
  // chunk that does not decode); 1 when not open or `offset` is negative.
  uint32_t read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) override;

  DecodedImageKind format() const { return format_; }

 private:
  void release_container();

  DecodedImageKind format_;
  std::unique_ptr<KernelFileByteSource> file_bytes_;
  std::unique_ptr<corv::UifByteSource> volumes_;
  corv::UdifImage udif_;
  corv::DaaImage daa_;
};

// Creates the source for a probed kind, closed, with one reference; null
// when memory runs out or for kNone.
ImageSource* create_decoded_source(DecodedImageKind format);

}  // namespace ondrel
