#pragma once
// The volume stream of a DAA image read straight from its volume files
// (each opened once and kept open), for the daemon, which has nobody to ask
// for a missing volume: a volume that cannot be opened fails the open.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/daa/daa_volume_names.h"
#include "shared/uif/byte_source.h"
#include "shared/uif/file_byte_source.h"

namespace corv {

// The first volume's path for `path` (itself when it holds "DAA", the
// derived name when it holds "DAA VOL"); nullopt when it is neither or the
// name maps to none. The file at `path` is read.
std::optional<std::string> DaaFirstVolumeFor(const std::string& path);

// Volumes of the set whose first volume is `first_path`; false when that
// file cannot be read or has no usable header.
bool PlanDaaVolumeSet(const std::string& first_path, std::vector<DaaVolume>* volumes);

class DaaVolumeFiles final : public UifByteSource {
 public:
  // Opens every volume of the set `path` belongs to; nullptr when one cannot be opened.
  static std::unique_ptr<DaaVolumeFiles> Open(const std::string& path);

  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  struct Piece {
    std::unique_ptr<FileByteSource> file;
    uint64_t file_offset = 0;
    uint64_t stream_offset = 0;
    uint64_t length = 0;
  };
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

}  // namespace corv
