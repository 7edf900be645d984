// ZellRAWImage: adopting a layout, synthesised raw sectors, pregaps, errors,
// the read-ahead and its cache.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"
#include "tests/imagelib/layout_fixtures.h"
#include "tests/imagelib/stream_helpers.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/sector_reference.h"
#include "tray/imagelib/raw/zell_raw_image.h"

namespace corv {
namespace {

using namespace testing;

// Each sector's bytes follow i*11 + sector*3 + 1, truncated to a byte, so no two sectors share
// content. For example, byte 0 is 1 but byte 2048 (sector 1) is (22528 + 3 + 1) mod 256 = 4.
std::vector<uint8_t> UserPattern(std::size_t sectors, std::size_t size = 2048) {
  std::vector<uint8_t> v(sectors * size);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 11 + i / size * 3 + 1);
  return v;
}

// Reads the whole stream in one call of Size() one-byte elements from position 0, so it does not
// depend on where earlier reads left the position.
std::vector<uint8_t> ReadRaw(ZellRAWImage& raw) {
  std::vector<uint8_t> out(raw.Size());
  raw.Seek(0, kSeekStart);
  EXPECT_EQ(raw.Read(out.data(), 1, out.size()), out.size());
  return out;
}

// One data track at 00:02:00 over `data` laid out as `stored_size`.
DISC_LAYOUT OneTrackLayout(const std::string& data_path, uint32_t sectors, uint8_t mode, uint32_t stored_size) {
  // The lead-out is placed at 150 + sectors, right after the track's last frame. With the three
  // lead-in entries first, the track is entry 3.
  std::vector<ZELL_TRACK_STRUCTURE> e = lead_in(1, 1, 150 + sectors);
  e.push_back(data_track(1, 150, sectors, mode, stored_size));
  return BuildDiscLayout(data_path, "", e);
}

// Each case pairs a layout with the code AttachLayout must return. The 10-sector data file is far
// shorter than these layouts, so attaching does not compare lengths with the file.
TEST(ZellRAWImageTest, AttachCodes) {
  TempDir dir;
  const std::string data = dir.file("d.img");
  ASSERT_TRUE(write_file(data, UserPattern(10)));
  auto layout_of = [&](std::vector<ZELL_TRACK_STRUCTURE> e) { return BuildDiscLayout(data, "", e); };
  // Track 1 covers frames 150..549 and track 2 covers 550..999, which ends at lead-out 1000.
  // Entries 3 and 4 are the two tracks.
  std::vector<ZELL_TRACK_STRUCTURE> good = lead_in(1, 2, 1000);
  good.push_back(data_track(1, 150, 400, 1, 2048));
  good.push_back(data_track(2, 550, 450, 1, 2048));

  struct Case {
    const char* why;
    DISC_LAYOUT layout;
    int code;
  };
  std::vector<Case> cases;
  cases.push_back({"good", layout_of(good), kAttachOk});
  {
    auto e = good;
    // Track 2 now comes before track 1.
    std::swap(e[3], e[4]);
    cases.push_back({"tracks 2, 1", layout_of(e), kAttachBadOrder});
  }
  {
    auto e = good;
    // Equal point numbers are accepted; only a falling order is refused.
    e[3].point = e[4].point = 1;
    cases.push_back({"tracks 1, 1", layout_of(e), kAttachOk});
  }
  {
    auto e = good;
    // The last lead-in entry claims session 2 while the tracks after it are session 1.
    e[2].session = 2;
    cases.push_back({"session goes down", layout_of(e), kAttachBadOrder});
  }
  {
    DISC_LAYOUT l = layout_of(good);
    store_le32(l.bytes.data() + 8, 6);  // one entry more than the bytes hold
    cases.push_back({"entry past the end", l, kAttachEntryOutside});
  }
  // A layout of lead-in entries only has nothing to read.
  cases.push_back({"no track", layout_of(lead_in(1, 1, 1000)), kAttachNoTrack});
  {
    auto e = good;
    // Entries of session 0 do not count as tracks.
    for (auto& x : e) x.session = 0;
    cases.push_back({"session 0", layout_of(e), kAttachNoTrack});
  }
  {
    auto e = good;
    for (auto& x : e) x.adr_control = 0x54;  // ADR 5: carried, not tracks
    // Without an ADR-1 entry, the result is the same code as for a layout without tracks.
    cases.push_back({"no ADR-1 track", layout_of(e), kAttachNoTrack});
  }
  cases.push_back({"data file missing", BuildDiscLayout(dir.file("none"), "", good), kAttachCannotOpen});
  cases.push_back({"no path, no source", BuildSourceDiscLayout(nullptr, good), kAttachNoSource});
  {
    DISC_LAYOUT l = layout_of(good);
    // 40 bytes is too short to hold the layout header.
    l.bytes.resize(40);
    cases.push_back({"truncated header", l, kAttachNoLayout});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZellRAWImage raw;
    EXPECT_EQ(raw.AttachLayout(&c.layout), c.code);
    // A failed attach must leave the image closed and with size 0.
    EXPECT_EQ(raw.IsOpen(), c.code == kAttachOk);
    if (c.code != kAttachOk) {
      EXPECT_EQ(raw.Size(), 0u);
    }
  }
  ZellRAWImage raw;
  // A null layout gives the same code as a truncated one.
  EXPECT_EQ(raw.AttachLayout(nullptr), kAttachNoLayout);

  // A layout without paths reads from its source object.
  ZellRAWFile source;
  ASSERT_TRUE(source.Open(data.c_str(), "rb"));
  const DISC_LAYOUT sourced = BuildSourceDiscLayout(&source, good);
  // Reads now go through the ZellRAWFile opened above. With 2048 stored bytes per sector, LBA 1 is
  // file bytes 2048..4095.
  ASSERT_EQ(raw.AttachLayout(&sourced), kAttachOk);
  uint8_t user[2048];
  ASSERT_EQ(raw.ReadSectors(1, 1, user, sizeof user, kPartUserData, kExpectAny), kReadOk);
  EXPECT_EQ(std::vector<uint8_t>(user, user + 2048), slice(UserPattern(10), 2048, 2048));
}

TEST(ZellRAWImageTest, DerivedValuesAndTheDvdBoundary) {
  TempDir dir;
  const std::string data = dir.file("d.img");
  ASSERT_TRUE(write_file(data, UserPattern(1)));
  // The first lead-out is the last frame before 80:02:00 and the second is 80:02:00 itself, so
  // LargeDisc must flip between them.
  for (const auto& [lead_out, large] : {std::pair{msf_to_frames(80, 1, 74), false}, {msf_to_frames(80, 2, 0), true}}) {
    SCOPED_TRACE(lead_out);
    std::vector<ZELL_TRACK_STRUCTURE> e = lead_in(1, 1, lead_out);
    e.push_back(data_track(1, 150, lead_out - 150, 1, 2048));
    // A second session's lead-out replaces the first's.
    std::vector<ZELL_TRACK_STRUCTURE> two = lead_in(1, 1, 20000);
    two.push_back(data_track(1, 150, 19850, 1, 2048));
    for (auto x : lead_in(2, 2, lead_out)) two.push_back(x);
    two.push_back(data_track(2, 31500, lead_out - 31500, 1, 2048));
    // data_track's first argument is the point, so session 2 is set on the entry itself.
    two.back().session = 2;
    for (const auto& entries : {e, two}) {
      ZellRAWImage raw;
      const DISC_LAYOUT layout = BuildDiscLayout(data, "", entries);
      ASSERT_EQ(raw.AttachLayout(&layout), kAttachOk);
      EXPECT_EQ(raw.LargeDisc(), large);
      EXPECT_EQ(raw.LeadOut(), lead_out);
      EXPECT_EQ(raw.TrackOneStart(), 150u);
      // The stream runs from track one's start (150) to the last lead-out, so the gap between the
      // sessions is counted too.
      EXPECT_EQ(raw.Size(), uint64_t(lead_out - 150) * 2352);
      EXPECT_EQ(raw.LastSession(), entries.back().session);
      EXPECT_EQ(raw.LastTrack(), entries.back().point);
      // Start frames are recomputed: -1 for A0/A1, the address for tracks and A2.
      DiscLayoutView v;
      // The stored layout bytes are parsed again to check the start frames that AttachLayout
      // filled in.
      ASSERT_TRUE(ParseDiscLayout(raw.LayoutBytes().data(), raw.LayoutBytes().size(), &v));
      EXPECT_EQ(v.entry(0).start_frames, -1);
      EXPECT_EQ(v.entry(2).start_frames, int32_t(entries[2].address_frames()));
      EXPECT_EQ(v.entry(3).start_frames, 150);
    }
  }
}

TEST(ZellRAWImageTest, SynthesisedMode1SectorsAndTheReadAhead) {
  TempDir dir;
  const std::vector<uint8_t> user = UserPattern(40);
  const std::string data = dir.file("m1.iso");
  ASSERT_TRUE(write_file(data, user));
  const DISC_LAYOUT layout = OneTrackLayout(data, 40, 1, 2048);
  ZellRAWImage raw;
  ASSERT_EQ(raw.AttachLayout(&layout), kAttachOk);
  EXPECT_EQ(raw.Size(), 40u * 2352);

  uint8_t two[4704];
  // This reads sectors 0 and 1 in raw form from position 0.
  ASSERT_EQ(raw.Read(two, 1, sizeof two), sizeof two);
  // Each header is minute, second and frame, then the mode. LBA 0 is 00:02:00 because of the
  // 150-frame offset, and LBA 1 is 00:02:01.
  const uint8_t header0[4] = {0x00, 0x02, 0x00, 0x01}, header1[4] = {0x00, 0x02, 0x01, 0x01};
  EXPECT_EQ(std::memcmp(two + 12, header0, 4), 0);
  EXPECT_EQ(std::memcmp(two + 2352 + 12, header1, 4), 0);
  for (int k = 0; k < 2; ++k) {
    const uint8_t* s = two + k * 2352;
    // User data sits at bytes 16..2063. The EDC at 2064 covers bytes 0..2063, stored
    // little-endian.
    EXPECT_EQ(std::memcmp(s + 16, user.data() + k * 2048, 2048), 0);
    EXPECT_EQ(load_le32(s + 2064), reference_edc(s, 2064));
    EXPECT_TRUE(rspc_syndromes_zero(s, false));
  }
  // The read fetched 16 sectors; sector 5 then comes from that block.
  ASSERT_EQ(raw.Cache().BlockCount(), 1u);
  EXPECT_EQ(raw.Cache().Block(0).first, 0u);
  EXPECT_EQ(raw.Cache().Block(0).last, 15u);
  // Sector 5 lies inside the cached 0..15 block, so no second block may appear.
  raw.Seek(5 * 2352, kSeekStart);
  uint8_t one[2352];
  ASSERT_EQ(raw.Read(one, 1, sizeof one), sizeof one);
  EXPECT_EQ(raw.Cache().BlockCount(), 1u);
  EXPECT_EQ(std::memcmp(one + 16, user.data() + 5 * 2048, 2048), 0);
  // Near the end fewer than 16 sectors remain: only what is asked is read.
  raw.Seek(30 * 2352, kSeekStart);
  // A 100-byte read at sector 30 touches only that sector, so the block is 30..30 and not 30..39.
  ASSERT_EQ(raw.Read(one, 1, 100), 100u);
  ASSERT_EQ(raw.Cache().BlockCount(), 2u);
  EXPECT_EQ(raw.Cache().Block(1).first, 30u);
  EXPECT_EQ(raw.Cache().Block(1).last, 30u);
  // The whole stream is the Mode 1 raw form of the image; at the end nothing.
  EXPECT_EQ(ReadRaw(raw), make_raw_image(user, RawLayout::kMode1_2352));
  // At the end of the stream a read returns 0 bytes.
  EXPECT_EQ(raw.Read(one, 1, 10), 0u);
  // Positions outside the stream are clamped and still return 0. An origin value of 3 is refused
  // with 1.
  EXPECT_EQ(raw.Seek(-1, kSeekStart), 0);
  EXPECT_EQ(raw.Tell(), 0);
  EXPECT_EQ(raw.Seek(1, kSeekEnd), 0);
  EXPECT_EQ(raw.Tell(), int64_t(raw.Size()));
  EXPECT_EQ(raw.Seek(0, 3), 1);
  // The image cannot be written, and it cannot be opened by path: only AttachLayout gives it
  // content.
  EXPECT_EQ(raw.Write(one, 1, 10), 0u);
  EXPECT_FALSE(raw.Open(data.c_str(), "rb"));
}

// Each case stores the same user data in another per-sector size. Raw output must be Mode 1 for
// mode 1 tracks and Mode 2 Form 1 for mode 2 tracks.
TEST(ZellRAWImageTest, EveryStoredFormGivesTheSameRawSectors) {
  TempDir dir;
  const uint32_t n = 24;
  const std::vector<uint8_t> user = UserPattern(n);
  const std::vector<uint8_t> mode1 = make_raw_image(user, RawLayout::kMode1_2352);
  const std::vector<uint8_t> form1 = make_raw_image(user, RawLayout::kMode2Form1_2352);
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t stored;
    std::vector<uint8_t> file;
    const std::vector<uint8_t>* want;
  };
  const std::vector<Case> cases = {
      {"mode1 2048", 1, 2048, user, &mode1},
      {"mode1 2352", 1, 2352, mode1, &mode1},
      {"mode2 2048", 2, 2048, user, &form1},
      {"mode2 2336", 2, 2336, make_raw_image(user, RawLayout::kMode2_2336), &form1},
      {"mode2 2352", 2, 2352, form1, &form1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("form.img");
    ASSERT_TRUE(write_file(path, c.file));
    const DISC_LAYOUT layout = OneTrackLayout(path, n, c.mode, c.stored);
    ZellRAWImage raw;
    ASSERT_EQ(raw.AttachLayout(&layout), kAttachOk);
    EXPECT_EQ(ReadRaw(raw), *c.want);
    // Parts on their own.
    const std::size_t user_at = c.mode == 2 ? 24 : 16;
    uint8_t b[2352 * 2];
    // The user data of two sectors is packed back to back, 4096 bytes with no gaps.
    ASSERT_EQ(raw.ReadSectors(3, 2, b, sizeof b, kPartUserData, kExpectAny), kReadOk);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4096), slice(user, 3 * 2048, 4096));
    // Sync plus header is 16 bytes, so a 16-byte buffer is exactly big enough.
    ASSERT_EQ(raw.ReadSectors(3, 1, b, 16, kPartSync | kPartHeader, kExpectAny), kReadOk);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 16), slice(*c.want, 3 * 2352, 16));
    // The parts come out in sector order: the subheader (Mode 2 only), then the tail after the
    // user data. The tail is 288 bytes in Mode 1 and 280 in Mode 2.
    ASSERT_EQ(raw.ReadSectors(3, 1, b, sizeof b, kPartSubheader | kPartEdcEcc, kExpectAny), kReadOk);
    std::vector<uint8_t> want = c.mode == 2 ? slice(*c.want, 3 * 2352 + 16, 8) : std::vector<uint8_t>{};
    const std::vector<uint8_t> edc = slice(*c.want, 3 * 2352 + user_at + 2048, 2352 - user_at - 2048);
    want.insert(want.end(), edc.begin(), edc.end());
    EXPECT_EQ(std::vector<uint8_t>(b, b + want.size()), want);
    // The buffer is checked against the total of all requested parts, so one byte short fails the
    // whole read.
    EXPECT_EQ(raw.ReadSectors(3, 2, b, 2 * 2048 - 1, kPartUserData, kExpectAny), kReadBufferTooSmall);
  }
}

TEST(ZellRAWImageTest, Form2SectorsFromStoredUserData) {
  TempDir dir;
  const uint32_t n = 4;
  const std::vector<uint8_t> user = UserPattern(n, 2324);
  const std::string path = dir.file("f2.img");
  ASSERT_TRUE(write_file(path, user));
  const DISC_LAYOUT layout = OneTrackLayout(path, n, 2, 2324);
  ZellRAWImage raw;
  ASSERT_EQ(raw.AttachLayout(&layout), kAttachOk);
  const std::vector<uint8_t> sectors = ReadRaw(raw);
  for (uint32_t k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    const uint8_t* s = sectors.data() + k * 2352;
    // Byte 15 is the mode, and byte 18 is the subheader's submode byte.
    EXPECT_EQ(s[15], 2);
    EXPECT_EQ(s[18], 0x28);
    EXPECT_EQ(std::memcmp(s + 24, user.data() + k * 2324, 2324), 0);
    // Form 2 has no ECC. Its EDC at 2348 covers the 8 subheader bytes plus the 2324 user bytes,
    // from offset 16.
    EXPECT_EQ(load_le32(s + 2348), reference_edc(s + 16, 2332));
  }
  uint8_t b[2324];
  ASSERT_EQ(raw.ReadSectors(1, 1, b, sizeof b, kPartUserData, kExpectAny), kReadOk);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 2324), slice(user, 2324, 2324));
}

TEST(ZellRAWImageTest, PregapsTypesAndFailures) {
  // Track 1: Mode 1, LBA 0..99 (user data only). Track 2: audio at LBA 250,
  // 50 sectors, pregap 100 (LBA 150..249); LBA 100..149 belong to no track.
  TempDir dir;
  const std::vector<uint8_t> user = UserPattern(100);
  const std::vector<uint8_t> audio = UserPattern(50, 2352);
  std::vector<uint8_t> file = user;
  file.insert(file.end(), audio.begin(), audio.end());
  const std::string path = dir.file("mixed.img");
  ASSERT_TRUE(write_file(path, file));
  std::vector<ZELL_TRACK_STRUCTURE> e = lead_in(1, 2, 450);
  e.push_back(data_track(1, 150, 100, 1, 2048));
  // Address 400 is LBA 250. The audio is stored right after track 1's 100 sectors of 2048 bytes.
  ZELL_TRACK_STRUCTURE t2 = audio_track(2, 400, 50, 100 * 2048);
  t2.pregap = 100;
  e.push_back(t2);
  const DISC_LAYOUT layout = BuildDiscLayout(path, "", e);
  ZellRAWImage raw;
  ASSERT_EQ(raw.AttachLayout(&layout), kAttachOk);
  std::vector<uint8_t> b(2352 * 4, 0xAA);
  // The 0xAA fill shows that the pregap sector was really written as zeros. The pregap counts as
  // audio, so kExpectAudio is accepted.
  ASSERT_EQ(raw.ReadSectors(150, 1, b.data(), b.size(), kPartsAll, kExpectAudio), kReadOk);
  EXPECT_EQ(slice(b, 0, 2352), std::vector<uint8_t>(2352, 0));
  // This read spans the last pregap sector and the first audio sector.
  ASSERT_EQ(raw.ReadSectors(249, 2, b.data(), b.size(), kPartsAll, kExpectAny), kReadOk);
  EXPECT_EQ(slice(b, 0, 2352), std::vector<uint8_t>(2352, 0));
  EXPECT_EQ(slice(b, 2352, 2352), slice(audio, 0, 2352));
  // LBA 120 lies in the gap and LBA 300 is the lead-out. The range 99..100 crosses from track 1
  // into the gap, so the whole request fails.
  EXPECT_EQ(raw.ReadSectors(120, 1, b.data(), b.size(), kPartsAll, kExpectAny), kReadNoTrack);
  EXPECT_EQ(raw.ReadSectors(300, 1, b.data(), b.size(), kPartsAll, kExpectAny), kReadNoTrack);
  EXPECT_EQ(raw.ReadSectors(99, 2, b.data(), b.size(), kPartsAll, kExpectAny), kReadNoTrack);
  EXPECT_EQ(raw.ReadSectors(0, 1, b.data(), b.size(), kPartsAll, kExpectAudio), kReadWrongType);
  EXPECT_EQ(raw.ReadSectors(250, 1, b.data(), b.size(), kPartsAll, 2), kReadWrongType);
  // One byte short of two 2352-byte sectors.
  EXPECT_EQ(raw.ReadSectors(250, 2, b.data(), 2352 * 2 - 1, kPartsAll, kExpectAny), kReadBufferTooSmall);

  // The stream, read in one piece: sectors outside every track and pregaps
  // read as zeros, and do not take the sectors around them along.
  const std::vector<uint8_t> stream = ReadRaw(raw);
  // 450 - 150 = 300 sectors, from track one's start to the lead-out.
  ASSERT_EQ(stream.size(), 300u * 2352);
  EXPECT_EQ(slice(stream, 120 * 2352, 2352), std::vector<uint8_t>(2352, 0));
  EXPECT_EQ(slice(stream, 260 * 2352, 2352), slice(audio, 10 * 2352, 2352));
  EXPECT_EQ(slice(stream, 99 * 2352 + 16, 2048), slice(user, 99 * 2048, 2048));

  // A data file shorter than the layout: a source error, and zeros in the stream.
  file.resize(file.size() - 2352 * 10);
  ASSERT_TRUE(write_file(path, file));
  ZellRAWImage shorter;
  // Attaching still succeeds, because it does not check the file's length.
  ASSERT_EQ(shorter.AttachLayout(&layout), kAttachOk);
  EXPECT_EQ(shorter.ReadSectors(295, 1, b.data(), b.size(), kPartsAll, kExpectAny), kReadSourceError);
  const std::vector<uint8_t> short_stream = ReadRaw(shorter);
  EXPECT_EQ(slice(short_stream, 295 * 2352, 2352), std::vector<uint8_t>(2352, 0));
  EXPECT_EQ(slice(short_stream, 289 * 2352, 2352), slice(audio, 39 * 2352, 2352));  // its readable neighbour

  // A data track of a mode the sector layout does not know.
  e[3].track_mode = 0;
  const DISC_LAYOUT odd = BuildDiscLayout(path, "", e);
  ZellRAWImage odd_raw;
  ASSERT_EQ(odd_raw.AttachLayout(&odd), kAttachOk);
  // The unknown mode is accepted at attach time and refused only when a sector is built.
  EXPECT_EQ(odd_raw.ReadSectors(0, 1, b.data(), b.size(), kPartsAll, kExpectAny), kReadSourceError);
}

// Mutated layouts must be refused or read cleanly (no read outside a buffer).
TEST(ZellRAWImageTest, MutatedLayoutsAreRefusedOrReadCleanly) {
  TempDir dir;
  const std::string path = dir.file("d.img");
  ASSERT_TRUE(write_file(path, UserPattern(64)));
  std::vector<ZELL_TRACK_STRUCTURE> e = lead_in(1, 2, 150 + 64);
  e.push_back(data_track(1, 150, 40, 2, 2336));
  e.push_back(audio_track(2, 190, 24, 40 * 2336));
  const DISC_LAYOUT good = BuildDiscLayout(path, "", e);
  // A fixed seed makes every run mutate the same bytes.
  std::mt19937 rng(77);
  int attached = 0;
  std::vector<uint8_t> buf(2352 * 20);
  for (int round = 0; round < 400; ++round) {
    DISC_LAYOUT l = good;
    for (int k = 0; k < 1 + int(rng() % 6); ++k) {
      // Mostly the entries' bytes, sometimes the header.
      const std::size_t at = rng() % 4 == 0 ? rng() % 64 : 64 + rng() % (l.bytes.size() - 64);
      l.bytes[at] = uint8_t(rng() % 3 == 0 ? 0xFF : rng());
    }
    ZellRAWImage raw;
    if (raw.AttachLayout(&l) != kAttachOk) continue;
    ++attached;
    // LBAs 39 and 40 straddle the change from the Mode 2 track to audio, and 63 is the last audio
    // sector. Parts and expect values are random, and the return codes are ignored: the reads only
    // must not go past a buffer.
    for (uint32_t lba : {0u, 39u, 40u, 63u, uint32_t(rng() % 70000)}) {
      raw.ReadSectors(lba, 1 + rng() % 20, buf.data(), buf.size(), uint8_t(rng()), int(rng() % 6));
    }
    // The +1 keeps the modulo away from zero when an attached layout gives Size() 0.
    raw.Seek(int64_t(rng() % (raw.Size() + 1)), kSeekStart);
    raw.Read(buf.data(), 1, buf.size());
  }
  // Enough layouts must attach for the reads above to be exercised.
  EXPECT_GT(attached, 50);
}

}  // namespace
}  // namespace corv
