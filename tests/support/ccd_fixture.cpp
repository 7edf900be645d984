/*
 * Builds a CloneCD description and its IMG data for a fixture disc. BuildCcd first gathers one
 * Item per full-TOC entry from the placed sessions. It then writes the [Entry n] sections from
 * those items and the [TRACK n] sections from the tracks. Last, it fills a zeroed IMG with each
 * track's raw sectors.
 */
#include "tests/support/ccd_fixture.h"

#include <algorithm>
#include <cstdio>

namespace corv::testing {

namespace {

// One full-TOC entry, in the form the [Entry n] section writes it; ADR defaults to 1.
struct Item {
  uint32_t session = 0;
  uint32_t point = 0;
  uint32_t adr = 1;
  uint32_t control = 0;
  uint32_t amin = 0, asec = 0, aframe = 0;
  uint32_t pmin = 0, psec = 0, pframe = 0;
};

// Formats Point and Control text, e.g. 10 as "0x0a" in hex or "10" in decimal.
std::string Number(uint32_t v, bool hex) {
  char text[16];
  std::snprintf(text, sizeof text, hex ? "0x%02x" : "%u", v);
  return text;
}

}  // namespace

CcdImage BuildCcd(const FixtureDisc& disc, const CcdOptions& options) {
  const std::vector<PlacedSession> sessions = disc.Place();
  std::vector<Item> items;
  for (const PlacedSession& s : sessions) {
    // Control 4 marks a data track and 0 an audio track; A0 takes the first track's value, A1 and
    // A2 the last track's.
    const uint32_t first_control = s.tracks.front().is_data() ? 4 : 0;
    const uint32_t last_control = s.tracks.back().is_data() ? 4 : 0;
    const Msf lead_out = LbaToMsf(s.lead_out);
    // A0 and A1 carry the first and last track numbers in PMin; A2 carries the lead-out's MSF.
    items.push_back({s.number, 0xA0, 1, first_control, 0, 0, 0, s.tracks.front().number, 0, 0});
    items.push_back({s.number, 0xA1, 1, last_control, 0, 0, 0, s.tracks.back().number, 0, 0});
    items.push_back({s.number, 0xA2, 1, last_control, 0, 0, 0, lead_out.m, lead_out.s, lead_out.f});
    // B0 and C0, both ADR 5, go only into session 1 of a disc with more than one session. B0's A
    // fields hold the MSF of the second session's first index 0; its other numbers are fixed.
    if (sessions.size() > 1 && s.number == 1) {
      const Msf next = LbaToMsf(sessions[1].tracks.front().index0);
      items.push_back({1, 0xB0, 5, first_control, next.m, next.s, next.f, 79, 59, 74});
      items.push_back({1, 0xC0, 5, first_control, 160, 0, 16, 95, 0, 0});
    }
    for (const PlacedTrack& t : s.tracks) {
      const Msf at = LbaToMsf(t.start);
      items.push_back({s.number, t.number, 1, t.is_data() ? 4u : 0u, 0, 0, 0, at.m, at.s, at.f});
    }
  }

  const std::string& nl = options.line_end;
  const bool hex = options.hexadecimal;
  std::string text = "[CloneCD]" + nl + "Version=3" + nl;
  text += "[Disc]" + nl + "TocEntries=" + std::to_string(items.size()) + nl;
  text += "Sessions=" + std::to_string(sessions.size()) + nl + "DataTracksScrambled=0" + nl + "CDTextLength=0" + nl;
  for (const PlacedSession& s : sessions)
    text += "[Session " + std::to_string(s.number) + "]" + nl + "PreGapMode=1" + nl + "PreGapSubC=0" + nl;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // Turns PMin:PSec:PFrame back into an LBA: 00:02:00 gives 150 - 150 = 0, and A0 with first
    // track 1 gives 4500 - 150 = 4350.
    const int32_t plba = int32_t(it.pmin * 4500 + it.psec * 75 + it.pframe) - 150;
    text += "[Entry " + std::to_string(i) + "]" + nl;
    text += "Session=" + std::to_string(it.session) + nl;
    text += "Point=" + Number(it.point, hex) + nl;
    text += "ADR=" + Number(it.adr, hex) + nl;
    text += "Control=" + Number(it.control, hex) + nl;
    text += "TrackNo=0" + nl;
    text += "AMin=" + std::to_string(it.amin) + nl + "ASec=" + std::to_string(it.asec) + nl;
    text += "AFrame=" + std::to_string(it.aframe) + nl + "ALBA=-150" + nl + "Zero=0" + nl;
    text += "PMin=" + std::to_string(it.pmin) + nl + "PSec=" + std::to_string(it.psec) + nl;
    text += "PFrame=" + std::to_string(it.pframe) + nl + "PLBA=" + std::to_string(plba) + nl;
  }
  for (const PlacedSession& s : sessions) {
    for (const PlacedTrack& t : s.tracks) {
      if (!t.is_data() && options.omit_audio_track_sections) continue;
      // 1 for Mode 1, 2 for Mode 2 Form 1, 0 for anything else.
      const int mode = t.track.kind == TrackKind::kMode1 ? 1 : t.track.kind == TrackKind::kMode2Form1 ? 2 : 0;
      text += "[TRACK " + std::to_string(t.number) + "]" + nl + "MODE=" + std::to_string(mode) + nl;
      if (t.number != 1) text += "INDEX 0=" + std::to_string(t.index0) + nl;
      text += "INDEX 1=" + std::to_string(t.start) + nl;
    }
  }

  CcdImage image;
  image.ccd = text;
  // The IMG holds every LBA from 0 to the last lead-out; what no track covers
  // (the gap between sessions) is zeros.
  const std::vector<PlacedTrack> tracks = disc.PlacedTracks();
  const int32_t end = sessions.back().lead_out;
  // One 2352-byte sector per LBA up to the last lead-out: a lead-out at 300 gives 705600 bytes.
  image.img.assign(std::size_t(end) * 2352, 0);
  for (const PlacedTrack& t : tracks) {
    // LBAs before 0 have no place in the IMG, so a pregap that starts there is written only from
    // LBA 0 on.
    for (int32_t lba = std::max(t.index0, 0); lba < t.end(); ++lba) {
      const std::vector<uint8_t> raw = RawSector(t, lba);
      std::copy(raw.begin(), raw.end(), image.img.begin() + std::ptrdiff_t(lba) * 2352);
    }
  }
  return image;
}

}  // namespace corv::testing
