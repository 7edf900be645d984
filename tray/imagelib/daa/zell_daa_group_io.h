#pragma once
// ZellDAAGroupIO: the volume stream of a DAA image (see
// shared/daa/daa_volume_names.h): the first volume whole, then each further
// volume from byte 100. Opened on any volume of the set. A further volume
// that cannot be opened is asked for through the owner's hook (code 50).
#include <cstdint>

#include "tray/imagelib/daa/zell_group_io.h"

namespace corv {

// Error codes of ZellDAAGroupIO.
inline constexpr uint32_t kDaaGroupNoError = 0;
inline constexpr uint32_t kDaaGroupOpenFailed = 1;   // a file could not be opened
inline constexpr uint32_t kDaaGroupShortRead = 2;
inline constexpr uint32_t kDaaGroupNotDaa = 3;       // not a DAA file, or a volume name that maps to none
inline constexpr uint32_t kDaaGroupCannotGroup = 4;  // opening the group failed

// Size of the name buffer handed to the hook [bytes].
inline constexpr std::size_t kDaaVolumeNameBuffer = 1024;

class ZellDAAGroupIO : public ZellGroupIO {
 public:
  using ZellGroupIO::ZellGroupIO;

  bool Open(const char* path, const char* mode) override;
  // Opens the entry's file; when that fails and the owner has a hook, asks
  // it (code 50) for another name as often as it supplies one; a supplied
  // name is taken when it is a DAA volume that opens. 0 bytes when the hook
  // gives up or there is none.
  std::size_t ReadPiece(ZellGroupEntry& entry, uint64_t offset, void* buffer, std::size_t length) override;

  uint32_t ErrorCode() const { return error_code_; }

 private:
  uint32_t error_code_ = kDaaGroupNoError;
};

}  // namespace corv
