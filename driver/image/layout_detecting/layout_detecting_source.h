#pragma once
// Kind 3: every image mounted by path that is not a UIF container. Open finds
// the layout of the sectors in the file from the volume descriptors (plain
// 2048-byte images, raw 2352/2336/2448-byte images alike) and presents the
// user data as the single-track model of kind 1.
//
// Logical byte space: sectors 0..15 (bytes 0..32767) read as zeros, whatever
// the file holds there (raw images often start elsewhere than at sector 0).
// Logical byte a >= 32768 is file byte ((a / 2048) - 16) * stride + (a mod
// 2048) + first.
#include "driver/image/layout_detecting/volume_descriptor_scan.h"
#include "driver/image/single_track/single_track_source.h"

namespace ondrel {

class LayoutDetectingSource : public SingleTrackSource {
 public:
  LayoutDetectingSource() : SingleTrackSource(ImageKind::kLayoutDetecting) {}

  // Base open, then the descriptor scan. 1: the file did not open; 3: no
  // layout found (the source is closed again).
  uint32_t open(const char* path) override;
  void close() override;
  uint32_t read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) override;

  const VolumeLayout& layout() const { return layout_; }

  static constexpr uint32_t kOpenNoLayout = 3;
  // Logical bytes served as zeros at the start (16 sectors).
  static constexpr int64_t kZeroArea = 16 * int64_t(kSectorSize);

 private:
  VolumeLayout layout_;
};

}  // namespace ondrel
