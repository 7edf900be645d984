/*
 * Turns a drive's answers into disc layout entries and opens them as an image.
 * BuildDriveLayoutEntries takes entries from the full TOC when the CD Read feature is present,
 * else builds them from disc and track information. complete_tracks then fills in lengths, data
 * modes, sector layouts, file offsets and pregaps. ZellRawCDImageFile opens a drive by name or
 * takes one, builds the entries, wraps the drive in a ZellRAWCD and hands the layout to
 * ZellImageFile::AttachLayout, using attaching_ to keep Close from tearing it down midway.
 */
#include "tray/imagelib/rawcd/zell_raw_cd_image_file.h"

#include <cstring>
#include <new>

#include "shared/records/endian.h"
#include "tray/imagelib/cue/track_entry_layout.h"
#include "tray/imagelib/rawcd/drive_names.h"

namespace corv {
namespace {

constexpr uint32_t kRaw = 2352;
// Frames between an address and its logical block: address 00:02:00 (150 frames) is LBA 0.
constexpr uint32_t kLbaToFrames = 150;
constexpr uint8_t kPointFirstTrack = 0xA0;
constexpr uint8_t kPointLastTrack = 0xA1;
constexpr uint8_t kPointLeadOut = 0xA2;
constexpr std::size_t kFullTocDescriptor = 11;
// READ TRACK INFORMATION answer fields.
constexpr std::size_t kTrackInfoSession = 3;
constexpr std::size_t kTrackInfoControl = 5;   // low nibble: the track's control
constexpr std::size_t kTrackInfoFlags = 6;     // bit 6 blank, low nibble data mode
constexpr std::size_t kTrackInfoStart = 8;
constexpr std::size_t kTrackInfoSize = 24;
constexpr uint8_t kTrackBlank = 0x40;
constexpr uint8_t kDataModeUnknown = 15;

ZELL_TRACK_STRUCTURE fresh_entry() {
  ZELL_TRACK_STRUCTURE e;
  e.track_mode = kDataModeUnknown;
  e.stride = kRaw;
  e.main_sector_size = kRaw;
  e.pregap = zell_track::kDefaultPregap;
  return e;
}

bool entries_from_full_toc(RawCdDrive& drive, std::vector<ZELL_TRACK_STRUCTURE>* entries) {
  std::vector<uint8_t> a;
  if (!drive.ReadFullToc(1, &a) || a.size() < 4) return false;
  // The length field counts the bytes after itself, hence + 2, and is bounded by what arrived. A
  // field of 46 gives 48 bytes and 4 descriptors.
  const std::size_t length = std::min<std::size_t>(a.size(), std::size_t(load_be16(a.data())) + 2);
  // Descriptors follow the 4-byte header; a trailing partial descriptor is ignored.
  for (std::size_t at = 4; at + kFullTocDescriptor <= length; at += kFullTocDescriptor) {
    ZELL_TRACK_STRUCTURE e = fresh_entry();
    e.session = a[at];
    e.adr_control = a[at + 1];
    e.tno = a[at + 2];
    e.point = a[at + 3];
    e.min = a[at + 4];
    e.sec = a[at + 5];
    e.frame = a[at + 6];
    e.pmin_high = 0;
    e.pmin = a[at + 8];
    e.psec = a[at + 9];
    e.pframe = a[at + 10];
    entries->push_back(e);
  }
  return !entries->empty();
}

bool entries_from_disc_information(RawCdDrive& drive, std::vector<ZELL_TRACK_STRUCTURE>* entries) {
  std::vector<uint8_t> info;
  // At least 7 bytes and a nonzero length are needed; bytes 3 and 6 give the first and last track
  // numbers.
  if (!drive.ReadDiscInformation(&info) || info.size() < 7 || load_be16(info.data()) == 0) return false;
  const uint8_t first = info[3];
  const uint8_t last = info[6];
  uint32_t last_lba = 0;
  // A failed READ CAPACITY puts the lead-out at LBA 0, which is frame 150.
  const uint32_t lead_out = drive.ReadCapacity(&last_lba) ? last_lba + 1 : 0;
  auto point_entry = [](uint8_t point, uint32_t frames) {
    ZELL_TRACK_STRUCTURE e = fresh_entry();
    e.session = 1;
    // ADR 1 in the high nibble and control 4 in the low nibble, matching what adr() and is_data()
    // read later.
    e.adr_control = 0x14;
    e.point = point;
    e.set_address_frames(frames);
    return e;
  };
  ZELL_TRACK_STRUCTURE a0 = point_entry(kPointFirstTrack, 0);
  // As in a full TOC, A0 and A1 carry their track numbers in pmin.
  a0.pmin = first;
  ZELL_TRACK_STRUCTURE a1 = point_entry(kPointLastTrack, 0);
  a1.pmin = last;
  entries->push_back(a0);
  entries->push_back(a1);
  entries->push_back(point_entry(kPointLeadOut, lead_out + kLbaToFrames));
  // A first track of 0 gives no track entries.
  for (uint32_t track = first; track != 0 && track <= last; ++track) {
    std::vector<uint8_t> t;
    // The first unreadable, short or blank track ends the list; later tracks are not tried.
    if (!drive.ReadTrackInformation(track, &t) || t.size() < kTrackInfoStart + 4) break;
    if ((t[kTrackInfoFlags] & kTrackBlank) != 0) break;  // not written
    // Bytes 8 to 11 hold the track's start LBA; adding 150 gives frames.
    ZELL_TRACK_STRUCTURE e = point_entry(uint8_t(track), load_be32(t.data() + kTrackInfoStart) + kLbaToFrames);
    e.session = t[kTrackInfoSession] != 0 ? t[kTrackInfoSession] : 1;
    e.adr_control = uint8_t(0x10 | (t[kTrackInfoControl] & 0x0F));
    entries->push_back(e);
  }
  // More than the three point entries means at least one track was found.
  return entries->size() > 3;
}

// The presence fields and templates; stride and main size stay 2352.
void copy_sector_layout(const ZVX_TRACK_STRUCTURE& from, ZELL_TRACK_STRUCTURE* to) {
  to->sync_stored = from.sync_stored;
  to->header_stored = from.header_stored;
  to->subheader_stored = from.subheader_stored;
  to->user_data_stored = from.user_data_stored;
  to->edc_ecc_stored = from.edc_ecc_stored;
  to->header_template = from.header_template;
  to->subheader_template = from.subheader_template;
}

// The A2 lead-out of `session` [frames]; 0 when the layout has none.
uint32_t session_lead_out(const std::vector<ZELL_TRACK_STRUCTURE>& entries, uint8_t session) {
  for (const ZELL_TRACK_STRUCTURE& e : entries)
    if (e.session == session && e.point == kPointLeadOut && e.adr() == 1) return e.address_frames();
  return 0;
}

void complete_tracks(RawCdDrive& drive, std::vector<ZELL_TRACK_STRUCTURE>* entries) {
  std::vector<ZELL_TRACK_STRUCTURE>& list = *entries;
  const ZELL_TRACK_STRUCTURE* previous = nullptr;
  for (std::size_t i = 0; i < list.size(); ++i) {
    ZELL_TRACK_STRUCTURE& e = list[i];
    // Lead-out entries get their start here even though the filter below skips them.
    if (e.point == kPointLeadOut) e.start_frames = int32_t(e.address_frames());
    // Only ADR-1 track points get lengths and layouts; all other descriptors are left as built.
    if (!e.is_track_point() || e.adr() != 1) continue;
    const uint32_t start = e.address_frames();
    e.start_frames = int32_t(start);
    std::vector<uint8_t> t;
    // At least 28 bytes are needed so the track size at offset 24 is present.
    bool have_info = drive.ReadTrackInformation(e.point, &t) && t.size() >= kTrackInfoSize + 4;
    if (have_info) {
      e.length = load_be32(t.data() + kTrackInfoSize);
      // A reported size of 0 falls back to the distance to the session's lead-out.
      if (e.length == 0) {
        const uint32_t lead_out = session_lead_out(list, e.session);
        e.length = lead_out > start ? lead_out - start : 0;
      }
    } else {
      // To the next track of the session, else to the session's lead-out.
      uint32_t end = session_lead_out(list, e.session);
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        if (list[j].session == e.session && list[j].is_track_point() && list[j].adr() == 1) {
          end = list[j].address_frames();
          break;
        }
      }
      // For example, start 150 with the next track at 30,150 gives a length of 30,000.
      e.length = end > start ? end - start : 0;
    }
    SectorMode mode = SectorMode::kAudio;
    if (e.is_data()) {
      // Without track information, mode 1 is assumed.
      uint8_t data_mode = have_info ? uint8_t(t[kTrackInfoFlags] & 0x0F) : 1;
      if (data_mode == kDataModeUnknown) {
        std::vector<uint8_t> sector(kRaw);
        // Byte 15 of a raw sector is the mode byte after the 12 sync and 3 address bytes. A failed
        // read means mode 1; any mode other than 2 gets the Mode 1 layout.
        data_mode = drive.ReadRaw(start - kLbaToFrames, 1, sector.data(), sector.size()) ? sector[15] : 1;
      }
      e.track_mode = data_mode;
      mode = data_mode == 2 ? SectorMode::kMode2 : SectorMode::kMode1;
    }
    ZVX_TRACK_STRUCTURE layout;
    SetSectorLayout(mode, kRaw, &layout);
    copy_sector_layout(layout, &e);
    // Start 30,150 gives 30,000 x 2352 = 70,560,000 bytes into the drive stream; a start below 150
    // clamps to offset 0.
    e.file_offset = uint64_t(start - std::min(start, kLbaToFrames)) * kRaw;
    // The gap to the previous track of the same session; the first track of
    // a session keeps the default (before it lie the lead-out and lead-in of
    // the session before, which are no pregap).
    if (previous != nullptr && previous->session == e.session) {
      // Previous start 150, length 30,000 and this start 30,300 give 30,300 - 30,150 - 2 = 148; a
      // negative gap becomes 0.
      const int64_t gap = int64_t(start) - (int64_t(uint32_t(previous->start_frames)) + previous->length) - 2;
      e.pregap = uint32_t(gap > 0 ? gap : 0);
    }
    // The list is never resized inside this loop, so the pointer into it stays valid.
    previous = &e;
  }
}

}  // namespace

bool BuildDriveLayoutEntries(RawCdDrive& drive, std::vector<ZELL_TRACK_STRUCTURE>* entries) {
  entries->clear();
  // The full TOC is read only when the drive reports the CD Read feature.
  bool built = drive.HasFeature(kFeatureCdReadId) && entries_from_full_toc(drive, entries);
  if (!built) {
    // The fallback starts from an empty list.
    entries->clear();
    built = entries_from_disc_information(drive, entries);
  }
  if (!built) return false;
  complete_tracks(drive, entries);
  return true;
}

ZellRawCDImageFile::ZellRawCDImageFile() = default;
// The qualified call runs this class's Close, so the stream, entries and owned drive are released
// before the base is destroyed.
ZellRawCDImageFile::~ZellRawCDImageFile() { ZellRawCDImageFile::Close(); }

bool ZellRawCDImageFile::Open(const char* path, const char*) {
  Close();
  if (path == nullptr) return false;
  uint32_t transfer = 0;
  std::unique_ptr<RawCdDrive> drive = OpenDriveName(path, &transfer);
  if (!drive) return false;
  // Owning the drive before OpenDevice makes it outlive the stream built over it; on failure it is
  // released here.
  owned_drive_ = std::move(drive);
  if (OpenDevice(owned_drive_.get(), transfer)) return true;
  owned_drive_.reset();
  return false;
}

void ZellRawCDImageFile::Close() {
  ZellImageFile::Close();  // first: its raw image reads through raw_cd_
  // AttachLayout closes the image before adopting a layout: the drive, its
  // stream and the layout being adopted stay.
  if (attaching_) return;
  raw_cd_.reset();
  entries_.clear();
  layout_ = DISC_LAYOUT{};
  owned_drive_.reset();
}

bool ZellRawCDImageFile::OpenDevice(RawCdDrive* drive, uint32_t maximum_transfer) {
  // owned_drive_ is left alone: Open has just stored the drive it passes in.
  ZellImageFile::Close();
  raw_cd_.reset();
  if (drive == nullptr) return false;
  bool present = false;
  // A failed command and an empty drive both fail.
  if (!drive->TestUnitReady(&present) || !present) return false;
  std::vector<ZELL_TRACK_STRUCTURE> entries;
  if (!BuildDriveLayoutEntries(*drive, &entries)) return false;
  auto raw_cd = std::unique_ptr<ZellRAWCD>(new (std::nothrow) ZellRAWCD);
  if (!raw_cd || !raw_cd->AttachDrive(drive, maximum_transfer)) return false;
  // The layout is built from the raw pointer before the move; moving the unique_ptr does not move
  // the stream object.
  layout_ = BuildSourceDiscLayout(raw_cd.get(), entries);
  raw_cd_ = std::move(raw_cd);
  entries_ = std::move(entries);
  // AttachLayout closes the image first, and without this flag Close would drop raw_cd_, entries_
  // and layout_ while they are being adopted.
  attaching_ = true;
  const bool attached = AttachLayout(&layout_);
  attaching_ = false;
  if (attached) return true;
  // A refused layout drops the stream and entries; Open then releases a drive it opened.
  raw_cd_.reset();
  entries_.clear();
  return false;
}

}  // namespace corv
