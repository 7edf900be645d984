#include "tests/support/cue_fixture.h"

#include <cstdio>

namespace corv::testing {
namespace {

// A position in the BIN file as the sheet writes it: minutes, seconds and
// frames counted from the file's start, without the 150 frames before LBA 0.
std::string FileTime(int32_t lba) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", lba / 4500, lba / 75 % 60, lba % 75);
  return text;
}

const char* TrackType(TrackKind kind) {
  switch (kind) {
    case TrackKind::kMode1: return "MODE1/2352";
    case TrackKind::kMode2Form1: return "MODE2/2352";
    case TrackKind::kAudio: return "AUDIO";
  }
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
    if (t.index0 >= 0 && t.index0 < t.start) image.sheet += "    INDEX 00 " + FileTime(t.index0) + "\r\n";
    image.sheet += "    INDEX 01 " + FileTime(t.start) + "\r\n";
    for (int32_t lba = t.index0 < 0 ? 0 : t.index0; lba < t.end(); ++lba) {
      const std::vector<uint8_t> raw = RawSector(t, lba);
      image.bin.insert(image.bin.end(), raw.begin(), raw.end());
    }
  }
  return image;
}

}  // namespace corv::testing
