#include "tests/imaging/stand_in_disc.h"

#include <algorithm>
#include <cstring>

#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"

namespace corv::imaging_test {

bool StandInDisc::fails(uint32_t lba, uint32_t count) const {
  // The sum is widened to 64 bits so that a start near the top of the range plus a count cannot
  // wrap around and pass the check.
  if (uint64_t(lba) + count > sector_count()) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (failing.count(lba + i) != 0) return true;
  return false;
}

bool StandInDisc::ReadCapacity(uint32_t* last) {
  // An absent disc or zero sectors means no capacity. Otherwise the last LBA is one below the
  // sector count.
  if (!present || sector_count() == 0) return false;
  *last = sector_count() - 1;
  return true;
}

bool StandInDisc::ReadRaw(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) {
  raw_reads.emplace_back(lba, count);
  // Raw reads are refused without the CD Read feature, when the buffer is smaller than count *
  // 2352, or when fails() objects.
  if (!cd_read_feature || size < std::size_t(count) * 2352 || fails(lba, count)) return false;
  std::memcpy(buffer, raw_.data() + std::size_t(lba) * 2352, std::size_t(count) * 2352);
  return true;
}

bool StandInDisc::ReadUser(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) {
  if (size < std::size_t(count) * 2048 || fails(lba, count)) return false;
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(buffer + std::size_t(i) * 2048, raw_.data() + std::size_t(lba + i) * 2352 + 16, 2048);
  return true;
}

bool StandInDisc::ReadFullToc(uint8_t, std::vector<uint8_t>* answer) {
  if (!full_toc) return false;
  // The reply is a 4-byte header followed by 11-byte descriptors. Point A0 gives the first track
  // (1), A1 the last track number, A2 the lead-out at the sector count, and then one descriptor
  // per track start.
  std::vector<uint8_t> a(4, 0);
  auto add = [&](uint8_t control, uint8_t point, uint32_t lba_or_track, bool is_address) {
    uint8_t d[11] = {1, uint8_t(0x10 | control), 0, point};
    if (is_address) {
      // Addresses get 150 frames added and are written as minutes, seconds and frames. LBA 35
      // becomes 185 frames, which is 0:02:35.
      const uint32_t f = lba_or_track + 150;
      d[8] = uint8_t(f / 4500);
      d[9] = uint8_t(f / 75 % 60);
      d[10] = uint8_t(f % 75);
    } else {
      d[8] = uint8_t(lba_or_track);
    }
    a.insert(a.end(), d, d + 11);
  };
  add(tracks_.front().control, 0xA0, 1, false);
  add(tracks_.back().control, 0xA1, uint32_t(tracks_.size()), false);
  add(tracks_.back().control, 0xA2, sector_count(), true);
  for (std::size_t i = 0; i < tracks_.size(); ++i) add(tracks_[i].control, uint8_t(i + 1), tracks_[i].start, true);
  // The stored length excludes the two length bytes themselves, and both session bytes are 1.
  store_be16(a.data(), uint16_t(a.size() - 2));
  a[2] = a[3] = 1;
  *answer = a;
  return true;
}

bool StandInDisc::ReadDiscInformation(std::vector<uint8_t>* answer) {
  answer->assign(34, 0);
  store_be16(answer->data(), 32);
  (*answer)[3] = 1;
  (*answer)[4] = 1;
  (*answer)[5] = 1;
  (*answer)[6] = uint8_t(tracks_.size());
  return true;
}

bool StandInDisc::ReadTrackInformation(uint32_t track, std::vector<uint8_t>* answer) {
  // Tracks are numbered from 1, so 0 and numbers past the list are refused.
  if (track == 0 || track > tracks_.size()) return false;
  const StandInTrack& t = tracks_[track - 1];
  answer->assign(36, 0);
  (*answer)[2] = uint8_t(track);
  (*answer)[3] = 1;
  (*answer)[5] = t.control;
  (*answer)[6] = t.mode;
  store_be32(answer->data() + 8, t.start);
  store_be32(answer->data() + 24, t.length);
  return true;
}

std::vector<uint8_t> mode1_sectors(uint32_t count) {
  std::vector<uint8_t> raw(std::size_t(count) * 2352);
  std::vector<uint8_t> user(2048);
  for (uint32_t lba = 0; lba < count; ++lba) {
    // User bytes depend on both the LBA and the position, so each sector differs from the others
    // and a misplaced sector shows up in comparisons.
    for (std::size_t i = 0; i < user.size(); ++i) user[i] = uint8_t(lba * 7 + i * 13 + 1);
    cdsector::encode_mode1(raw.data() + std::size_t(lba) * 2352, int32_t(lba), user.data());
  }
  return raw;
}

}  // namespace corv::imaging_test
