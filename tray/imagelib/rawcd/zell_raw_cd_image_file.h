#pragma once
// ZellRawCDImageFile: the disc in a drive as an image. OpenDevice asks the
// drive for its sessions and tracks, builds a disc layout without paths whose
// source is a ZellRAWCD over the drive, and adopts it; the 2048-byte stream
// and the session choice are then those of every layout image.
//
// Layout built (entries start as track mode 15, stride and main size 2352,
// pregap 150):
//  - with the CD Read feature and a full TOC: one entry per descriptor;
//  - else from READ DISC INFORMATION: A0, A1, A2 of session 1 and one entry
//    per written track from READ TRACK INFORMATION (lead-out = capacity).
// Each track then takes its length and data mode from READ TRACK
// INFORMATION (mode 15: the header of its first raw sector decides), its
// file offset (start - 150) x 2352 and its pregap from the gap to the
// previous track.
#include <cstdint>
#include <memory>
#include <vector>

#include "tray/imagelib/layout/zell_image_file.h"
#include "tray/imagelib/layout/zell_track.h"
#include "tray/imagelib/rawcd/raw_cd_drive.h"
#include "tray/imagelib/rawcd/zell_raw_cd.h"

namespace corv {

class ZellRawCDImageFile : public ZellImageFile {
 public:
  ZellRawCDImageFile();
  ~ZellRawCDImageFile() override;

  // Accepts only a drive name ("?*\..."); opens the drive it names through
  // the registered opener and calls OpenDevice with its transfer size.
  bool Open(const char* path, const char* mode) override;
  void Close() override;
  ImageKind Kind() const override { return ImageKind::kRawCDImage; }

  // Builds and adopts the layout of the disc in `drive` (not owned; must
  // outlive the image). False when there is no drive, no disc, or the layout
  // is refused.
  virtual bool OpenDevice(RawCdDrive* drive, uint32_t maximum_transfer);

  // After OpenDevice: the entries built and the drive stream behind them.
  const std::vector<ZELL_TRACK_STRUCTURE>& Entries() const { return entries_; }
  ZellRAWCD* DriveStream() const { return raw_cd_.get(); }
  const DISC_LAYOUT* Layout() const { return raw_cd_ ? &layout_ : nullptr; }

 private:
  std::unique_ptr<RawCdDrive> owned_drive_;
  std::unique_ptr<ZellRAWCD> raw_cd_;
  std::vector<ZELL_TRACK_STRUCTURE> entries_;
  DISC_LAYOUT layout_;
  bool attaching_ = false;  // inside OpenDevice's AttachLayout
};

// The entries OpenDevice builds for the disc in `drive`; false when the drive
// says nothing usable. Exposed for the image writers and tests.
bool BuildDriveLayoutEntries(RawCdDrive& drive, std::vector<ZELL_TRACK_STRUCTURE>* entries);

}  // namespace corv
