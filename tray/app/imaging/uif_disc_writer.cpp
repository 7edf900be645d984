// UIF writer of a disc: a DVD or a CD with one data track as a plain stream
// of its data sectors (image type 8); any other CD as an NRG image with
// 2352-byte sectors, its track table and the descriptor kind NRG.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/crypto/secure_clear.h"
#include "shared/records/endian.h"
#include "tray/app/device/layer_raw_cd_drive.h"
#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/nrg_chunk_tail.h"
#include "tray/app/imaging/nrg_layout_stream.h"
#include "tray/app/imaging/read_results.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/rawcd/zell_raw_cd_image_file.h"
#include "tray/imagelib/uif/uif_write_options.h"
#include "tray/imagelib/uif/write_uif_image.h"

namespace corv::app {
namespace {

constexpr uint32_t kUser = 2048;
constexpr uint32_t kRaw = 2352;
constexpr uint32_t kFirstDescriptor = 16;
constexpr uint64_t kBeforeBlockZero = 150ull * kRaw;  // [bytes] 352800
constexpr uint32_t kDescriptorKindNrg = 4;
// The track table is this header followed by one entry per track entry: with 3 entries it takes 64
// + 3 * 68 = 268 bytes.
constexpr std::size_t kTrackTableHeader = 64;
constexpr std::size_t kTrackTableEntry = 68;

// State of stream_source for one run; `one` is a single 2048-byte scratch sector for reads that do
// not cover a whole sector.
struct StreamSource {
  ImageRun* run;
  uint64_t end_sector;  // [2048-byte sectors]
  std::vector<uint8_t> one;
};

// Points at locals of write_uif_image_from_disc, which outlive the WriteUifImage call that uses
// them.
struct LayoutSource {
  ImageRun* run;
  NrgLayoutStream* stream;
  const std::vector<ZELL_TRACK_STRUCTURE>* entries;
};

// Reports progress in 2048-byte sectors, skipped while the total is under one sector, and returns
// 0 once the run is cancelled, 1 otherwise.
uint8_t on_progress(void* context, uint64_t total, uint64_t done) {
  ImageRun* run = static_cast<ImageRun*>(context);
  if (total / kUser != 0) run->progress.set_all(total / kUser, 0, done / kUser);
  return run->cancelled() ? 0 : 1;
}

// Reads user-data bytes [offset, offset + count) of the disc; zeros where a
// read fails.
uint32_t read_user_bytes(StreamSource& s, uint8_t* out, uint64_t offset, uint32_t count) {
  // Reads stop at the end of the stream: an offset past it yields 0 bytes, and a longer count is
  // cut short.
  const uint64_t end = s.end_sector * kUser;
  if (offset >= end) return 0;
  count = uint32_t(std::min<uint64_t>(count, end - offset));
  CdcCommands& drive = s.run->drive;
  const uint32_t piece = std::max<uint32_t>(1, s.run->transfer_size / kUser);
  uint32_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    const uint32_t lba = uint32_t(at / kUser);
    const std::size_t within = std::size_t(at % kUser);
    // An unaligned start or a tail under one sector goes through `one`: offset 3000 with count
    // 5000 copies 1096 bytes of sector 1, reads sector 2 whole, then copies 1856 bytes of sector
    // 3.
    if (within != 0 || count - done < kUser) {
      const std::size_t n = std::min<std::size_t>(kUser - within, count - done);
      if (!drive.read_sectors(lba, 1, s.one.data(), kUser)) std::fill(s.one.begin(), s.one.end(), 0);
      std::memcpy(out + done, s.one.data() + within, n);
      done += uint32_t(n);
      continue;
    }
    // Whole sectors go straight into the caller's buffer, up to transfer_size bytes per read, and
    // a failed read leaves zeros.
    const uint32_t n = std::min<uint32_t>(piece, (count - done) / kUser);
    if (!drive.read_sectors(lba, n, out + done, std::size_t(n) * kUser))
      std::memset(out + done, 0, std::size_t(n) * kUser);
    done += n * kUser;
  }
  return done;
}

uint8_t stream_source(void* user, int operation, void* buffer, uint32_t) {
  StreamSource& s = *static_cast<StreamSource*>(user);
  switch (operation) {
    // The total is the user-data size in bytes; the last parameter is not used by this source.
    case kUifSourceTotalSize: *static_cast<uint64_t*>(buffer) = s.end_sector * kUser; return 1;
    case kUifSourceRead: {
      auto* r = static_cast<UifSourceReadRequest*>(buffer);
      r->byte_count = read_user_bytes(s, r->destination, r->offset, r->byte_count);
      return 1;
    }
    case kUifSourceTrackTable: return 0;  // none: the image is of type 8
    case kUifSourceDescriptor: return 1;
    default: return 0;
  }
}

uint8_t layout_source(void* user, int operation, void* buffer, uint32_t length) {
  LayoutSource& s = *static_cast<LayoutSource*>(user);
  switch (operation) {
    case kUifSourceTotalSize: *static_cast<uint64_t*>(buffer) = s.stream->size(); return 1;
    case kUifSourceRead: {
      auto* r = static_cast<UifSourceReadRequest*>(buffer);
      r->byte_count = s.stream->read(r->destination, r->offset, r->byte_count);
      return 1;
    }
    case kUifSourceTrackTable: {
      const std::size_t n = s.entries->size();
      const std::size_t total = kTrackTableHeader + kTrackTableEntry * n;
      // The table is written only when the buffer holds all of it; otherwise the request fails
      // with 0.
      if (length < total) return 0;
      uint8_t* t = static_cast<uint8_t*>(buffer);
      std::memset(t, 0, total);
      // Header: total length at byte 0, entry count at 8 and the offset of the first entry at 12,
      // the rest zero; two entries give a total of 200.
      store_le32(t + 0, uint32_t(total));
      store_le32(t + 8, uint32_t(n));
      store_le32(t + 12, uint32_t(kTrackTableHeader));
      uint8_t entry[zell_track::kSize];
      for (std::size_t i = 0; i < n; ++i) {
        // A copy, so the shared entry list stays unchanged; a track point's file offset becomes
        // its start frame times 2352, so frame 300 starts at byte 705600.
        ZELL_TRACK_STRUCTURE e = (*s.entries)[i];
        if (e.is_track_point()) e.file_offset = uint64_t(uint32_t(e.start_frames)) * kRaw;
        encode_zell_track(e, entry);
        std::memcpy(t + kTrackTableHeader + kTrackTableEntry * i, entry, kTrackTableEntry);
      }
      return 1;
    }
    case kUifSourceDescriptor: {
      auto* d = static_cast<UifSourceDescriptorRequest*>(buffer);
      d->kind = kDescriptorKindNrg;
      d->length = 0;
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

// Checks the drive and the table of contents, picks stream or layout mode, creates the output and
// runs WriteUifImage; each early return records a read result and leaves uif_result as it was.
void write_uif_image_from_disc(ImageRun& run) {
  bool ready = false;
  if (!run.drive.test_unit_ready(&ready) || !ready) return run.set_read_result(kReadResultNoDisc);
  const bool cd = run.drive.cd_read_test();
  std::vector<CDC_TOC_DESC> toc;
  if (!run.drive.read_toc(1, &toc) || toc.empty()) return run.set_read_result(kReadResultNoTrackInfo);
  // Layout mode applies only to a CD that is not a single data track: a DVD, or a CD holding one
  // data track, is written as a stream.
  const bool layout_mode = cd && !(toc.size() == 1 && toc[0].is_data());

  UifWriteOptions options;
  InitUifWriteOptions(&options);
  if (run.password_flag) {
    options.flags |= kUifWriteFlagPassword;
    // A longer password is cut to fit and always ends with a terminator.
    const std::size_t n = std::min(run.password.size(), kUifPasswordCapacity - 1);
    std::memcpy(options.password, run.password.data(), n);
    options.password[n] = '\0';
  }
  options.progress = &on_progress;
  options.progress_context = &run;

  ZellFile target;
  if (!layout_mode) {
    if (toc.size() > 1) (void)disc_size_from_capacity(run.drive);
    std::vector<uint8_t> sector(kUser);
    // The first volume descriptor is read from sector 16; a failed read ends the run.
    if (!run.drive.read_sectors(kFirstDescriptor, 1, sector.data(), kUser))
      return run.set_read_result(kReadResultNoTrackInfo);
    // As for ISO images, a descriptor without a size leaves the disc size.
    uint64_t end = is_volume_descriptor(sector.data(), 1) ? load_le32(sector.data() + 80) : 0;
    if (end == 0) end = disc_size_from_capacity(run.drive);
    if (end == 0) return run.set_read_result(kReadResultNoTrackInfo);
    // The output file is created only once a nonzero size is known.
    if (!target.Create(run.output_write_path().c_str())) return run.set_read_result(kReadResultCannotCreate);
    StreamSource source{&run, end, std::vector<uint8_t>(kUser)};
    options.source_callback = &stream_source;
    options.user_data = &source;
    WriteUifImage(nullptr, &target, &options);
  } else {
    // Raw reads go through a second drive object over the same layer and handle.
    LayerRawCdDrive drive(run.drive.layer(), run.drive.handle());
    ZellRawCDImageFile disc;
    if (!disc.OpenDevice(&drive, run.transfer_size) || disc.Layout() == nullptr || disc.DriveStream() == nullptr)
      return run.set_read_result(kReadResultNoTrackInfo);
    const uint64_t raw_size = disc.DriveStream()->Size();
    // The tail is kept in memory (it is small); the output file is created
    // once, which also proves that it can be.
    std::vector<uint8_t> tail = build_nrg_chunk_tail(disc.Entries(), kRaw, raw_size + kBeforeBlockZero);
    if (!target.Create(run.output_write_path().c_str())) return run.set_read_result(kReadResultCannotCreate);
    // The raw stream's sector count and the tail go into the stream that serves the UIF writer's
    // reads.
    NrgLayoutStream stream(drive, disc.Entries(), raw_size / kRaw, run.transfer_size, std::move(tail));
    LayoutSource source{&run, &stream, &disc.Entries()};
    options.source_callback = &layout_source;
    options.user_data = &source;
    WriteUifImage(nullptr, &target, &options);
  }
  // Both branches end here: the file is closed, the writer's result is kept for
  // image_run_failure_text, and the password and key schedules are wiped from the options.
  target.Close();
  run.uif_result = uint32_t(options.result);
  secure_clear(options.password, sizeof options.password);
  secure_clear(&options.key_schedules, sizeof options.key_schedules);
}

}  // namespace corv::app
