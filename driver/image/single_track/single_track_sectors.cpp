// READ CD family for the single-track model. Every sector is Mode 1 or, when
// Mode 2 Form 1 is asked for, Mode 2 Form 1 with the default subheader; sync,
// header and subheader are generated, the user data comes from read_bytes at
// LBA x 2048, and EDC/ECC are computed when asked for.
#include <algorithm>
#include <cstring>

#include "driver/image/mmc/answer_bytes.h"
#include "driver/image/mmc/sector_output.h"
#include "driver/image/single_track/single_track_source.h"
#include "shared/cdsector/raw_sector.h"

namespace ondrel {

namespace cds = corv::cdsector;

using mmc::SectorOutput;

uint32_t SingleTrackSource::read_sectors(uint32_t expected_type, uint8_t flags, uint32_t lba, uint32_t count,
                                         uint8_t* buffer, uint32_t buffer_length, uint32_t* sectors_done,
                                         uint32_t* bytes) {
  *sectors_done = 0;
  *bytes = 0;
  if (!is_open()) return read_code::kNotOpen;
  bool mode2 = false;
  switch (expected_type) {
    case mmc::kTypeAny:
    case mmc::kTypeMode1: break;
    case mmc::kTypeMode2Form1: mode2 = true; break;
    default: return read_code::kUnsupportedType;
  }
  buffer_length = std::min(buffer_length, kMaxReadBytes);
  if (uint64_t(lba) + count > sector_count_) return read_code::kRange;

  const uint8_t mode_byte = mode2 ? 2 : 1;
  const std::size_t user_offset = mode2 ? cds::kMode2UserOffset : cds::kMode1UserOffset;
  const std::size_t tail_size = mode2 ? cds::kForm1EdcEccSize : cds::kMode1EdcEccSize;
  const bool want_sync = (flags & mmc::kFlagSync) != 0;
  const bool want_header = (flags & mmc::kFlagHeader) != 0;
  const bool want_subheader = mode2 && (flags & mmc::kFlagSubheader) != 0;
  const bool want_user = (flags & mmc::kFlagUserData) != 0;
  const bool want_c2 = (flags & mmc::kFlagC2Mask) != 0;

  if (!want_sync && !want_header && !want_subheader && !want_user && !want_c2 && (flags & mmc::kFlagEdcEcc) == 0) {
    *sectors_done = count;  // nothing asked for: success without data
    return read_code::kOk;
  }

  // User data alone (READ (10)/(12) and READ CD 0x10): the sectors are
  // consecutive in the logical byte space, so read every whole sector that
  // fits in the buffer with one call. A short read fails the request as the
  // per-sector path would.
  if (flags == mmc::kFlagUserData) {
    const uint32_t fit = std::min<uint32_t>(count, buffer_length / kSectorSize);
    uint32_t got = 0;
    read_bytes(int64_t(lba) * kSectorSize, buffer, fit * kSectorSize, &got);
    if (got != fit * kSectorSize) return read_code::kMismatch;
    *sectors_done = fit;
    *bytes = got;
    return read_code::kOk;
  }

  SectorOutput out(buffer, buffer_length);
  uint8_t sector[cds::kRawSectorSize];
  uint32_t done = 0;
  for (; done < count; ++done) {
    const uint32_t a = lba + done;
    // Reads the user data of sector a into `to`; false on a short read.
    auto read_user = [this, a](uint8_t* to) {
      uint32_t got = 0;
      read_bytes(int64_t(a) * kSectorSize, to, kSectorSize, &got);
      return got == kSectorSize;
    };
    uint8_t prefix[cds::kMode2UserOffset];
    cds::write_sync(prefix);
    cds::write_header(prefix + cds::kHeaderOffset, int32_t(a), mode_byte);
    std::memcpy(prefix + cds::kSubheaderOffset, cds::kDefaultForm1Subheader, cds::kSubheaderSize);

    if ((flags & mmc::kFlagEdcEcc) != 0) {
      std::memcpy(sector, prefix, user_offset);
      if (!read_user(sector + user_offset)) {
        *bytes = 0;
        return read_code::kMismatch;
      }
      if (mode2) {
        cds::finish_mode2_form1(sector);
      } else {
        cds::finish_mode1(sector);
      }
      if (want_sync && !out.append(sector, cds::kSyncSize)) break;
      if (want_header && !out.append(sector + cds::kHeaderOffset, cds::kHeaderSize)) break;
      if (want_subheader && !out.append(sector + cds::kSubheaderOffset, cds::kSubheaderSize)) break;
      if (want_user && !out.append(sector + user_offset, kSectorSize)) break;
      if (!out.append(sector + user_offset + kSectorSize, tail_size)) break;
    } else {
      if (want_sync && !out.append(prefix, cds::kSyncSize)) break;
      if (want_header && !out.append(prefix + cds::kHeaderOffset, cds::kHeaderSize)) break;
      if (want_subheader && !out.append(prefix + cds::kSubheaderOffset, cds::kSubheaderSize)) break;
      if (want_user) {
        if (!out.fits(kSectorSize)) break;
        if (!read_user(out.take(kSectorSize))) {
          *bytes = 0;
          return read_code::kMismatch;
        }
      }
    }
    if (want_c2 && !out.append_zeros(cds::kC2Size)) break;
  }
  *sectors_done = done;
  *bytes = out.used();
  return read_code::kOk;
}

}  // namespace ondrel
