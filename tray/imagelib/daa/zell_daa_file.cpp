/*
 * Opens a DAA image by building a ZellDAARawFile over its volume set and attaching it as the byte
 * source, so the inherited Read, Seek and Tell serve the decoded bytes; when opening fails, it
 * keeps a readable reason for FailureText.
 */
#include "tray/imagelib/daa/zell_daa_file.h"

#include <memory>

#include "tray/imagelib/daa/zell_daa_raw_file.h"

namespace corv {
namespace {

// Maps a group error code to a message; any other code, kDaaGroupNoError included, gets the
// generic text.
const char* GroupErrorText(uint32_t code) {
  switch (code) {
    case kDaaGroupOpenFailed: return "a DAA volume file could not be opened";
    case kDaaGroupShortRead: return "a DAA volume file is too short";
    case kDaaGroupNotDaa: return "not a DAA image, or a volume name that names no first volume";
    case kDaaGroupCannotGroup: return "the DAA volumes could not be joined";
    default: return "the DAA image could not be opened";
  }
}

}  // namespace

bool ZellDAAFile::Open(const char* path, const char* mode) {
  if (IsOpen()) Close();
  cancelled_ = 0;
  failure_.clear();
  auto raw = std::make_unique<ZellDAARawFile>(this);
  if (!raw->Open(path, mode)) {
    // A group failure takes precedence: the decoder's status text is used only when the volume set
    // itself opened.
    failure_ = raw->GroupError() != kDaaGroupNoError ? GroupErrorText(raw->GroupError()) : DaaStatusText(raw->Status());
    return false;
  }
  // The decoded size is measured by seeking to the end, and the position is set back to 0 before
  // the source is attached.
  raw->Seek(0, kSeekEnd);
  const int64_t end = raw->Tell();
  raw->Seek(0, kSeekStart);
  AttachSource(std::move(raw));
  size_ = uint64_t(end);
  return true;
}

}  // namespace corv
