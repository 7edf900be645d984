// READ CD family for the track-table model. Each track entry says which parts
// of its sectors the data file holds (sync, header, subheader, user data,
// EDC/ECC, stored in that order without gaps from file offset + stride x n);
// the parts it lacks are generated: sync, the header from the LBA and the
// header template's mode byte, the subheader from its template, and EDC/ECC
// when they are asked for and cannot be copied.
#include <algorithm>
#include <cstring>
#include <limits>

#include "driver/image/mmc/answer_bytes.h"
#include "driver/image/mmc/sector_output.h"
#include "driver/image/track_table/track_table_source.h"
#include "shared/cdsector/raw_sector.h"

namespace ondrel {

namespace cds = corv::cdsector;
using mmc::SectorOutput;

namespace {

constexpr uint32_t kAudioSectorSize = 2352;

// Outcome of one sector: done, the buffer is full (stop with success), or a
// read_code failure.
constexpr uint32_t kBufferFull = 0xFFFFFFFFu;

bool stored(int32_t presence) { return presence != corv::zvx_track::kNotStored; }

struct Request {
  uint32_t expected_type;
  bool sync, header, subheader, user, edc_ecc, c2;
};

// at + n, staying at the largest offset (past any file) instead of wrapping.
uint64_t offset_plus(uint64_t at, uint64_t n) {
  uint64_t r = 0;
  return __builtin_add_overflow(at, n, &r) ? std::numeric_limits<uint64_t>::max() : r;
}

// Reads `n` bytes at file offset `at` through the source; false on a short read.
bool read_exact(ImageSource& source, uint64_t at, uint8_t* to, std::size_t n) {
  if (n == 0) return true;
  if (at > uint64_t(std::numeric_limits<int64_t>::max())) return false;
  uint32_t got = 0;
  source.read_bytes(int64_t(at), to, uint32_t(n), &got);
  return got == n;
}

// One data sector of entry `e` at logical block `lba`, stored at `at`.
uint32_t read_data_sector(ImageSource& source, const corv::ZVX_TRACK_STRUCTURE& e, uint32_t lba, uint64_t at,
                          const Request& r, SectorOutput& out) {
  const bool sync_s = stored(e.sync_stored);
  const bool header_s = stored(e.header_stored);
  const bool sub_s = stored(e.subheader_stored);
  const bool user_s = stored(e.user_data_stored);
  const bool edc_s = stored(e.edc_ecc_stored);

  // The sector assembled in ECMA-130 positions; parts not read or generated
  // stay zero.
  uint8_t sector[cds::kRawSectorSize] = {};

  // Stored prefix: sync, header, and the subheader slot (which belongs to the
  // sector only when the header says Mode 2).
  uint8_t prefix[cds::kMode2UserOffset];
  const std::size_t prefix_len = (sync_s ? cds::kSyncSize : 0) + (header_s ? cds::kHeaderSize : 0) +
                                 (sub_s ? cds::kSubheaderSize : 0);
  if (!read_exact(source, at, prefix, prefix_len)) return read_code::kShortRead;
  std::size_t off = 0;
  if (sync_s) {
    std::memcpy(sector, prefix, cds::kSyncSize);
    off += cds::kSyncSize;
  } else {
    cds::write_sync(sector);
  }
  if (header_s) {
    std::memcpy(sector + cds::kHeaderOffset, prefix + off, cds::kHeaderSize);
    off += cds::kHeaderSize;
  } else {
    cds::write_header(sector + cds::kHeaderOffset, int32_t(lba), e.header_template[3]);
  }
  const bool mode2 = sector[cds::kHeaderOffset + 3] == 2;
  if (mode2) {
    if (sub_s) {
      std::memcpy(sector + cds::kSubheaderOffset, prefix + off, cds::kSubheaderSize);
      off += cds::kSubheaderSize;
    } else {
      std::memcpy(sector + cds::kSubheaderOffset, e.subheader_template.data(), cds::kSubheaderSize);
    }
  }
  const bool form2 = mode2 && (sector[cds::kSubheaderOffset + 2] & cds::kSubmodeForm2) != 0;

  // Expected sector type against what the sector is.
  if (mode2) {
    if (r.expected_type != mmc::kTypeAny && r.expected_type != mmc::kTypeMode2Formless &&
        r.expected_type != (form2 ? mmc::kTypeMode2Form2 : mmc::kTypeMode2Form1)) {
      return read_code::kMismatch;
    }
  } else if (r.expected_type != mmc::kTypeAny && r.expected_type != mmc::kTypeMode1) {
    return read_code::kMismatch;
  }

  const std::size_t user_offset = mode2 ? cds::kMode2UserOffset : cds::kMode1UserOffset;
  const std::size_t user_size = form2 ? cds::kForm2UserDataSize : cds::kUserDataSize;
  const std::size_t edc_size = form2 ? cds::kForm2EdcSize : (mode2 ? cds::kForm1EdcEccSize : cds::kMode1EdcEccSize);
  const bool want_subheader = mode2 && r.subheader;
  const bool generated = !header_s || (mode2 && !sub_s);
  const bool build = r.edc_ecc && (generated || !edc_s);

  // What must come from the file, and the one read of user data and EDC/ECC
  // (adjacent in the file) that brings it.
  const bool need_user = r.user || build;
  const bool need_edc = !build && edc_s && (r.edc_ecc || (form2 && r.user));
  if (need_user && !user_s) return read_code::kNotStored;
  if (!build && r.edc_ecc && !edc_s) return read_code::kNotStored;
  const uint64_t body_at = offset_plus(at, off);
  if (need_user && !need_edc) {
    if (!read_exact(source, body_at, sector + user_offset, user_size)) return read_code::kShortRead;
  } else if (need_edc) {
    const std::size_t skip = user_s ? user_size : 0;
    if (need_user) {
      if (!read_exact(source, body_at, sector + user_offset, user_size + edc_size)) return read_code::kShortRead;
    } else if (!read_exact(source, offset_plus(body_at, skip), sector + user_offset + user_size, edc_size)) {
      return read_code::kShortRead;
    }
  }

  if (build) {
    if (form2) {
      std::memset(sector + cds::kForm2EdcOffset, 0, cds::kForm2EdcSize);
    } else if (mode2) {
      cds::finish_mode2_form1(sector);
    } else {
      cds::finish_mode1(sector);
    }
  }

  if (r.sync && !out.append(sector, cds::kSyncSize)) return kBufferFull;
  if (r.header && !out.append(sector + cds::kHeaderOffset, cds::kHeaderSize)) return kBufferFull;
  if (want_subheader && !out.append(sector + cds::kSubheaderOffset, cds::kSubheaderSize)) return kBufferFull;
  // Form 2 user data always carries the 4 EDC bytes after it (zero when the
  // file holds none and they were not built).
  const std::size_t user_part = form2 ? user_size + edc_size : user_size;
  if (r.user && !out.append(sector + user_offset, user_part)) return kBufferFull;
  if (r.edc_ecc) {
    const std::size_t tail_at = user_offset + (r.user ? user_part : user_size);
    if (!out.append(sector + tail_at, cds::kRawSectorSize - tail_at)) return kBufferFull;
  }
  return read_code::kOk;
}

}  // namespace

uint32_t TrackTableSource::read_sectors(uint32_t expected_type, uint8_t flags, uint32_t lba, uint32_t count,
                                        uint8_t* buffer, uint32_t buffer_length, uint32_t* sectors_done,
                                        uint32_t* bytes) {
  *sectors_done = 0;
  *bytes = 0;
  if (!is_open()) return read_code::kNotOpen;
  if (flags == 0) return read_code::kOk;
  const Request r{expected_type,
                  (flags & mmc::kFlagSync) != 0,
                  (flags & mmc::kFlagHeader) != 0,
                  (flags & mmc::kFlagSubheader) != 0,
                  (flags & mmc::kFlagUserData) != 0,
                  (flags & mmc::kFlagEdcEcc) != 0,
                  (flags & mmc::kFlagC2Mask) != 0};
  const AdoptedTrackTable& t = *table_;
  SectorOutput out(buffer, buffer_length);
  uint32_t done = 0;
  auto finish = [&](uint32_t code) {
    *sectors_done = done;
    *bytes = code == read_code::kOk ? out.used() : 0;
    return code;
  };

  while (done < count) {
    const uint64_t a = uint64_t(lba) + done;
    if (a > std::numeric_limits<uint32_t>::max()) return finish(read_code::kRange);
    const int index = t.find_track_for_read(uint32_t(a));
    if (index < 0) return finish(read_code::kRange);
    const corv::ZVX_TRACK_STRUCTURE& e = t.entries[std::size_t(index)];
    const int64_t start = t.lba_of(e);
    const uint64_t available = uint64_t(start + int64_t(e.length) - int64_t(a));
    const uint32_t run = uint32_t(std::min<uint64_t>(count - done, available));
    const bool audio = !e.is_data();
    if (audio ? (expected_type != mmc::kTypeAny && expected_type != mmc::kTypeCdda)
              : expected_type == mmc::kTypeCdda) {
      return finish(read_code::kMismatch);
    }
    for (uint32_t k = 0; k < run; ++k, ++done) {
      const uint32_t sector_lba = uint32_t(a) + k;
      const uint64_t at = offset_plus(e.file_offset, uint64_t(e.stride) * uint64_t(int64_t(sector_lba) - start));
      if (audio) {
        // Audio: the stored 2352 bytes, whatever the flags ask for.
        if (!out.fits(kAudioSectorSize)) return finish(read_code::kOk);
        if (!read_exact(*this, at, out.take(kAudioSectorSize), kAudioSectorSize)) {
          return finish(read_code::kShortRead);
        }
      } else {
        const uint32_t code = read_data_sector(*this, e, sector_lba, at, r, out);
        if (code == kBufferFull) return finish(read_code::kOk);
        if (code != read_code::kOk) return finish(code);
      }
      if (r.c2 && !out.append_zeros(cds::kC2Size)) return finish(read_code::kOk);
    }
  }
  return finish(read_code::kOk);
}

}  // namespace ondrel
