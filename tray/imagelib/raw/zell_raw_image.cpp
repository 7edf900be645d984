/*
 * Presents a disc layout as one seekable byte stream of 2352-byte raw sectors. AttachLayout copies
 * and checks the layout, decodes its ADR-1 track entries into Tracks with LBAs relative to track
 * 1, and rewrites every entry's start frames in the copy. It then binds a byte source. ReadSectors
 * walks an LBA range track by track, zero-filling pregaps and passing runs to ReadTrackRun. That
 * copies audio frames directly and sends data tracks to ReadDataRun, which rebuilds every frame
 * from stored and synthesised parts. Read maps stream bytes to sectors, serves from the cache or
 * reads ahead into it, and falls back to ReadSectorsOrZeros when a batch fails.
 */
#include "tray/imagelib/raw/zell_raw_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"
#include "tray/imagelib/file/stream_position.h"
#include "tray/imagelib/raw/raw_sector_parts.h"

namespace corv {
namespace {

constexpr std::size_t kCacheBlocks = 8;
// A cache miss shorter than this many sectors is widened to it, so small sequential reads hit the
// cache afterwards.
constexpr uint32_t kReadAheadSectors = 16;
// A stream read is served in pieces of at most this many sectors, so one
// large read does not build (and cache) one block of any size.
constexpr uint64_t kMaxBlockSectors = 1024;
// Sectors read from the source in one call while building a run.
constexpr uint32_t kSourceBatch = 64;
// Up to this stride ReadDataRun reads 64 sectors per source call, at most 63 x 16384 bytes plus
// one sector's span, about 1 MiB of scratch; above it, one sector per call.
constexpr std::size_t kMaxBatchedStride = 16384;  // [bytes]
constexpr uint32_t kMaxCdFrames = 359999;  // longer layouts are DVD-sized

}  // namespace

// start is relative to track 1's start frames, so the track at those frames begins at LBA 0; end()
// is exclusive.
struct ZellRAWImage::Track {
  ZELL_TRACK_STRUCTURE entry;
  int64_t start = 0;  // LBA of the first sector
  int64_t end() const { return start + int64_t(entry.length); }
};

// The cache holds whole raw sectors and has no sector budget, only the block limit.
ZellRAWImage::ZellRAWImage() : cache_(kCacheBlocks, kRawSectorSize) {}

ZellRAWImage::~ZellRAWImage() { ZellRAWImage::Close(); }

bool ZellRAWImage::Open(const char*, const char*) { return false; }

void ZellRAWImage::Close() {
  layout_.clear();
  tracks_.clear();
  position_ = 0;
  size_ = 0;
  last_track_ = last_session_ = lead_out_ = track1_start_ = 0;
  large_disc_ = false;
  attached_ = false;
  owned_source_.reset();
  source_ = nullptr;
  cache_.Clear();
  scratch_.clear();
  // clear keeps the scratch buffer's capacity; shrink_to_fit releases it between attachments.
  scratch_.shrink_to_fit();
}

bool ZellRAWImage::IsOpen() const { return attached_; }

int ZellRAWImage::AttachLayout(const DISC_LAYOUT* layout) {
  // Starting from Close resets all state, so each failure path below only needs to Close again to
  // leave the image closed.
  Close();
  DiscLayoutView given;
  // The caller's layout is parsed in place, and only its total_length bytes are copied. The copy
  // is parsed again so that view points into layout_, which the loop then edits.
  if (layout == nullptr || !ParseDiscLayout(layout->bytes.data(), layout->bytes.size(), &given)) return kAttachNoLayout;
  layout_.assign(given.bytes, given.bytes + given.total_length);
  DiscLayoutView view;
  ParseDiscLayout(layout_.data(), layout_.size(), &view);

  uint32_t previous_session = 0;
  std::vector<Track> found;
  for (uint32_t i = 0; i < view.entry_count; ++i) {
    if (!view.entry_inside(i)) {
      Close();
      return kAttachEntryOutside;
    }
    uint8_t* bytes = layout_.data() + view.entries_offset + std::size_t(i) * zell_track::kSize;
    ZELL_TRACK_STRUCTURE e = decode_zell_track(bytes);
    // Sessions may repeat but must not decrease across entries.
    if (e.session < previous_session) {
      Close();
      return kAttachBadOrder;
    }
    // -1 marks any entry that is neither an ADR-1 track point nor the lead-out; it is also written
    // back into the copy.
    e.start_frames = -1;
    if (e.adr() == 1) {
      if (e.point == zvx_track::kPointLeadOut) {
        lead_out_ = e.address_frames();
        e.start_frames = int32_t(lead_out_);
      } else if (e.is_track_point()) {
        // Among ADR-1 track points the number must not decrease; an equal number passes.
        if (e.point < last_track_) {
          Close();
          return kAttachBadOrder;
        }
        last_track_ = e.point;
        e.start_frames = int32_t(e.address_frames());
        // If no point 1 appears, track1_start_ stays 0 and LBAs equal absolute frames.
        if (e.point == 1) track1_start_ = e.address_frames();
        found.push_back(Track{e, 0});
      }
    }
    // Every entry's start-frame field in layout_ is rewritten, which is what LayoutBytes exposes.
    store_le32(bytes + zell_track::kStartFrames.offset, uint32_t(e.start_frames));
    previous_session = e.session;
    last_session_ = e.session;
  }
  if (last_session_ == 0 || last_track_ == 0) {
    Close();
    return kAttachNoTrack;
  }
  // This runs after the walk because track1_start_ is known only once point 1 has been seen.
  // Example: track 1 at frame 150 and track 2 at 20150 give starts 0 and 20000.
  for (Track& t : found) t.start = int64_t(t.entry.address_frames()) - int64_t(track1_start_);
  tracks_ = std::move(found);

  // A data path in the layout takes precedence and is opened as an owned file, closed with the
  // image; otherwise the layout's source is borrowed, not owned.
  if (view.has_data_path) {
    owned_source_.reset(OpenRawFile(std::string(view.data_path).c_str(), "rb"));
    if (!owned_source_) {
      Close();
      return kAttachCannotOpen;
    }
    source_ = owned_source_.get();
  } else {
    if (layout->source == nullptr) {
      Close();
      return kAttachNoSource;
    }
    source_ = layout->source;
  }
  // Example: lead-out 270150 and track 1 at 150 give 270000 frames, or 635,040,000 bytes. A
  // lead-out at or before track 1 gives size 0.
  const int64_t frames = int64_t(lead_out_) - int64_t(track1_start_);
  large_disc_ = frames > kMaxCdFrames;
  size_ = frames > 0 ? uint64_t(frames) * kRawSectorSize : 0;
  position_ = 0;
  attached_ = true;
  return kAttachOk;
}

// Linear scan in layout order. Each track's own range is checked before its pregap, which is the
// entry.pregap sectors just before its start. The first match wins, so overlapping ranges resolve
// to the earlier track.
const ZellRAWImage::Track* ZellRAWImage::FindTrack(uint32_t lba, bool* in_pregap) const {
  const int64_t a = lba;
  for (const Track& t : tracks_) {
    if (a >= t.start && a < t.end()) {
      *in_pregap = false;
      return &t;
    }
    if (a < t.start && a >= t.start - int64_t(t.entry.pregap)) {
      *in_pregap = true;
      return &t;
    }
  }
  return nullptr;
}

std::size_t ZellRAWImage::SourceRead(uint64_t offset, uint8_t* out, std::size_t n) {
  if (source_ == nullptr) return 0;
  source_->Seek(int64_t(offset), kSeekStart);
  return source_->Read(out, 1, n);
}

int ZellRAWImage::ReadSectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size, uint8_t flags,
                              int expected_type) {
  if (!attached_) return kReadNoTrack;
  std::size_t used = 0;
  uint32_t i = 0;
  while (i < count) {
    const uint64_t at = uint64_t(lba) + i;
    bool in_pregap = false;
    // lba + i is computed in 64 bits; a result past UINT32_MAX finds no track.
    const Track* t = at <= UINT32_MAX ? FindTrack(uint32_t(at), &in_pregap) : nullptr;
    if (t == nullptr) return kReadNoTrack;
    // kExpectAudio requires an audio track; any other non-zero value requires a data track.
    if (expected_type != kExpectAny && (expected_type == kExpectAudio) == t->entry.is_data()) return kReadWrongType;
    if (in_pregap) {
      // Pregap sectors are not in the file: zeros of the requested size.
      std::size_t size = flags != 0 ? kRawSectorSize : 0;
      if (t->entry.is_data()) {
        const uint8_t mode = t->entry.track_mode;
        size = RequestedParts(flags, mode, mode == 2 && (t->entry.subheader_template[2] & cdsector::kSubmodeForm2))
                   .total();
      }
      // used never exceeds buffer_size, so the difference cannot wrap.
      if (buffer_size - used < size) return kReadBufferTooSmall;
      if (size != 0) std::memset(buffer + used, 0, size);
      used += size;
      ++i;
      continue;
    }
    // The run stops at the track's end, so the next pass looks up the following track or pregap.
    const uint32_t run = uint32_t(std::min<int64_t>(count - i, t->end() - int64_t(at)));
    // ReadTrackRun adds to used through the pointer, so used must not be advanced here as well.
    const int rc = ReadTrackRun(*t, at, run, buffer + used, buffer_size - used, flags, &used);
    if (rc != kReadOk) return rc;
    i += run;
  }
  return kReadOk;
}

int ZellRAWImage::ReadTrackRun(const Track& t, uint64_t lba, uint32_t count, uint8_t* out, std::size_t room,
                               uint8_t flags, std::size_t* produced) {
  if (t.entry.is_data()) return ReadDataRun(t, lba, count, out, room, flags, produced);
  // Audio: 2352 bytes of each sector straight from the file.
  if (flags == 0) return kReadOk;
  // Audio is all or nothing: any non-zero flags deliver whole frames, so the whole run must fit
  // before anything is read.
  if (room / kRawSectorSize < count) return kReadBufferTooSmall;
  const uint64_t first = t.entry.file_offset + (lba - uint64_t(t.start)) * t.entry.stride;
  // A stride equal to the frame size means the run is contiguous in the file and one read
  // suffices; other strides read frame by frame.
  if (t.entry.stride == kRawSectorSize) {
    const std::size_t bytes = std::size_t(count) * kRawSectorSize;
    if (SourceRead(first, out, bytes) != bytes) return kReadSourceError;
  } else {
    for (uint32_t j = 0; j < count; ++j) {
      if (SourceRead(first + uint64_t(j) * t.entry.stride, out + std::size_t(j) * kRawSectorSize, kRawSectorSize) !=
          kRawSectorSize)
        return kReadSourceError;
    }
  }
  *produced += std::size_t(count) * kRawSectorSize;
  return kReadOk;
}

int ZellRAWImage::ReadDataRun(const Track& t, uint64_t lba, uint32_t count, uint8_t* out, std::size_t room,
                              uint8_t flags, std::size_t* produced) {
  const ZELL_TRACK_STRUCTURE& e = t.entry;
  const uint8_t mode = e.track_mode;
  // Sectors of any other mode cannot be rebuilt and report a source error.
  if (mode != 1 && mode != 2) return kReadSourceError;
  // A non-zero mode byte in the header template overrides the track mode in synthesised headers.
  const uint8_t header_mode = e.header_template[3] != 0 ? e.header_template[3] : mode;
  const bool template_form2 = mode == 2 && (e.subheader_template[2] & cdsector::kSubmodeForm2);
  // Stored bytes of one sector; Mode 2 forms may differ when the subheader is stored.
  const std::size_t max_span = std::max(StoredParts(e, mode, false).total(), StoredParts(e, mode, true).total());
  const std::size_t stride = e.stride;
  uint8_t frame[kRawSectorSize];
  std::size_t used = 0;

  // Batches keep the scratch buffer small even for odd strides.
  const uint32_t batch = stride <= kMaxBatchedStride ? kSourceBatch : 1;
  for (uint32_t done = 0; done < count;) {
    const uint32_t k = std::min(batch, count - done);
    const uint64_t rel = lba + done - uint64_t(t.start);
    // k sectors take k-1 strides plus one sector's span. Example: 64 sectors at stride 2352 with
    // max_span 2352 read 150,528 bytes.
    const std::size_t want = std::size_t(k - 1) * stride + max_span;
    if (scratch_.size() < want) scratch_.resize(want);
    // When nothing is stored no read is made and got stays 0, so every part is synthesised. A
    // short read at the end of the file is caught per sector below through got.
    const std::size_t got = max_span == 0 ? 0 : SourceRead(e.file_offset + rel * stride, scratch_.data(), want);

    for (uint32_t j = 0; j < k; ++j) {
      const std::size_t base = std::size_t(j) * stride;
      const uint8_t* src = scratch_.data() + base;
      SectorParts stored = StoredParts(e, mode, template_form2);
      bool form2 = template_form2;
      // A stored subheader lets the sector's own submode byte (subheader byte 2) decide the form,
      // overriding the template.
      if (mode == 2 && stored.subheader != 0) {
        const std::size_t submode_at = stored.sync + stored.header + 2;
        if (base + submode_at >= got) return kReadSourceError;
        form2 = (src[submode_at] & cdsector::kSubmodeForm2) != 0;
        stored = StoredParts(e, mode, form2);
      }
      if (base + stored.total() > got && stored.total() != 0) return kReadSourceError;

      // Assemble the whole frame: stored parts from the file, the rest made.
      const uint32_t frames = uint32_t(lba + done + j + cdsector::kLbaToFrames);
      if (stored.sync) std::memcpy(frame, src, stored.sync);
      else cdsector::write_sync(frame);
      src += stored.sync;
      if (stored.header) std::memcpy(frame + cdsector::kHeaderOffset, src, stored.header);
      else cdsector::write_header_frames(frame + cdsector::kHeaderOffset, frames, header_mode);
      src += stored.header;
      if (mode == 2) {
        if (stored.subheader) std::memcpy(frame + cdsector::kSubheaderOffset, src, stored.subheader);
        else std::memcpy(frame + cdsector::kSubheaderOffset, e.subheader_template.data(), cdsector::kSubheaderSize);
        src += stored.subheader;
      }
      const SectorParts full = FullParts(mode, form2);
      const std::size_t user_at = mode == 2 ? cdsector::kMode2UserOffset : cdsector::kMode1UserOffset;
      if (stored.user) std::memcpy(frame + user_at, src, stored.user);
      else std::memset(frame + user_at, 0, full.user);
      src += stored.user;
      const std::size_t edc_at = user_at + full.user;
      const SectorParts asked = RequestedParts(flags, mode, form2);
      // EDC/ECC is copied when stored, and computed only when it is missing and asked for. The
      // finish step works on the assembled frame, so it follows all earlier parts.
      if (stored.edc_ecc) {
        std::memcpy(frame + edc_at, src, stored.edc_ecc);
      } else if (asked.edc_ecc != 0) {
        if (mode == 1) cdsector::finish_mode1(frame);
        else if (form2) cdsector::finish_mode2_form2(frame);
        else cdsector::finish_mode2_form1(frame);
      }

      // Deliver the requested parts in their order.
      if (room - used < asked.total()) return kReadBufferTooSmall;
      uint8_t* dst = out + used;
      auto put = [&dst](const uint8_t* from, std::size_t n) {
        if (n == 0) return;
        std::memcpy(dst, from, n);
        dst += n;
      };
      // A request for all parts takes the frame in one copy. Otherwise the requested parts are
      // packed back to back; for example, the Mode 1 header plus user data gives 4 + 2048 = 2052
      // bytes.
      if (asked.total() == kRawSectorSize) {
        put(frame, kRawSectorSize);
      } else {
        put(frame, asked.sync);
        put(frame + cdsector::kHeaderOffset, asked.header);
        put(frame + cdsector::kSubheaderOffset, asked.subheader);
        put(frame + user_at, asked.user);
        put(frame + edc_at, asked.edc_ecc);
      }
      used += asked.total();
    }
    done += k;
  }
  *produced += used;
  return kReadOk;
}

int ZellRAWImage::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = int64_t(size_); break;
    // An unknown origin returns 1 and leaves the position unchanged.
    default: return 1;
  }
  int64_t target;
  // If base + offset overflows, the target saturates to 0 or to the size, following the offset's
  // sign.
  if (!OffsetPosition(base, offset, &target)) target = offset < 0 ? 0 : int64_t(size_);
  position_ = std::clamp<int64_t>(target, 0, int64_t(size_));
  return 0;
}

int64_t ZellRAWImage::Tell() { return position_; }

std::size_t ZellRAWImage::Write(const void*, std::size_t, std::size_t) { return 0; }

void ZellRAWImage::ReadSectorsOrZeros(uint64_t first, uint64_t last, uint64_t pos, uint8_t* out, std::size_t n) {
  // One unreadable sector must not take its readable neighbours with it:
  // each sector is read on its own, and only the ones that fail read as zeros.
  uint8_t sector[kRawSectorSize];
  for (uint64_t s = first; s <= last; ++s) {
    // begin and end clip each sector to the requested window, so the first and last sectors may
    // give only part of their frame.
    const uint64_t begin = std::max(pos, s * kRawSectorSize);
    const uint64_t end = std::min<uint64_t>(pos + n, (s + 1) * kRawSectorSize);
    if (ReadSectors(uint32_t(s), 1, sector, sizeof sector, kPartsAll, kExpectAny) != kReadOk)
      std::memset(sector, 0, sizeof sector);
    std::memcpy(out + (begin - pos), sector + (begin - s * kRawSectorSize), std::size_t(end - begin));
  }
}

std::size_t ZellRAWImage::Read(void* buffer, std::size_t element_size, std::size_t count) {
  if (!attached_ || buffer == nullptr || element_size == 0) return 0;
  // Refuses a byte count that would overflow size_t.
  if (count > SIZE_MAX / element_size) return 0;
  const uint64_t pos0 = uint64_t(position_);
  if (pos0 >= size_) return 0;
  // A read is cut at the stream's end, so it returns fewer bytes near the end.
  const std::size_t n = std::size_t(std::min<uint64_t>(element_size * count, size_ - pos0));
  const uint64_t total_sectors = size_ / kRawSectorSize;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const uint64_t pos = uint64_t(position_);
    const uint64_t g = pos / kRawSectorSize;
    // Each piece ends at the request's end or kMaxBlockSectors sectors past its first sector,
    // whichever comes first. Example: position 2352 x 10 + 100 with 5000 bytes left covers sectors
    // 10 to 12.
    const uint64_t piece_end = std::min<uint64_t>(pos + (n - done), (g + kMaxBlockSectors) * kRawSectorSize);
    const std::size_t piece = std::size_t(piece_end - pos);
    const uint64_t r = (piece_end - 1) / kRawSectorSize;
    if (const ZELL_CACHE_BLOCK* block = cache_.Find(g, r)) {
      std::memcpy(out + done, block->data.data() + (pos - block->first * kRawSectorSize), piece);
    } else {
      uint64_t k = r - g + 1;
      // A short miss is widened to 16 sectors unless that would pass the last sector; near the end
      // only the exact range is read.
      if (k < kReadAheadSectors && g + kReadAheadSectors <= total_sectors) k = kReadAheadSectors;
      std::vector<uint8_t> data(std::size_t(k) * kRawSectorSize);
      if (ReadSectors(uint32_t(g), uint32_t(k), data.data(), data.size(), kPartsAll, kExpectAny) == kReadOk) {
        std::memcpy(out + done, data.data() + (pos - g * kRawSectorSize), piece);
        // The block is cached only after the whole batch has been read successfully.
        cache_.Insert(g, g + k - 1, std::move(data));
      } else {
        // A failed batch is not cached. The per-sector fallback zero-fills the bad sectors, so the
        // piece still counts as read.
        ReadSectorsOrZeros(g, r, pos, out + done, piece);
      }
    }
    done += piece;
    position_ += int64_t(piece);
  }
  return done;
}

}  // namespace corv
