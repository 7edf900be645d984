/*
 * Serves a decoded UDIF or DAA container as a single-track image. open opens the file through the
 * base class, then the matching decoder, and takes the decoded size as the logical size.
 * read_bytes passes each read to that decoder. The decoders and the byte sources they read from
 * are released together before every open and on close, shutdown and destruction.
 */
#include "driver/image/decoded/decoded_single_track_source.h"

#include <new>

#include "driver/image/uif/kernel_file_byte_source.h"
#include "shared/daa/daa_volume_files.h"
#include "shared/daa/qrvn_plugin.h"

namespace ondrel {

DecodedSingleTrackSource::DecodedSingleTrackSource(DecodedImageKind format)
    : SingleTrackSource(ImageKind::kSingleTrack), format_(format) {}

DecodedSingleTrackSource::~DecodedSingleTrackSource() { release_container(); }

void DecodedSingleTrackSource::release_container() {
  udif_.Close();
  daa_.Close();
  volumes_.reset();
  // The decoders are closed before the byte sources they read from are freed.
  file_bytes_.reset();
}

uint32_t DecodedSingleTrackSource::open(const char* path) {
  release_container();
  if (is_open()) SingleTrackSource::close();
  if (ImageSource::open(path) != 0) return 1;
  int64_t size = -1;
  if (format_ == DecodedImageKind::kUdif) {
    // UDIF reads through the base class's open file, while DAA opens its volume files itself by
    // path.
    file_bytes_ = std::make_unique<KernelFileByteSource>(file_);
    if (udif_.Open(file_bytes_.get()) == corv::UdifStatus::kOk) size = int64_t(udif_.Size());
  } else if (format_ == DecodedImageKind::kDaa) {
    volumes_ = corv::DaaVolumeFiles::Open(path);
    if (volumes_ && daa_.Open(volumes_.get(), corv::QrvnDecoder()) == corv::DaaStatus::kOk) {
      size = int64_t(daa_.Size());
    }
  }
  // Size stays -1 unless a decoder opened, so every failure, including a volume set that cannot
  // open, closes the source again.
  if (size < 0) {
    close();
    return 1;
  }
  set_logical_size(size);
  return 0;
}

void DecodedSingleTrackSource::close() {
  release_container();
  SingleTrackSource::close();
}

void DecodedSingleTrackSource::shutdown() {
  release_container();
  SingleTrackSource::shutdown();
}

uint32_t DecodedSingleTrackSource::read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  *bytes = 0;
  if (!is_open() || offset < 0) return 1;
  if (format_ == DecodedImageKind::kUdif) {
    std::size_t done = 0;
    (void)udif_.Read(uint64_t(offset), buffer, length, &done);
    *bytes = uint32_t(done);
  } else {
    *bytes = uint32_t(daa_.Read(uint64_t(offset), buffer, length));
  }
  return 0;
}

ImageSource* create_decoded_source(DecodedImageKind format) {
  if (format == DecodedImageKind::kNone) return nullptr;
  return new (std::nothrow) DecodedSingleTrackSource(format);
}

}  // namespace ondrel
