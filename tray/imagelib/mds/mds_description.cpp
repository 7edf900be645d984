#include "tray/imagelib/mds/mds_description.h"

#include <cstring>
#include <memory>

#include "shared/records/endian.h"
#include "tray/imagelib/mds/mds_layout.h"
#include "tray/imagelib/nrg/description_files.h"
#include "tray/imagelib/text/text_file.h"
#include "tray/imagelib/text/token_readers.h"

namespace corv {

namespace {

using namespace mds;

// The MDS file's bytes; every block is looked up through here, so nothing is
// read outside them.
class MdsBytes {
 public:
  explicit MdsBytes(const std::string& bytes)
      : data_(reinterpret_cast<const uint8_t*>(bytes.data())), size_(bytes.size()) {}

  uint64_t size() const { return size_; }
  // Start of `n` bytes at `offset`; nullptr when they do not all lie inside.
  const uint8_t* Block(uint64_t offset, uint64_t n) const {
    return offset <= size_ && n <= size_ - offset ? data_ + offset : nullptr;
  }
  // Block `index` of `size`-byte blocks that begin at `first`.
  const uint8_t* Nth(uint64_t first, uint64_t index, uint64_t size) const {
    return Block(first + index * size, size);
  }
  // The NUL-terminated text at `offset`; false when it or its NUL lies outside.
  bool Text(uint64_t offset, std::string* out) const {
    if (offset >= size_) return false;
    const void* nul = std::memchr(data_ + offset, 0, size_ - offset);
    if (nul == nullptr) return false;
    out->assign(reinterpret_cast<const char*>(data_ + offset), static_cast<const uint8_t*>(nul) - (data_ + offset));
    return true;
  }

 private:
  const uint8_t* data_;
  uint64_t size_;
};

bool IsLeadInPoint(uint8_t point) { return point >= zvx_track::kPointFirstTrack && point <= zvx_track::kPointLeadOut; }

// A0, A1 and A2 made in front of a single session that has no lead-in entries of its
// own. Returns false when a block lies outside the file; *made tells whether
// entries were added.
bool MakeLeadIn(const MdsBytes& mds, const uint8_t* session, EntryForm form, std::vector<ZELL_TRACK_STRUCTURE>* out,
                bool* made) {
  *made = false;
  const uint32_t count = session[kSessionEntryCount.offset];
  const uint32_t first = load_le32(session + kSessionEntriesOffset.offset);
  if (count == 0) return true;
  for (uint32_t j = 0; j < count; ++j) {
    const uint8_t* block = mds.Nth(first, j, kEntryBlockSize);
    if (block == nullptr) return false;
    if (IsLeadInPoint(block[kEntryPoint.offset])) return true;
  }
  const uint8_t* block = mds.Nth(first, 0, kEntryBlockSize);
  const uint8_t number = session[kSessionNumber.offset];
  const uint8_t adr_control = block[kEntryAdrControl.offset];
  ZELL_TRACK_STRUCTURE a0 = EmptyEntry(number, adr_control, zvx_track::kPointFirstTrack);
  ZELL_TRACK_STRUCTURE a1 = EmptyEntry(number, adr_control, zvx_track::kPointLastTrack);
  ZELL_TRACK_STRUCTURE a2 = EmptyEntry(number, adr_control, zvx_track::kPointLeadOut);
  a0.tno = a1.tno = a2.tno = block[kEntryTno.offset];
  a0.pmin = 1;
  a1.pmin = uint8_t(count);
  const int64_t lead_out = int32_t(load_le32(session + kSessionLeadOut.offset));
  SetEntryTime(a2, uint32_t(lead_out + kLeadInFrames), form);
  out->insert(out->end(), {a0, a1, a2});
  *made = true;
  return true;
}

// PMIN:PSEC:PFRAME of an entry in frames, as the entry's form holds them.
uint32_t EntryFrames(const ZELL_TRACK_STRUCTURE& e, EntryForm form) {
  if (form == EntryForm::kDiscLayout) return e.address_frames();
  return msf_to_frames(e.pmin, e.psec, e.pframe);
}

// Data track stored as raw 2352-byte sectors: its mode comes from the header
// of its first sector. 0 when that sector has no sync pattern or an unusable
// mode byte.
uint8_t RawSectorMode(ZellRAWFile& data, uint64_t offset) {
  static constexpr uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  uint8_t head[16];
  if (!ReadExactlyAt(data, offset, head, sizeof head)) return 0;
  if (std::memcmp(head, kSync, sizeof kSync) != 0) return 0;
  return head[15] == 1 || head[15] == 2 ? head[15] : 0;
}

// Where the data file is: "*.mdf" stands for the MDS path with the extension
// .mdf; any other name lies in the MDS file's folder.
std::string ResolveDataPath(const std::string& mds_path, const std::string& name) {
  if (EqualsIgnoreCase(name, kSameNameMdf)) return ReplaceExtension(mds_path, ".mdf");
  return FolderOf(mds_path) + name;
}

}  // namespace

std::optional<MdsDescription> ReadMdsDescription(const char* mds_path, EntryForm form) {
  if (mds_path == nullptr) return std::nullopt;
  const std::optional<std::string> file = ReadWholeTextFile(mds_path);
  if (!file) return std::nullopt;
  const MdsBytes mds(*file);
  const uint8_t* header = mds.Block(0, kHeaderBytesRead);
  if (header == nullptr || std::memcmp(header, kSignatureText, kSignature.width) != 0) return std::nullopt;
  const uint32_t session_count = header[kSessionCount.offset];
  const uint32_t sessions_at = load_le32(header + kSessionsOffset.offset);

  MdsDescription out;
  bool lead_in_made = false;
  if (session_count == 1) {
    const uint8_t* session = mds.Nth(sessions_at, 0, kSessionBlockSize);
    if (session == nullptr || !MakeLeadIn(mds, session, form, &out.entries, &lead_in_made)) return std::nullopt;
  }

  uint32_t previous_session = 0;
  uint32_t tracks = 0;
  std::string name;
  for (uint32_t s = 0; s < session_count; ++s) {
    const uint8_t* session = mds.Nth(sessions_at, s, kSessionBlockSize);
    if (session == nullptr) return std::nullopt;
    const uint8_t number = session[kSessionNumber.offset];
    if (number != previous_session + 1) return std::nullopt;
    previous_session = number;
    const uint32_t count = session[kSessionEntryCount.offset];
    const uint32_t entries_at = load_le32(session + kSessionEntriesOffset.offset);
    for (uint32_t j = 0; j < count; ++j) {
      const uint8_t* block = mds.Nth(entries_at, j, kEntryBlockSize);
      if (block == nullptr) return std::nullopt;
      ZELL_TRACK_STRUCTURE e = EmptyEntry(number, block[kEntryAdrControl.offset], block[kEntryPoint.offset]);
      e.tno = block[kEntryTno.offset];
      e.min = block[kEntryMin.offset];
      e.sec = block[kEntrySec.offset];
      e.frame = block[kEntryFrame.offset];
      // The track table carries ZERO in byte 7; the layout has the high
      // part of the minutes there, 0 for an 8-bit PMIN.
      e.pmin_high = form == EntryForm::kTrackTable ? block[kEntryZero.offset] : 0;
      e.pmin = block[kEntryPmin.offset];
      e.psec = block[kEntryPsec.offset];
      e.pframe = block[kEntryPframe.offset];
      if (e.is_track_point()) {
        if (e.point != tracks + 1) return std::nullopt;
        ++tracks;
        const uint32_t extra_at = load_le32(block + kEntryExtraOffset.offset);
        if (!lead_in_made && extra_at < mds.size()) {
          const uint8_t* extra = mds.Block(extra_at, kExtraBlockSize);
          if (extra == nullptr) return std::nullopt;
          e.length = load_le32(extra + kExtraLength.offset);
          e.pregap = load_le32(extra + kExtraPregap.offset);
        } else {
          // Such images keep the length in the offset field and count their
          // times from LBA 0.
          e.length = extra_at;
          e.pregap = 0;
          SetEntryTime(e, EntryFrames(e, form) + kLeadInFrames, form);
        }
        e.file_offset = load_le64(block + kEntryFileOffset.offset);
        e.stride = load_le16(block + kEntrySectorSize.offset);
        e.main_sector_size = e.stride < kRawSectorBytes ? e.stride : kRawSectorBytes;

        const uint8_t* name_block = mds.Block(load_le32(block + kEntryNameBlockOffset.offset), kNameOffset.end());
        std::string track_name;
        if (name_block == nullptr || !mds.Text(load_le32(name_block + kNameOffset.offset), &track_name))
          return std::nullopt;
        if (tracks == 1)
          name = track_name;
        else if (!EqualsIgnoreCase(track_name, name))
          return std::nullopt;
      }
      out.entries.push_back(e);
    }
  }
  if (tracks == 0 || name.empty()) return std::nullopt;
  out.data_path = ResolveDataPath(mds_path, name);

  std::unique_ptr<ZellRAWFile> data = OpenForReading(out.data_path.c_str());
  if (!data) return std::nullopt;
  const uint64_t data_size = FileSizeOf(*data);
  for (ZELL_TRACK_STRUCTURE& e : out.entries) {
    if (!e.is_track_point()) continue;
    const uint32_t start = EntryFrames(e, form);
    if (start == 0 || e.file_offset >= data_size) return std::nullopt;
    if (!e.is_data()) {
      e.track_mode = kTrackModeAudio;
    } else if (e.main_sector_size == kRawSectorBytes) {
      e.track_mode = RawSectorMode(*data, e.file_offset);
      if (e.track_mode == 0) return std::nullopt;
    } else if (e.main_sector_size == 2048) {
      e.track_mode = kTrackModeMode1;
    } else if (e.main_sector_size == 2324) {
      e.track_mode = kTrackModeMode2;
    } else {
      return std::nullopt;
    }
    if (!LayOutSectors(e)) return std::nullopt;
    e.start_frames = int32_t(start);
  }
  return out;
}

}  // namespace corv
