/*
 * Presents the disc in a drive as a byte stream of 2352-byte raw sectors. AttachDrive sets the
 * stream size from READ CAPACITY and decides whether READ CD is tried. Read splits each request
 * into partial sectors, which go through a one-sector buffer, and runs of whole sectors up to the
 * transfer size. Each piece is fetched by ReadGroup from the cache, whose fill callback
 * FillFromDrive sends the drive commands. Close resets the position, size and cache but never
 * deletes the drive, which is not owned.
 */
#include "tray/imagelib/rawcd/zell_raw_cd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "shared/cdsector/raw_sector.h"

namespace corv {
namespace {
constexpr uint32_t kRaw = 2352;
constexpr uint32_t kUser = 2048;
}  // namespace

// The cache calls back into this object, so a fill reads drive_ and raw_reading_ as they are at
// fill time, not as they were at construction.
ZellRAWCD::ZellRAWCD()
    : cache_([this](uint32_t lba, uint32_t count, uint8_t* out) { return FillFromDrive(lba, count, out); }) {}

ZellRAWCD::~ZellRAWCD() = default;

// Always fails: a stream gets its drive only through AttachDrive.
bool ZellRAWCD::Open(const char*, const char*) { return false; }

void ZellRAWCD::Close() {
  drive_ = nullptr;
  position_ = 0;
  size_ = 0;
  cache_.Clear();
}

bool ZellRAWCD::IsOpen() const { return drive_ != nullptr; }

bool ZellRAWCD::AttachDrive(RawCdDrive* drive, uint32_t maximum_transfer) {
  // Closing first empties the cache, so sectors cached from an earlier drive are never served for
  // the new one.
  Close();
  if (drive == nullptr) return false;
  drive_ = drive;
  uint32_t last_lba = 0;
  // For example, last_lba 359,999 gives 360,000 sectors and a size of 846,720,000 bytes. A failed
  // READ CAPACITY gives size 0: the attach still succeeds, but every Read returns 0.
  const uint64_t capacity = drive->ReadCapacity(&last_lba) ? uint64_t(last_lba) + 1 : 0;
  size_ = capacity * kRaw;
  raw_reading_ = drive->HasFeature(kFeatureMultiReadId) || drive->HasFeature(kFeatureCdReadId);
  maximum_transfer_ = maximum_transfer;
  return true;
}

int ZellRAWCD::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = int64_t(size_); break;
    default: return 1;
  }
  // Out-of-range targets land on 0 or on size rather than failing; an unknown origin returns 1 and
  // leaves the position as it was.
  position_ = std::clamp<int64_t>(base + offset, 0, int64_t(size_));
  return 0;
}

int64_t ZellRAWCD::Tell() { return position_; }

std::size_t ZellRAWCD::Write(const void*, std::size_t, std::size_t) { return 0; }

bool ZellRAWCD::FillFromDrive(uint32_t lba, uint32_t count, uint8_t* out) {
  if (drive_ == nullptr) return false;
  const std::size_t bytes = std::size_t(count) * kRaw;
  // A failed READ CD does not fail the fill; it falls through to the per-sector READ (10) path
  // below.
  if (raw_reading_ && drive_->ReadRaw(lba, count, out, bytes)) return true;
  // READ (10) of each sector's user data, wrapped into a Mode 1 raw sector.
  std::vector<uint8_t> user(kUser);
  for (uint32_t i = 0; i < count; ++i) {
    // An unreadable sector becomes zero user data but is still encoded, so this path always
    // returns true.
    if (!drive_->ReadUser(lba + i, 1, user.data(), user.size())) std::fill(user.begin(), user.end(), 0);
    cdsector::encode_mode1(out + std::size_t(i) * kRaw, int32_t(lba + i), user.data());
  }
  return true;
}

void ZellRAWCD::ReadGroup(uint32_t lba, uint32_t count, uint8_t* out) {
  // A short Get means a fill failed; the whole group then reads as zeros, and the caller's byte
  // count is not reduced.
  if (cache_.Get(lba, count, out) != count) std::memset(out, 0, std::size_t(count) * kRaw);
}

std::size_t ZellRAWCD::Read(void* buffer, std::size_t element_size, std::size_t count) {
  if (drive_ == nullptr || element_size == 0) return 0;
  if (uint64_t(position_) >= size_) return 0;
  // The request is cut to the bytes left. With element_size 1000 and 2500 bytes left, n is 2500
  // and Read returns 2.
  std::size_t n = std::min<uint64_t>(uint64_t(element_size) * count, size_ - uint64_t(position_));
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const std::size_t total = n;
  // Whole sectors per command: 65,536 bytes gives 27, since 28 x 2352 = 65,856. A transfer below
  // 2352, including 0, still gives 1.
  const uint32_t group = std::max<uint32_t>(1, maximum_transfer_ / kRaw);
  std::vector<uint8_t> one(kRaw);
  while (n > 0) {
    const uint64_t pos = uint64_t(position_);
    const uint32_t sector = uint32_t(pos / kRaw);
    const std::size_t within = std::size_t(pos % kRaw);
    // Taken when the position is inside a sector, or when less than one whole sector is wanted.
    if (within != 0 || n < kRaw) {
      // A partial sector goes through the one-sector buffer.
      ReadGroup(sector, 1, one.data());
      const std::size_t take = std::min<std::size_t>(kRaw - within, n);
      std::memcpy(out, one.data() + within, take);
      out += take;
      n -= take;
      position_ += int64_t(take);
      continue;
    }
    // Whole sectors go straight into the caller's buffer without a copy through the one-sector
    // buffer.
    const uint32_t whole = uint32_t(std::min<std::size_t>(n / kRaw, group));
    ReadGroup(sector, whole, out);
    const std::size_t take = std::size_t(whole) * kRaw;
    out += take;
    n -= take;
    position_ += int64_t(take);
  }
  return total / element_size;
}

}  // namespace corv
