#pragma once
// A disc in a stand-in drive for the image library's drive readers: raw
// sectors in memory from LBA 0, answers built as a drive builds them, reads
// that fail for chosen sectors, and a log of the reads asked for.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tray/imagelib/rawcd/raw_cd_drive.h"

namespace corv::imaging_test {

struct StandInTrack {
  uint8_t control = 4;  // 4 data, 0 audio
  uint8_t mode = 1;     // data mode of READ TRACK INFORMATION
  uint32_t start = 0;   // LBA
  uint32_t length = 0;  // [sectors]
};

class StandInDisc : public RawCdDrive {
 public:
  // `sectors` raw 2352-byte sectors; the tracks describe them (one session).
  StandInDisc(std::vector<uint8_t> raw, std::vector<StandInTrack> tracks)
      : raw_(std::move(raw)), tracks_(std::move(tracks)) {}

  bool present = true;
  bool cd_read_feature = true;
  bool full_toc = true;
  std::set<uint32_t> failing;  // sectors whose reads fail
  std::vector<std::pair<uint32_t, uint32_t>> raw_reads;  // (lba, count) asked for

  uint32_t sector_count() const { return uint32_t(raw_.size() / 2352); }

  bool TestUnitReady(bool* p) override {
    *p = present;
    return true;
  }
  bool ReadCapacity(uint32_t* last) override;
  bool HasFeature(uint16_t feature) override { return cd_read_feature && feature == kFeatureCdReadId; }
  bool ReadRaw(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) override;
  bool ReadUser(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) override;
  bool ReadFullToc(uint8_t session, std::vector<uint8_t>* answer) override;
  bool ReadDiscInformation(std::vector<uint8_t>* answer) override;
  bool ReadTrackInformation(uint32_t track, std::vector<uint8_t>* answer) override;

 private:
  bool fails(uint32_t lba, uint32_t count) const;
  std::vector<uint8_t> raw_;
  std::vector<StandInTrack> tracks_;
};

// `count` Mode 1 sectors from LBA 0 whose user data differs per sector.
std::vector<uint8_t> mode1_sectors(uint32_t count);

}  // namespace corv::imaging_test
