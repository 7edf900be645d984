#pragma once
// ZellUIFImageFile: a type 9 UIF container (a multi-track CD image) read as a
// disc. Open opens a ZellUIFFile with this object's hook (so a protected
// container asks for its password the same way), reads its embedded track
// table ("blms") and turns it into a disc layout whose sectors come from the
// container's decoded stream through a ZellUIFIO; everything after that is
// ZellImageFile's.
//
// Ownership: this object owns the ZellUIFIO (which owns the ZellUIFFile); the
// adopted layout refers to it and is released first on Close.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tray/imagelib/layout/disc_layout.h"
#include "tray/imagelib/layout/zell_image_file.h"
#include "tray/imagelib/uif/zell_uif_io.h"

namespace corv {

class ZellUIFImageFile : public ZellImageFile {
 public:
  ZellUIFImageFile();
  ~ZellUIFImageFile() override;

  // False when the container does not open (its error code is copied: 66 for
  // an unsupported version), has no readable track table, or the layout made
  // from it is refused.
  bool Open(const char* path, const char* mode) override;
  void Close() override;
  ImageKind Kind() const override { return ImageKind::kUIFImage; }

  // The container being read; nullptr when closed.
  ZellUIFFile* Container() const { return io_ ? io_->Attached() : nullptr; }

 private:
  std::unique_ptr<ZellUIFIO> io_;
};

// The disc layout of an embedded track table: header 64 bytes (total length
// = entries x 120 + 64, no paths, entries at 64), each 68-byte track entry
// copied unchanged into the first bytes of a 120-byte entry whose pregap
// field is 150 and whose other bytes are zero, except that ADR-1 track and
// lead-out entries get their address as start frames (a table may carry 0
// there, and the layout image's track list is made from them). Nothing when the table's
// header or entries do not lie inside its bytes.
std::optional<DISC_LAYOUT> UifTrackTableToLayout(const std::vector<uint8_t>& table, ZellRAWFile* source);

}  // namespace corv
