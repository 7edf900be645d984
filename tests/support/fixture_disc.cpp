/*
 * Lays out a FixtureDisc in LBA order and makes the bytes of each of its sectors. Place numbers
 * tracks from 1 across all sessions and puts each track's index 00 right after the previous
 * track's end, adding session_gap before every session after the first. RawSector builds a full
 * 2352-byte sector from the LBA alone, and StoredSector cuts or pads it to the size a format
 * stores. Writers call Place and then StoredSector for each LBA, so every fixture format holds the
 * same bytes.
 */
#include "tests/support/fixture_disc.h"

#include "shared/cdsector/raw_sector.h"

namespace corv::testing {

std::vector<PlacedSession> FixtureDisc::Place() const {
  std::vector<PlacedSession> placed;
  // Example with MixedModeDisc: track 1 spans 0..20 (index 00 at -150), track 2 has index 00 at 20
  // and starts at 22, ending at 28, and track 3 runs 28, 30, 35, so lead_out is 35.
  int32_t next = 0;  // LBA where the next track's index 00 lies
  uint32_t number = 1;
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    PlacedSession session;
    session.number = uint32_t(s + 1);
    if (s > 0) next += int32_t(session_gap);
    for (std::size_t t = 0; t < sessions[s].tracks.size(); ++t) {
      PlacedTrack p;
      p.track = sessions[s].tracks[t];
      p.number = number++;
      p.session = session.number;
      // Track 1's pregap is the 150 frames before LBA 0.
      p.start = (s == 0 && t == 0) ? 0 : next + int32_t(p.track.pregap);
      // Track 1's index 00 comes out as -150 with its 150-frame pregap.
      p.index0 = p.start - int32_t(p.track.pregap);
      // Tracks in one session have no space between them: the next pregap begins at this end.
      next = p.end();
      session.tracks.push_back(p);
    }
    // The session's lead-out is the LBA just after its last sector; with TwoSessionDisc that is
    // 28, and session 2 then starts at index 00 58 (28 + 30) and index 01 60.
    session.lead_out = next;
    placed.push_back(session);
  }
  return placed;
}

// Calls Place again on every call and flattens the sessions in track-number order.
std::vector<PlacedTrack> FixtureDisc::PlacedTracks() const {
  std::vector<PlacedTrack> all;
  for (const PlacedSession& s : Place()) all.insert(all.end(), s.tracks.begin(), s.tracks.end());
  return all;
}

FixtureDisc MixedModeDisc() {
  FixtureDisc disc;
  disc.sessions = {{{{TrackKind::kMode1, 20, 150}, {TrackKind::kAudio, 6, 2}, {TrackKind::kAudio, 5, 2}}}};
  return disc;
}

FixtureDisc TwoSessionDisc() {
  FixtureDisc disc;
  disc.sessions = {{{{TrackKind::kMode1, 20, 150}, {TrackKind::kAudio, 6, 2}}}, {{{TrackKind::kMode1, 12, 2}}}};
  return disc;
}

// The value depends on both LBA and position, so a sector read from the wrong place differs.
// Example: LBA 0 byte 0 is 1, but byte 256 is (3329 ^ 1) & 0xFF = 0.
uint8_t UserByte(int32_t lba, uint32_t i) { return uint8_t((uint32_t(lba) * 7u + i * 13u + 1u) ^ (i >> 8)); }

std::vector<uint8_t> UserData(int32_t lba) {
  std::vector<uint8_t> user(cdsector::kUserDataSize);
  for (uint32_t i = 0; i < user.size(); ++i) user[i] = UserByte(lba, i);
  return user;
}

// Audio pregap sectors stay all zero. Data pregap sectors are still encoded with this LBA, so only
// their user data is zero.
std::vector<uint8_t> RawSector(const PlacedTrack& track, int32_t lba) {
  std::vector<uint8_t> raw(cdsector::kRawSectorSize, 0);
  const bool in_pregap = lba < track.start;
  if (!track.is_data()) {
    if (!in_pregap)
      for (uint32_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(uint32_t(lba) * 3u + i * 5u);
    return raw;
  }
  const std::vector<uint8_t> user = in_pregap ? std::vector<uint8_t>(cdsector::kUserDataSize, 0) : UserData(lba);
  if (track.track.kind == TrackKind::kMode1)
    cdsector::encode_mode1(raw.data(), lba, user.data());
  else
    cdsector::encode_mode2_form1(raw.data(), lba, nullptr, user.data());
  return raw;
}

std::vector<uint8_t> StoredSector(const PlacedTrack& track, int32_t lba, uint32_t sector_size) {
  std::vector<uint8_t> raw = RawSector(track, lba);
  // Every kind except Mode 2 Form 1, audio included, takes the Mode 1 user offset.
  const std::size_t user_at =
      track.track.kind == TrackKind::kMode2Form1 ? cdsector::kMode2UserOffset : cdsector::kMode1UserOffset;
  switch (sector_size) {
    case 2048:
      return std::vector<uint8_t>(raw.begin() + user_at, raw.begin() + user_at + cdsector::kUserDataSize);
    case 2336:
      // Drops the 12 sync bytes and the 4 header bytes.
      return std::vector<uint8_t>(raw.begin() + 16, raw.end());
    case 2448:
      raw.resize(2448, 0x5A);  // sub-channel bytes the readers must skip
      return raw;
    // 2352 and any size not listed return the whole raw sector.
    default:
      return raw;
  }
}

// Example: LBA 0 gives 150 frames, that is 00:02:00, and LBA 72 gives 222 frames, that is
// 00:02:72.
Msf LbaToMsf(int32_t lba) {
  const uint32_t frames = uint32_t(lba + 150);
  return Msf{uint8_t(frames / 4500), uint8_t(frames % 4500 / 75), uint8_t(frames % 75)};
}

}  // namespace corv::testing
