/*
 * Writes the CUE sheets and BIN data files that the image tests mount and read back. The disc
 * builders lay out raw sectors in one vector and derive each INDEX time from the running sector
 * count with msf_text. They then write the data file and the sheet into the test's TempDir. They
 * report failure by leaving the sheet path empty, which callers check before using the disc.
 */
#include "tests/imagelib/cue_fixtures.h"

#include <cstdio>
#include <cstring>

namespace corv::testing {

std::string msf_text(uint32_t frames) {
  char text[16];
  // 4500 frames per minute (60 x 75) and 75 per second, with no 150-frame offset added; 45150
  // frames gives "10:02:00".
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, (frames % 4500) / 75, frames % 75);
  return text;
}

std::vector<uint8_t> audio_sectors(uint32_t count, uint8_t seed) {
  std::vector<uint8_t> out(std::size_t(count) * 2352);
  // The byte term, the per-sector term (i / 2352) * 7 and the seed make each sector and each track
  // read differently.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(seed * 37 + i * 13 + (i / 2352) * 7);
  return out;
}

bool write_text(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string join_lines(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  for (const std::string& l : lines) text += l + line_end;
  return text;
}

MixedModeDisc make_mixed_mode_disc(const TempDir& dir, const std::string& line_end) {
  MixedModeDisc disc;
  const std::string iso_path = make_iso9660_image(dir, "mixed_data.iso");
  if (iso_path.empty()) return disc;
  disc.iso = read_file(iso_path);
  disc.data_sectors = uint32_t(disc.iso.size() / 2048);
  // Each 2048-byte ISO sector becomes a raw 2352-byte sector, so the data file holds track 1's
  // sector n at byte n x 2352.
  disc.bin_bytes = make_raw_image(disc.iso, RawLayout::kMode1_2352);
  const std::vector<uint8_t> audio2 = audio_sectors(disc.gap_sectors + disc.audio2_sectors, 2);
  const std::vector<uint8_t> audio3 = audio_sectors(disc.audio3_sectors, 3);
  disc.bin_bytes.insert(disc.bin_bytes.end(), audio2.begin(), audio2.end());
  disc.bin_bytes.insert(disc.bin_bytes.end(), audio3.begin(), audio3.end());
  disc.bin = dir.file("mixed.bin");
  disc.cue = dir.file("mixed.cue");
  // INDEX times are positions in the data file. Track 2's INDEX 00 follows track 1's last sector,
  // its INDEX 01 comes gap_sectors (150) later, and track 3 starts after audio2_sectors (300)
  // more.
  const uint32_t t2_index0 = disc.data_sectors;
  const uint32_t t2_index1 = t2_index0 + disc.gap_sectors;
  const uint32_t t3_index1 = t2_index1 + disc.audio2_sectors;
  disc.lines = {"REM a mixed-mode disc",
                "FILE \"mixed.bin\" BINARY",
                "  TRACK 01 MODE1/2352",
                "    INDEX 01 00:00:00",
                "  TRACK 02 AUDIO",
                "    FLAGS DCP PRE",
                "    INDEX 00 " + msf_text(t2_index0),
                "    INDEX 01 " + msf_text(t2_index1),
                "  TRACK 03 AUDIO",
                "    INDEX 01 " + msf_text(t3_index1)};
  // A failed write leaves both paths empty, the same sign callers get when no ISO image was made.
  if (!write_file(disc.bin, disc.bin_bytes) || !write_text(disc.cue, join_lines(disc.lines, line_end))) {
    disc.cue.clear();
    disc.bin.clear();
  }
  return disc;
}

TwoSessionDisc make_two_session_disc(const TempDir& dir, const std::string& session_keyword) {
  TwoSessionDisc disc;
  const std::string iso1 = make_iso9660_image(dir, "s1.iso", 3, 40000);
  const std::string iso2 = make_iso9660_image(dir, "s2.iso", 1, 5000);
  if (iso1.empty() || iso2.empty()) return disc;
  disc.iso1 = read_file(iso1);
  disc.iso2 = read_file(iso2);
  disc.bin_bytes = make_raw_image(disc.iso1, RawLayout::kMode1_2352);
  const std::vector<uint8_t> audio = audio_sectors(100, 9);
  disc.bin_bytes.insert(disc.bin_bytes.end(), audio.begin(), audio.end());
  // Track 3 begins at the count of sectors written so far: track 1's sectors plus the 100 audio
  // sectors.
  disc.track3_start = uint32_t(disc.bin_bytes.size() / 2352);
  const std::vector<uint8_t> t3 = make_raw_image(disc.iso2, RawLayout::kMode2Form1_2352, int32_t(disc.track3_start));
  disc.bin_bytes.insert(disc.bin_bytes.end(), t3.begin(), t3.end());
  const uint32_t t2 = uint32_t(disc.iso1.size() / 2048);
  // Session lines sit before track 1 and before track 3, spelled with the keyword the caller
  // passes.
  const std::vector<std::string> lines = {
      "FILE \"two.bin\" BINARY",
      session_keyword + " 01",
      "TRACK 01 MODE1/2352",
      "INDEX 01 00:00:00",
      "TRACK 02 AUDIO",
      "INDEX 01 " + msf_text(t2),
      session_keyword + " 02",
      "TRACK 03 MODE2/2352",
      "INDEX 01 " + msf_text(disc.track3_start),
  };
  disc.cue = dir.file("two.cue");
  if (!write_file(dir.file("two.bin"), disc.bin_bytes) || !write_text(disc.cue, join_lines(lines))) disc.cue.clear();
  return disc;
}

uint32_t iso_descriptor_count(const std::vector<uint8_t>& iso) {
  uint32_t n = 0;
  // Descriptors start at sector 16 of the image. Counting stops at the first sector without
  // "CD001" at bytes 1 to 5, or after the type-255 set terminator, which is itself counted.
  for (std::size_t at = 16 * 2048; at + 2048 <= iso.size(); at += 2048) {
    if (std::memcmp(&iso[at + 1], "CD001", 5) != 0) break;
    ++n;
    if (iso[at] == 255) break;
  }
  return n;
}

}  // namespace corv::testing
