/*
 * Writes one small two-track disc in cue/bin, NRG, MDS/MDF or CloneCD form and reads a stream back
 * through CreateImageFile. Track 1 is mode 1 data from the ISO's whole 2048-byte sectors, n of
 * them, and track 2 is kAudioSectors generated audio sectors. Every writer puts track 2 at LBA n
 * and the lead-out at n + kAudioSectors. Absolute MSF values add a 150-frame offset, and relative
 * cue times do not. Each writer returns a DiscImage of the path to open, the sector data file and
 * the remaining files.
 */
#include "tests/uif_classes/disc_images.h"

#include <cstring>
#include <memory>

#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv::uiftest {
namespace {

using corv::testing::TempDir;
using corv::testing::write_file;

// 150 frames is two seconds at 75 frames per second.
constexpr uint32_t kSectorFrames = 150;  // absolute address of LBA 0

struct Msf {
  uint8_t m, s, f;
};
// A minute is 4500 frames and a second 75: 4650 frames gives 01:02:00.
Msf msf_of_frames(uint32_t frames) { return {uint8_t(frames / 4500), uint8_t(frames / 75 % 60), uint8_t(frames % 75)}; }
Msf absolute(uint32_t lba) { return msf_of_frames(lba + kSectorFrames); }

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A trailing partial sector is dropped: a 5000-byte ISO gives 2 sectors.
uint32_t data_sectors(const std::vector<uint8_t>& iso) { return uint32_t(iso.size() / 2048); }

std::vector<uint8_t> mode1_sector(const std::vector<uint8_t>& iso, uint32_t lba) {
  std::vector<uint8_t> raw(2352);
  // Builds a 2352-byte raw sector from the 2048 user bytes that belong to lba.
  cdsector::encode_mode1(raw.data(), int32_t(lba), iso.data() + size_t(lba) * 2048);
  return raw;
}

// The whole disc as 2352-byte raw sectors from LBA 0.
std::vector<uint8_t> raw_disc(const std::vector<uint8_t>& iso) {
  std::vector<uint8_t> out;
  for (uint32_t lba = 0; lba < data_sectors(iso); ++lba) append(out, mode1_sector(iso, lba));
  // Audio follows the data directly, so LBA x lies at byte x * 2352 of the result.
  for (uint32_t s = 0; s < kAudioSectors; ++s) append(out, audio_sector(s));
  return out;
}

// Takes plain frame counts without the 150 offset, as cue INDEX times are relative to the file
// start; n = 20 gives 00:00:20.
std::string mmssff(uint32_t frames) {
  char text[16];
  const Msf t = msf_of_frames(frames);
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", t.m, t.s, t.f);
  return text;
}

bool write_text(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

DiscImage write_cue(const TempDir& dir, const std::vector<uint8_t>& iso) {
  DiscImage image{dir.file("disc.cue"), dir.file("disc.bin"), {dir.file("disc.cue")}};
  write_file(image.data_path, raw_disc(iso));
  write_text(image.layout_path, "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                                "  TRACK 02 AUDIO\r\n    INDEX 01 " + mmssff(data_sectors(iso)) + "\r\n");
  return image;
}

// Chunk head: four id bytes, then the big-endian size of the data alone.
void append_chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
  uint8_t head[8];
  std::memcpy(head, id, 4);
  store_be32(head + 4, uint32_t(data.size()));
  out.insert(out.end(), head, head + 8);
  append(out, data);
}

// Eight bytes: control/ADR, BCD track number, index, a zero byte, then the big-endian LBA at 4.
std::vector<uint8_t> cue_point(uint8_t control_adr, uint8_t track_bcd, uint8_t index, uint32_t lba) {
  std::vector<uint8_t> p(8, 0);
  p[0] = control_adr;
  p[1] = track_bcd;
  p[2] = index;
  store_be32(p.data() + 4, lba);
  return p;
}

// DAO image: track 1 stored at 2048 bytes a sector, track 2 at 2352; then the
// "CUEX", "DAOX", "SINF", "MTYP" and "END!" chunks and the "NER5" footer.
DiscImage write_nrg(const TempDir& dir, const std::vector<uint8_t>& iso) {
  DiscImage image{dir.file("disc.nrg"), dir.file("disc.nrg"), {}};
  const uint32_t n = data_sectors(iso);
  // Track 1 is stored as 2048-byte user data, not raw sectors, and audio_at marks where the
  // 2352-byte audio starts.
  std::vector<uint8_t> bytes(iso.begin(), iso.begin() + std::ptrdiff_t(n) * 2048);
  const uint64_t audio_at = bytes.size();
  for (uint32_t s = 0; s < kAudioSectors; ++s) append(bytes, audio_sector(s));
  const uint64_t first_chunk = bytes.size();

  std::vector<uint8_t> cues;
  // Points cover track 1's pregap and index 1, track 2's index 0 and 1, and the 0xAA lead-out;
  // 0x41 marks the data track and 0x01 the audio tracks.
  append(cues, cue_point(0x41, 0x00, 0x00, 0));
  append(cues, cue_point(0x41, 0x01, 0x00, 0));
  append(cues, cue_point(0x41, 0x01, 0x01, 0));
  append(cues, cue_point(0x01, 0x02, 0x00, n));
  append(cues, cue_point(0x01, 0x02, 0x01, n));
  append(cues, cue_point(0x01, 0xAA, 0x01, n + kAudioSectors));
  append_chunk(bytes, "CUEX", cues);

  // A 22-byte head with the first and last track numbers at 20 and 21, then one 42-byte entry per
  // track: sector size at 12, mode at 14, the start offset twice at 18 and 26, and the end offset
  // at 34.
  std::vector<uint8_t> dao(22, 0);
  dao[20] = 1;
  dao[21] = 2;
  struct Span {
    uint16_t size;
    uint8_t mode;
    uint64_t start, end;
  };
  const Span spans[] = {{2048, 0x00, 0, audio_at}, {2352, 0x07, audio_at, first_chunk}};
  for (const Span& span : spans) {
    std::vector<uint8_t> e(42, 0);
    store_be16(e.data() + 12, span.size);
    e[14] = span.mode;
    store_be64(e.data() + 18, span.start);
    store_be64(e.data() + 26, span.start);
    store_be64(e.data() + 34, span.end);
    append(dao, e);
  }
  // The size field counts the head and both entries: 22 + 2 * 42 = 106.
  store_be32(dao.data(), uint32_t(dao.size()));
  append_chunk(bytes, "DAOX", dao);
  append_chunk(bytes, "SINF", {0, 0, 0, 2});
  append_chunk(bytes, "MTYP", {0, 0, 0, 1});
  append_chunk(bytes, "END!", {});
  // The footer is "NER5" and the big-endian offset of the first chunk, 12 bytes in all.
  uint8_t footer[12];
  std::memcpy(footer, "NER5", 4);
  store_be64(footer + 4, first_chunk);
  bytes.insert(bytes.end(), footer, footer + 12);
  write_file(image.data_path, bytes);
  return image;
}

// MDS 1.3 description: header, one session block, entry blocks A0, A1, A2,
// track 1, track 2, two extra blocks, a file name block naming "*.mdf".
DiscImage write_mds(const TempDir& dir, const std::vector<uint8_t>& iso) {
  DiscImage image{dir.file("disc.mds"), dir.file("disc.mdf"), {dir.file("disc.mds")}};
  const uint32_t n = data_sectors(iso);
  std::vector<uint8_t> mdf(iso.begin(), iso.begin() + std::ptrdiff_t(n) * 2048);
  const uint64_t audio_at = mdf.size();
  for (uint32_t s = 0; s < kAudioSectors; ++s) append(mdf, audio_sector(s));
  write_file(image.data_path, mdf);

  // Layout: the session block at 88, five 80-byte entry blocks from 112, two 8-byte extra blocks
  // at 512, the name block at 528 and the name at 544.
  constexpr uint32_t kSessionsAt = 88, kEntriesAt = kSessionsAt + 24, kBlocks = 5;
  constexpr uint32_t kExtrasAt = kEntriesAt + 80 * kBlocks, kNameBlockAt = kExtrasAt + 8 * 2;
  constexpr uint32_t kNameAt = kNameBlockAt + 16;
  const char name[] = "*.mdf";
  std::vector<uint8_t> mds(kNameAt + sizeof name, 0);
  std::memcpy(mds.data(), "MEDIA DESCRIPTOR", 16);
  mds[16] = 1;
  mds[17] = 3;
  store_le16(mds.data() + 20, 1);
  store_le32(mds.data() + 80, kSessionsAt);
  uint8_t* session = mds.data() + kSessionsAt;
  // The session records its end sector n + kAudioSectors and the offset of its entry blocks at 20.
  store_le32(session + 4, n + kAudioSectors);
  store_le16(session + 8, 1);
  session[10] = kBlocks;
  session[11] = kBlocks - 2;
  store_le16(session + 12, 1);
  store_le16(session + 14, 2);
  store_le32(session + 20, kEntriesAt);

  const Msf lead_out = absolute(n + kAudioSectors);
  const Msf track2 = absolute(n);
  // Each row is the Q data of one entry, with the point at byte 2 and the point's minute, second
  // and frame at 7 to 9. A0 names first track 1, A1 last track 2 and A2 the lead-out; track 1 at
  // 00:02:00 is LBA 0.
  const uint8_t q[kBlocks][10] = {
      {0x14, 0, 0xA0, 0, 0, 0, 0, 1, 0, 0},
      {0x10, 0, 0xA1, 0, 0, 0, 0, 2, 0, 0},
      {0x10, 0, 0xA2, 0, 0, 0, 0, lead_out.m, lead_out.s, lead_out.f},
      {0x14, 0, 1, 0, 0, 0, 0, 0, 2, 0},
      {0x10, 0, 2, 0, 0, 0, 0, track2.m, track2.s, track2.f},
  };
  for (uint32_t b = 0; b < kBlocks; ++b) {
    uint8_t* entry = mds.data() + kEntriesAt + 80 * b;
    std::memcpy(entry + 2, q[b], 10);
    // The three A0 to A2 entries carry only their Q data.
    if (b < 3) continue;
    const bool data = b == 3;
    const uint32_t extra_at = kExtrasAt + 8 * (b - 3);
    entry[0] = data ? 0xAA : 0xA9;
    store_le32(entry + 12, extra_at);
    store_le16(entry + 16, data ? 2048 : 2352);
    // The audio track starts at sector n and at byte audio_at, which is n * 2048 in the MDF
    // because data sectors are stored at 2048 bytes.
    store_le32(entry + 36, data ? 0 : n);
    store_le64(entry + 40, data ? 0 : audio_at);
    store_le32(entry + 48, 1);
    store_le32(entry + 52, kNameBlockAt);
    // The extra block holds the pregap, 150 for track 1 and 0 for track 2, then the track length
    // in sectors.
    store_le32(mds.data() + extra_at, data ? 150 : 0);
    store_le32(mds.data() + extra_at + 4, data ? n : kAudioSectors);
  }
  store_le32(mds.data() + kNameBlockAt, kNameAt);
  // sizeof name includes the terminating NUL, so the name is stored NUL-terminated.
  std::memcpy(mds.data() + kNameAt, name, sizeof name);
  write_file(image.layout_path, mds);
  return image;
}

DiscImage write_ccd(const TempDir& dir, const std::vector<uint8_t>& iso, bool with_sub) {
  DiscImage image{dir.file("disc.ccd"), dir.file("disc.img"), {dir.file("disc.ccd")}};
  const uint32_t n = data_sectors(iso);
  const std::vector<uint8_t> raw = raw_disc(iso);
  write_file(image.data_path, raw);
  if (with_sub) {
    // The subchannel file gets 96 bytes per raw sector, filled with a repeating byte pattern.
    std::vector<uint8_t> sub(raw.size() / 2352 * 96);
    for (std::size_t i = 0; i < sub.size(); ++i) sub[i] = uint8_t(i * 31 + 5);
    write_file(dir.file("disc.sub"), sub);
    image.other_files.push_back(dir.file("disc.sub"));
  }
  struct Item {
    uint32_t point, control;
    Msf p;
  };
  // PLBA is the MSF in frames minus 150: absolute(0) is 00:02:00, which gives 0.
  const Item items[] = {{0xA0, 4, {1, 0, 0}}, {0xA1, 0, {2, 0, 0}}, {0xA2, 0, absolute(n + kAudioSectors)},
                        {1, 4, absolute(0)},   {2, 0, absolute(n)}};
  std::string text = "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=5\r\nSessions=1\r\nDataTracksScrambled=0\r\n"
                     "CDTextLength=0\r\n[Session 1]\r\nPreGapMode=1\r\nPreGapSubC=0\r\n";
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const Item& it = items[i];
    char entry[400];
    std::snprintf(entry, sizeof entry,
                  "[Entry %zu]\r\nSession=1\r\nPoint=0x%02x\r\nADR=0x01\r\nControl=0x%02x\r\nTrackNo=0\r\nAMin=0\r\n"
                  "ASec=0\r\nAFrame=0\r\nALBA=-150\r\nZero=0\r\nPMin=%u\r\nPSec=%u\r\nPFrame=%u\r\nPLBA=%d\r\n",
                  i, it.point, it.control, it.p.m, it.p.s, it.p.f,
                  int(it.p.m * 4500 + it.p.s * 75 + it.p.f) - int(kSectorFrames));
    text += entry;
  }
  // Track 2 has index 0 and index 1 both at n, so it has no pregap.
  text += "[TRACK 1]\r\nMODE=1\r\nINDEX 1=0\r\n[TRACK 2]\r\nMODE=0\r\nINDEX 0=" + std::to_string(n) +
          "\r\nINDEX 1=" + std::to_string(n) + "\r\n";
  write_text(image.layout_path, text);
  return image;
}

}  // namespace

const char* format_name(DiscFormat format) {
  switch (format) {
    case DiscFormat::kCue: return "cue";
    case DiscFormat::kNrg: return "nrg";
    case DiscFormat::kMds: return "mds";
    case DiscFormat::kCcd: return "ccd";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::vector<uint8_t> audio_sector(uint32_t s) {
  std::vector<uint8_t> sector(2352);
  // Bytes depend on both s and i and wrap modulo 256, so no two sectors are alike.
  for (uint32_t i = 0; i < sector.size(); ++i) sector[i] = uint8_t(s * 7 + i * 13 + 1);
  return sector;
}

DiscImage write_disc_image(const TempDir& dir, DiscFormat format, const std::vector<uint8_t>& iso, bool with_sub) {
  switch (format) {
    case DiscFormat::kCue: return write_cue(dir, iso);
    case DiscFormat::kNrg: return write_nrg(dir, iso);
    case DiscFormat::kMds: return write_mds(dir, iso);
    case DiscFormat::kCcd: return write_ccd(dir, iso, with_sub);
  }
  // Reached only for a value outside the enumerators; it gives an empty DiscImage.
  return {};
}

// Reads until the first short read, so a read that returns 0 also ends the loop. If the image
// cannot be created or opened, *opened is false and the result is empty.
std::vector<uint8_t> read_stream(const std::string& path, bool* opened) {
  std::unique_ptr<ZellFile> image(CreateImageFile(path.c_str(), 0));
  *opened = image && image->Open(path.c_str(), "rb");
  std::vector<uint8_t> out;
  if (!*opened) return out;
  std::vector<uint8_t> piece(50000);  // not a multiple of a sector, so reads start inside sectors
  for (;;) {
    const std::size_t got = image->Read(piece.data(), piece.size());
    out.insert(out.end(), piece.begin(), piece.begin() + std::ptrdiff_t(got));
    if (got < piece.size()) break;
  }
  return out;
}

}  // namespace corv::uiftest
