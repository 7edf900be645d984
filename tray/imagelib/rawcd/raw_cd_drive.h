#pragma once
// What the image library asks of a CD/DVD drive: the few MMC commands its
// drive readers send. The tray program's device layer implements it over a
// drive handle; tests implement it with stand-in discs. Every operation
// answers false when the command failed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corv {

class RawCdDrive {
 public:
  virtual ~RawCdDrive() = default;
  // TEST UNIT READY: *present is whether a disc is in the drive.
  virtual bool TestUnitReady(bool* present) = 0;
  // READ CAPACITY: the last logical block.
  virtual bool ReadCapacity(uint32_t* last_lba) = 0;
  // GET CONFIGURATION (current features): whether `feature` is present.
  virtual bool HasFeature(uint16_t feature) = 0;
  // READ CD of `count` whole raw sectors (2352 bytes each) from `lba`.
  virtual bool ReadRaw(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) = 0;
  // READ (10) of `count` 2048-byte sectors from `lba`.
  virtual bool ReadUser(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) = 0;
  // READ TOC format 2 of `session`: the raw answer.
  virtual bool ReadFullToc(uint8_t session, std::vector<uint8_t>* answer) = 0;
  // READ DISC INFORMATION: the raw answer.
  virtual bool ReadDiscInformation(std::vector<uint8_t>* answer) = 0;
  // READ TRACK INFORMATION of track number `track`: the raw answer.
  virtual bool ReadTrackInformation(uint32_t track, std::vector<uint8_t>* answer) = 0;
};

inline constexpr uint16_t kFeatureMultiReadId = 0x001D;
inline constexpr uint16_t kFeatureCdReadId = 0x001E;

}  // namespace corv
