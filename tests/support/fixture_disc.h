#pragma once
// The disc that the format fixtures describe: sessions of tracks with their
// pregaps, laid out in LBA order, and the bytes of every sector. The CUE, NRG,
// MDS and CCD fixture writers store this one model in their own formats, so a
// reader's stream can be compared with the user data the model holds.
#include <cstdint>
#include <vector>

namespace corv::testing {

enum class TrackKind { kMode1, kMode2Form1, kAudio };

struct FixtureTrack {
  TrackKind kind = TrackKind::kMode1;
  uint32_t sectors = 0;  // index 01 to the end of the track
  uint32_t pregap = 0;   // [sectors] index 00 to index 01; track 1's lie before LBA 0
};

struct FixtureSession {
  std::vector<FixtureTrack> tracks;
};

// Where a track lies once the disc is laid out.
struct PlacedTrack {
  FixtureTrack track;
  uint32_t number = 0;   // 1-based across sessions
  uint32_t session = 0;  // 1-based
  int32_t start = 0;     // LBA of index 01
  int32_t index0 = 0;    // LBA of index 00 (start - pregap)
  int32_t end() const { return start + int32_t(track.sectors); }
  bool is_data() const { return track.kind != TrackKind::kAudio; }
};

struct PlacedSession {
  uint32_t number = 0;
  std::vector<PlacedTrack> tracks;
  int32_t lead_out = 0;  // LBA
};

struct FixtureDisc {
  std::vector<FixtureSession> sessions;
  // [sectors] between a session's lead-out and the next session's first
  // index 00 (a real disc has 11250 there; the fixtures keep files small).
  uint32_t session_gap = 30;

  std::vector<PlacedSession> Place() const;
  std::vector<PlacedTrack> PlacedTracks() const;
};

// Track 1 Mode 1 (20 sectors), tracks 2 and 3 audio with 2-sector pregaps.
FixtureDisc MixedModeDisc();
// Session 1: track 1 Mode 1 (20 sectors) and track 2 audio; session 2: track 3
// Mode 1 (12 sectors, 2-sector pregap), 30 sectors after session 1's lead-out.
FixtureDisc TwoSessionDisc();

// User data byte i of the data sector at `lba` (2048 bytes a sector).
uint8_t UserByte(int32_t lba, uint32_t i);
// 2048 user bytes of the data sector at `lba`; zeros inside a pregap.
std::vector<uint8_t> UserData(int32_t lba);
// The 2352 bytes of the sector at `lba` of `track` as a raw image stores them:
// an ECMA-130 sector for data (zero user data in the pregap), samples for audio.
std::vector<uint8_t> RawSector(const PlacedTrack& track, int32_t lba);
// The bytes a file stores for that sector at `sector_size` bytes a sector:
// 2048 = user data; 2336 = raw without sync and header; 2352 = raw;
// 2448 = raw followed by 96 bytes of sub-channel data.
std::vector<uint8_t> StoredSector(const PlacedTrack& track, int32_t lba, uint32_t sector_size);

// Absolute time of an LBA (+150 frames) as minutes, seconds, frames.
struct Msf {
  uint8_t m = 0, s = 0, f = 0;
};
Msf LbaToMsf(int32_t lba);

}  // namespace corv::testing
