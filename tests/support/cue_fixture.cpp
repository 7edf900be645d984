/*
 * Writes CUE sheets and BIN data for the first session of a fixture disc. BuildCue writes it as
 * one BIN with one sheet. BuildMultiFileCue writes one file per track, plus the same sectors
 * joined into one BIN with its own sheet. Sheet times come from the placed LBAs through FileTime,
 * and the bytes from RawSector.
 */
#include "tests/support/cue_fixture.h"

#include <cstdio>

namespace corv::testing {
namespace {

// A position in the BIN file as the sheet writes it: minutes, seconds and
// frames counted from the file's start, without the 150 frames before LBA 0.
std::string FileTime(int32_t lba) {
  char text[16];
  // For example, LBA 4650: 4650 / 4500 = 1, 4650 / 75 = 62 and 62 % 60 = 2, 4650 % 75 = 0, giving
  // "01:02:00".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", lba / 4500, lba / 75 % 60, lba % 75);
  return text;
}

const char* TrackType(TrackKind kind) {
  switch (kind) {
    case TrackKind::kMode1: return "MODE1/2352";
    case TrackKind::kMode2Form1: return "MODE2/2352";
    case TrackKind::kAudio: return "AUDIO";
  }
  // Reached only for a value that none of the cases names.
  return "?";
}

}  // namespace

CueImage BuildCue(const FixtureDisc& disc, const std::string& bin_name) {
  CueImage image;
  const std::vector<PlacedSession> sessions = disc.Place();
  if (sessions.empty()) return image;
  const PlacedSession& session = sessions.front();
  image.sheet = "FILE \"" + bin_name + "\" BINARY\r\n";
  for (const PlacedTrack& t : session.tracks) {
    char number[8];
    std::snprintf(number, sizeof number, "%02u", t.number);
    image.sheet += "  TRACK " + std::string(number) + " " + TrackType(t.track.kind) + "\r\n";
    // INDEX 00 is written only when the pregap lies at or after LBA 0, the part the BIN stores.
    if (t.index0 >= 0 && t.index0 < t.start) image.sheet += "    INDEX 00 " + FileTime(t.index0) + "\r\n";
    image.sheet += "    INDEX 01 " + FileTime(t.start) + "\r\n";
    // Sectors go in track order from the pregap (or LBA 0) up to end(), and the INDEX times above
    // use LBAs directly as BIN positions.
    for (int32_t lba = t.index0 < 0 ? 0 : t.index0; lba < t.end(); ++lba) {
      const std::vector<uint8_t> raw = RawSector(t, lba);
      image.bin.insert(image.bin.end(), raw.begin(), raw.end());
    }
  }
  return image;
}

MultiFileCue BuildMultiFileCue(const FixtureDisc& disc, PregapStyle style) {
  MultiFileCue image;
  const std::vector<PlacedSession> sessions = disc.Place();
  if (sessions.empty()) return image;
  image.one_file_sheet = "FILE \"disc.bin\" BINARY\r\n";
  int32_t joined = 0;  // [sectors] of the files before the current one
  for (const PlacedTrack& t : sessions.front().tracks) {
    char number[8];
    std::snprintf(number, sizeof number, "%02u", t.number);
    const std::string name = "Track " + std::string(number) + ".bin";
    const std::string track_line = "  TRACK " + std::string(number) + " " + TrackType(t.track.kind) + "\r\n";
    // A file holds its pregap only in the kIndexZero style, and only when the pregap starts at or
    // after LBA 0.
    const bool stored_pregap = style == PregapStyle::kIndexZero && t.index0 >= 0 && t.index0 < t.start;
    const int32_t first = stored_pregap ? t.index0 : t.start < 0 ? 0 : t.start;
    std::vector<uint8_t> bytes;
    for (int32_t lba = first; lba < t.end(); ++lba) {
      const std::vector<uint8_t> raw = RawSector(t, lba);
      bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    image.sheet += "FILE \"" + name + "\" BINARY\r\n" + track_line;
    image.one_file_sheet += track_line;
    if (stored_pregap) {
      image.sheet += "    INDEX 00 00:00:00\r\n";
      image.one_file_sheet += "    INDEX 00 " + FileTime(joined) + "\r\n";
    } else if (style == PregapStyle::kPregapLines && t.start > t.index0 && t.number > 1) {
      const std::string gap = "    PREGAP " + FileTime(t.start - t.index0) + "\r\n";
      image.sheet += gap;
      image.one_file_sheet += gap;
    }
    image.sheet += "    INDEX 01 " + FileTime(t.start - first) + "\r\n";
    // Joined times add the sectors of the earlier files. After a 1000-sector file, a stored
    // 150-sector pregap gives INDEX 00 at 00:13:25 and INDEX 01 at 00:15:25, against 00:00:00 and
    // 00:02:00 in the track's own file.
    image.one_file_sheet += "    INDEX 01 " + FileTime(joined + t.start - first) + "\r\n";
    joined += int32_t(bytes.size() / 2352);
    image.bin.insert(image.bin.end(), bytes.begin(), bytes.end());
    image.file_names.push_back(name);
    image.files.push_back(std::move(bytes));
  }
  return image;
}

}  // namespace corv::testing
