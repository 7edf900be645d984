#pragma once
// The stream of an NRG image of a disc with 2352-byte sectors, read from the
// drive as it is asked for (the whole disc is never held in memory): image
// sector u (absolute frame u) covers bytes u x 2352 to (u + 1) x 2352 and is
// read at logical block u - 150 when it lies in a track or in a track's
// pregap; every other sector is zeros; after the raw stream and the 150
// sectors before logical block 0 comes the chunk tail.
//
// The part of a pregap before logical block 0 (track 1's) reads as zeros
// without asking the drive: a read that started there and ran on past block 0
// would fail as a whole and blank sectors the drive can deliver.
#include <cstdint>
#include <vector>

#include "tray/imagelib/layout/zell_track.h"
#include "tray/imagelib/rawcd/raw_cd_drive.h"

namespace corv::app {

class NrgLayoutStream {
 public:
  // `raw_sectors`: the drive stream's size in sectors; `transfer`: bytes per
  // drive command; `tail`: the chunk tail. `drive` must outlive the stream.
  NrgLayoutStream(RawCdDrive& drive, const std::vector<ZELL_TRACK_STRUCTURE>& entries, uint64_t raw_sectors,
                  uint32_t transfer, std::vector<uint8_t> tail);

  uint64_t size() const { return data_end_ + tail_.size(); }
  uint64_t data_end() const { return data_end_; }
  // Copies `count` bytes from `offset` into `out`; returns the bytes
  // delivered (short only at the end of the stream).
  uint32_t read(uint8_t* out, uint64_t offset, uint32_t count);

 private:
  struct Range {
    uint64_t first, end;  // image sectors [first, end)
  };
  // Sectors [u, end of the run) that can be read together; false for a
  // sector outside every range (zeros).
  bool readable_run(uint64_t u, uint64_t* run_end) const;
  // Makes sure the scratch run holds sector u; false when it is zeros.
  const uint8_t* sector(uint64_t u);

  RawCdDrive& drive_;
  std::vector<Range> ranges_;
  uint64_t data_end_;
  uint32_t piece_;  // [sectors] per drive command
  std::vector<uint8_t> tail_;
  std::vector<uint8_t> scratch_;
  uint64_t scratch_first_ = 0, scratch_count_ = 0;
};

}  // namespace corv::app
