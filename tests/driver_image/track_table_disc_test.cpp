// The track-table model on a small two-session disc whose data file holds
// every stored layout the builders produce:
//   session 1: track 1 Mode 1 raw 2352, track 2 Mode 1 user data only (2048),
//              track 3 Mode 2 Form 1 as 2336 (subheader, user data, EDC/ECC),
//              track 4 Mode 2 Form 2 user data only (2324), track 5 audio;
//   session 2: track 6 Mode 2 Form 1 raw 2352, after the lead-out/lead-in gap.
// Checked: READ TOC formats, disc and track information, capacity, and
// READ CD for every stored-part combination, with raw sectors checked by the
// reference EDC and the parity syndromes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "driver/image/track_table/track_table_source.h"
#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"
#include "tests/driver_image/table_fixture.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/sector_reference.h"

namespace ondrel {
namespace {

namespace cds = corv::cdsector;
using Bytes = std::vector<uint8_t>;
using corv::ZVX_TRACK_STRUCTURE;
using corv::testing::reference_edc;
using corv::testing::rspc_syndromes_zero;
using test::toc_entry;
using test::track_number_entry;

// Tracks are 20 sectors each, so session 1 covers LBAs 0 to 99 with its lead-out at 100, and track
// 6 starts at 11500, leaving LBAs 100 to 11499 in no track.
constexpr uint32_t kLen = 20;               // sectors per track
constexpr uint32_t kSession2Lba = 11500;    // track 6
constexpr uint32_t kLeadOut1Lba = 100;
constexpr uint32_t kLeadOut2Lba = kSession2Lba + kLen;
const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
// The Form 1 and Form 2 subheaders differ only in the third byte of each copy, 0x08 against 0x28.
const uint8_t kForm1Sub[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
const uint8_t kForm2Sub[8] = {0, 0, 0x28, 0, 0, 0, 0x28, 0};

// How a track's sectors are kept in the data file; stride_of gives the bytes per stored sector.
enum class Stored { kMode1Raw, kMode1User, kMode2_2336, kForm2User, kAudio, kMode2Raw };

struct TrackSpec {
  uint8_t point;
  uint8_t session;
  uint32_t lba;
  Stored stored;
};
const TrackSpec kTracks[] = {
    {1, 1, 0, Stored::kMode1Raw},   {2, 1, 20, Stored::kMode1User}, {3, 1, 40, Stored::kMode2_2336},
    {4, 1, 60, Stored::kForm2User}, {5, 1, 80, Stored::kAudio},     {6, 2, kSession2Lba, Stored::kMode2Raw},
};

// Raw and audio sectors keep 2352 bytes, Mode 1 user data 2048, Mode 2 without sync and header
// 2336, and Form 2 user data 2324.
uint32_t stride_of(Stored s) {
  switch (s) {
    case Stored::kMode1Raw:
    case Stored::kAudio:
    case Stored::kMode2Raw: return 2352;
    case Stored::kMode1User: return 2048;
    case Stored::kMode2_2336: return 2336;
    case Stored::kForm2User: return 2324;
  }
  return 0;
}

class TrackTableDisc : public ::testing::Test {
 protected:
  // Builds the data file and its table together: A0, A1 and A2 of session 1 first, then each
  // track's entry in order, with the session-2 points placed just before track 6.
  void SetUp() override {
    // A fixed seed gives the same random user data on every run.
    std::mt19937 rng(42);
    Bytes file;
    // Session 1 spans tracks 1 to 5, with its lead-out at frame 250 (LBA 100 + 150).
    std::vector<ZVX_TRACK_STRUCTURE> entries = {
        track_number_entry(1, 0xA0, 1), track_number_entry(1, 0xA1, 5),
        toc_entry(1, 0x14, 0xA2, kLeadOut1Lba + 150)};
    for (const TrackSpec& t : kTracks) {
      // Checking the last entry's session inserts the session-2 points only once, at the switch
      // from session 1.
      if (t.session == 2 && entries.back().session == 1) {
        entries.push_back(track_number_entry(2, 0xA0, 6));
        entries.push_back(track_number_entry(2, 0xA1, 6));
        entries.push_back(toc_entry(2, 0x14, 0xA2, kLeadOut2Lba + 150));
        entries.push_back(toc_entry(2, 0x54, 0xB0, 0));  // ADR 5: full TOC only
      }
      const bool audio = t.stored == Stored::kAudio;
      // Entry addresses are in frames, LBA + 150; control 0x10 marks the audio track and 0x14 the
      // data tracks.
      ZVX_TRACK_STRUCTURE e = toc_entry(t.session, audio ? 0x10 : 0x14, t.point, t.lba + 150);
      e.length = kLen;
      // Each track's data starts where the previous one ended, so the tracks lie back to back in
      // the file.
      e.file_offset = file.size();
      e.stride = stride_of(t.stored);
      // Track mode 15 marks audio, 1 both Mode 1 layouts and 2 the three Mode 2 ones; the header
      // template's last byte is 2 for Mode 2 tracks and 1 otherwise.
      e.track_mode = audio ? 15 : (t.stored == Stored::kMode1Raw || t.stored == Stored::kMode1User ? 1 : 2);
      e.header_template = {0, 0, 0, uint8_t(e.track_mode == 2 ? 2 : 1)};
      // 1 marks a part as present in the file; PartsMissingFromTheFileAndShortReads sets -1 to
      // mark one absent.
      const int32_t S = 1;
      switch (t.stored) {
        case Stored::kAudio: e.user_data_stored = S; break;
        case Stored::kMode1Raw:
        case Stored::kMode2Raw:
          e.sync_stored = e.header_stored = e.user_data_stored = e.edc_ecc_stored = S;
          if (t.stored == Stored::kMode2Raw) e.subheader_stored = S;
          break;
        case Stored::kMode1User: e.user_data_stored = S; break;
        case Stored::kMode2_2336: e.subheader_stored = e.user_data_stored = e.edc_ecc_stored = S; break;
        // The Form 2 track keeps only user data, so its subheader comes from the template set
        // here.
        case Stored::kForm2User:
          e.user_data_stored = S;
          std::memcpy(e.subheader_template.data(), kForm2Sub, 8);
          break;
      }
      // Every sector gets random user data, 2324 bytes for Form 2, 2352 for audio and 2048
      // otherwise, remembered in user_ for the checks.
      for (uint32_t k = 0; k < kLen; ++k) {
        const uint32_t lba = t.lba + k;
        Bytes user(t.stored == Stored::kForm2User ? 2324 : (audio ? 2352 : 2048));
        for (auto& b : user) b = uint8_t(rng());
        user_[lba] = user;
        uint8_t raw[2352];
        // Raw layouts are stored as encoded; the 2336 layout drops the first 16 bytes (sync and
        // header) of the encoded sector; user-data and audio layouts store the bytes as drawn.
        switch (t.stored) {
          case Stored::kMode1Raw:
            cds::encode_mode1(raw, int32_t(lba), user.data());
            file.insert(file.end(), raw, raw + 2352);
            break;
          case Stored::kMode2Raw:
            cds::encode_mode2_form1(raw, int32_t(lba), nullptr, user.data());
            file.insert(file.end(), raw, raw + 2352);
            break;
          case Stored::kMode2_2336:
            cds::encode_mode2_form1(raw, int32_t(lba), nullptr, user.data());
            file.insert(file.end(), raw + 16, raw + 2352);
            break;
          default: file.insert(file.end(), user.begin(), user.end()); break;
        }
      }
      entries.push_back(e);
    }
    file_ = file;
    entries_ = entries;
    data_path_ = dir_.file("disc.bin");
    ASSERT_TRUE(corv::testing::write_file(data_path_, file_));
    // Opening must succeed here, so every test starts from an open source.
    source_ = open_with(entries_);
    ASSERT_NE(source_, nullptr);
  }
  void TearDown() override {
    if (source_ != nullptr) source_->release();
  }

  // Wraps the entries in a table-form mount request and opens it; on failure it releases the
  // source and returns null, so the caller's ASSERT_NE stops the test.
  TrackTableSource* open_with(const std::vector<ZVX_TRACK_STRUCTURE>& entries) {
    auto* s = new TrackTableSource();
    const auto received = test::receive_table(data_path_, dir_.file("disc.cue"), entries);
    const uint32_t code = s->open_table(received.view);
    EXPECT_EQ(code, 0u);
    if (code != 0) {
      s->release();
      return nullptr;
    }
    return s;
  }
  // The bytes of LBA `lba` as stored in the data file.
  Bytes stored_sector(uint32_t lba) const {
    // Finds the track entry whose frame range holds lba + 150 and slices `stride` bytes at
    // file_offset + stride × sector index; for example LBA 7 of track 1 starts 7 × 2352 bytes into
    // the file.
    for (const auto& e : entries_) {
      if (e.is_track_point() && lba + 150 >= uint32_t(e.pmin * 4500 + e.psec * 75 + e.pframe) &&
          lba + 150 < uint32_t(e.pmin * 4500 + e.psec * 75 + e.pframe) + e.length) {
        const uint64_t at = e.file_offset + uint64_t(e.stride) * (lba + 150 - (e.pmin * 4500u + e.psec * 75u + e.pframe));
        return Bytes(file_.begin() + std::ptrdiff_t(at), file_.begin() + std::ptrdiff_t(at + e.stride));
      }
    }
    ADD_FAILURE() << "no track holds " << lba;
    return {};
  }

  struct Result {
    uint32_t code, sectors;
    Bytes bytes;
  };
  // Guards as the single-track sector reads do: 8 sentinel bytes after `length`, 0xDEAD in the
  // count and the result trimmed to the reported size; `s` picks another source, the fixture's by
  // default.
  Result read(uint32_t type, uint8_t flags, uint32_t lba, uint32_t count, uint32_t length = 100000,
              ImageSource* s = nullptr) {
    Bytes buf(std::size_t(length) + 8, 0xEE);
    Result r{0, 0, {}};
    uint32_t n = 0xDEAD;
    r.code = (s ? s : source_)->read_sectors(type, flags, lba, count, buf.data(), length, &r.sectors, &n);
    EXPECT_LE(n, length);
    for (std::size_t i = length; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << "wrote past the buffer";
    buf.resize(n);
    r.bytes = buf;
    return r;
  }
  // Returns the answer trimmed to its reported size, or empty when the code is not 0.
  Bytes toc(bool msf, uint8_t start, uint8_t format, uint32_t* code) {
    Bytes buf(2048, 0xEE);
    uint32_t out = 0;
    *code = source_->read_toc(msf, start, format, buf.data(), uint32_t(buf.size()), &out);
    buf.resize(*code == 0 ? out : 0);
    return buf;
  }

  corv::testing::TempDir dir_;
  std::string data_path_;
  Bytes file_;
  std::vector<ZVX_TRACK_STRUCTURE> entries_;
  std::map<uint32_t, Bytes> user_;
  TrackTableSource* source_ = nullptr;
};

// BCD header of LBA `lba` with `mode`.
Bytes header_of(uint32_t lba, uint8_t mode) {
  uint8_t h[4];
  // The shared header writer is the reference that built sectors are compared against.
  cds::write_header(h, int32_t(lba), mode);
  return Bytes(h, h + 4);
}

// Format 0 lists all six tracks of both sessions and one lead-out, session 2's at 11520 + 150 =
// 11670 frames; the length 58 = 2 + 7 descriptors × 8. From track 6 in LBA form, track 6 sits at
// 0x2CEC = 11500 and the lead-out at 0x2D00 = 11520; from track 7 the header's first and last
// tracks are 0 and 0.
TEST_F(TrackTableDisc, ReadTocFormat0) {
  uint32_t code = 9;
  Bytes expected = {0x00, 58, 1, 6};
  for (const TrackSpec& t : kTracks) {
    const uint32_t f = t.lba + 150;
    const Bytes d = {0, uint8_t(t.stored == Stored::kAudio ? 0x10 : 0x14), t.point, 0,
                     0, uint8_t(f / 4500), uint8_t(f % 4500 / 75), uint8_t(f % 75)};
    expected.insert(expected.end(), d.begin(), d.end());
  }
  const Bytes lead_out = {0, 0x14, 0xAA, 0, 0, 2, 35, 45};  // 11670 frames
  expected.insert(expected.end(), lead_out.begin(), lead_out.end());
  EXPECT_EQ(toc(true, 0, 0, &code), expected);
  EXPECT_EQ(code, 0u);

  struct Case {
    const char* what;
    bool msf;
    uint8_t start;
    Bytes expected;
  } cases[] = {
      {"from track 6, LBA: the lead-out takes the last skipped track's ADR/CONTROL", false, 6,
       {0x00, 0x12, 6, 6, 0, 0x14, 6, 0, 0x00, 0x00, 0x2C, 0xEC, 0, 0x10, 0xAA, 0, 0x00, 0x00, 0x2D, 0x00}},
      {"from track 7: lead-out only", false, 7, {0x00, 0x0A, 0, 0, 0, 0x14, 0xAA, 0, 0x00, 0x00, 0x2D, 0x00}},
      {"from track 0xAB: nothing", true, 0xAB, {0x00, 0x02, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toc(c.msf, c.start, 0, &code), c.expected) << c.what;
    EXPECT_EQ(code, 0u);
  }
}

// Format 1 reports sessions 1 to 2 and the first track of the last session, track 6, at 2:35:25
// (11650 frames) or at LBA 0x2CEC = 11500.
TEST_F(TrackTableDisc, ReadTocFormats1_2_5) {
  uint32_t code = 9;
  EXPECT_EQ(toc(true, 0, 1, &code), (Bytes{0x00, 0x0A, 1, 2, 0, 0x14, 6, 0, 0, 2, 35, 25}));
  EXPECT_EQ(toc(false, 0, 1, &code), (Bytes{0x00, 0x0A, 1, 2, 0, 0x14, 6, 0, 0, 0, 0x2C, 0xEC}));
  // Format 2: entries from the requested session on, 11 bytes each, as in the table.
  const Bytes all = toc(false, 0, 2, &code);
  ASSERT_EQ(code, 0u);
  // Every table entry appears once, so the size is 4 + 11 × entries, and the length field excludes
  // its own 2 bytes.
  ASSERT_EQ(all.size(), 4 + 11 * entries_.size());
  EXPECT_EQ(corv::load_be16(all.data()), all.size() - 2);
  EXPECT_EQ(all[2], 1);
  EXPECT_EQ(all[3], 2);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    uint8_t raw[68];
    corv::encode_zvx_track(entries_[i], raw);
    // Each 11-byte entry matches the first 11 bytes of the record encode_zvx_track writes for the
    // same entry.
    EXPECT_EQ(0, std::memcmp(all.data() + 4 + 11 * i, raw, 11)) << "entry " << i;
  }
  // Starting at session 2 leaves its five entries, with first and last session both 2; B0 is the
  // fourth entry, its control byte 0x54 at 4 + 33 + 1.
  const Bytes second = toc(false, 2, 2, &code);
  EXPECT_EQ(second.size(), 4u + 11 * 5);  // A0, A1, A2, B0, track 6
  EXPECT_EQ(second[2], 2);
  EXPECT_EQ(second[3], 2);
  EXPECT_EQ(second[4 + 11 * 3 + 1], 0x54);
  // Past the last session the answer is just the header, with zeros.
  EXPECT_EQ(toc(false, 3, 2, &code), (Bytes{0x00, 0x02, 0, 0}));
  EXPECT_EQ(toc(false, 0, 5, &code), (Bytes{0x00, 0x02, 0x01, 0x01}));
  // Formats 3, 4 and 7 are refused with code 3.
  for (uint8_t f : {3, 4, 7}) {
    toc(false, 0, f, &code);
    EXPECT_EQ(code, 3u);
  }
}

// Against the single-track answer, bytes 4 to 6 now follow the disc: 2 sessions, and track 6 as
// first and last track of the last session.
TEST_F(TrackTableDisc, DiscTrackInformationAndCapacity) {
  Bytes info(34);
  uint32_t out = 0;
  ASSERT_EQ(source_->read_disc_info(info.data(), 34, &out), 0u);
  EXPECT_EQ(Bytes(info.begin(), info.begin() + 9), (Bytes{0x00, 0x20, 0x0E, 1, 2, 6, 6, 0x20, 0x00}));
  EXPECT_EQ(corv::load_be32(info.data() + 16), 0xFFFFFFFFu);

  // Type 0 looks up by LBA and fails in the gap (100, 5000) and at the end (11520); type 1 takes
  // track numbers 1 to 6; type 2 maps a session to its first track; type 3 always fails.
  struct Case {
    uint8_t type;
    uint32_t address;
    int point;  // 0 = fails
  } cases[] = {
      {0, 0, 1},  {0, 45, 3},    {0, 99, 5},     {0, kLeadOut1Lba, 0}, {0, 5000, 0}, {0, kSession2Lba, 6},
      {0, kLeadOut2Lba - 1, 6}, {0, kLeadOut2Lba, 0}, {1, 4, 4},  {1, 0, 0},     {1, 7, 0},  {1, 255, 0},
      {2, 1, 1},  {2, 2, 6},     {2, 3, 0},      {3, 1, 0},
  };
  for (const auto& c : cases) {
    Bytes buf(34, 0xEE);
    const uint32_t code = source_->read_track_info(c.type, c.address, buf.data(), 34, &out);
    ASSERT_EQ(code == 0, c.point != 0) << int(c.type) << "/" << c.address;
    if (c.point == 0) continue;
    const TrackSpec& t = kTracks[c.point - 1];
    const bool audio = t.stored == Stored::kAudio;
    const uint8_t mode = audio ? 15 : (t.stored == Stored::kMode1Raw || t.stored == Stored::kMode1User ? 1 : 2);
    // The answer carries the track number, its session, 0x04 for data or 0x00 for audio, the track
    // mode, the start LBA at bytes 8 to 11 and the length, 20, at bytes 24 to 27.
    Bytes expected(34, 0);
    expected[1] = 0x20;
    expected[2] = t.point;
    expected[3] = t.session;
    expected[5] = audio ? 0x00 : 0x04;
    expected[6] = mode;
    corv::store_be32(expected.data() + 8, t.lba);
    corv::store_be32(expected.data() + 24, kLen);
    EXPECT_EQ(buf, expected) << int(c.type) << "/" << c.address;
  }
  uint8_t cap[8];
  ASSERT_EQ(source_->read_capacity(cap, 8), 0u);
  // Capacity gives the last LBA of the disc, 11519, one before session 2's lead-out.
  EXPECT_EQ(corv::load_be32(cap), kLeadOut2Lba - 1);
  EXPECT_EQ(source_->read_capacity(cap, 7), 1u);
  EXPECT_EQ(source_->read_disc_info(info.data(), 33, &out), 1u);
}

// Tracks 1 and 6 keep whole 2352-byte sectors, so a full read returns the file's bytes as they
// are.
TEST_F(TrackTableDisc, StoredRawSectorsAreReturnedUnchanged) {
  for (uint32_t lba : {0u, 7u, kSession2Lba, kSession2Lba + 19}) {
    const Result r = read(0, 0xF8, lba, 1);
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.bytes, stored_sector(lba)) << lba;
  }
  // Three sectors in a row advance by the stride.
  const Result r = read(0, 0xF8, 5, 3);
  ASSERT_EQ(r.bytes.size(), 3u * 2352);
  // Sector 7 is the third of the run from 5, so it starts at 2 × 2352 in the answer.
  EXPECT_EQ(Bytes(r.bytes.begin() + 2352 * 2, r.bytes.end()), stored_sector(7));
}

// Track 2 (LBA 25) keeps only user data and track 3 (LBA 45) keeps no sync or header, so both full
// sectors are built, and the EDC and syndrome checks confirm what was generated.
TEST_F(TrackTableDisc, BuiltSectorsHaveCorrectEdcAndParity) {
  struct Case {
    const char* what;
    uint32_t lba;
    bool mode2;
  } cases[] = {
      {"Mode 1 from 2048-byte user data", 25, false},
      {"Mode 2 Form 1 from 2336 bytes (header generated)", 45, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = read(0, 0xF8, c.lba, 1);
    ASSERT_EQ(r.code, 0u);
    ASSERT_EQ(r.bytes.size(), 2352u);
    const uint8_t* s = r.bytes.data();
    EXPECT_EQ(0, std::memcmp(s, kSync, 12));
    EXPECT_EQ(Bytes(s + 12, s + 16), header_of(c.lba, c.mode2 ? 2 : 1));
    const Bytes& user = user_[c.lba];
    if (c.mode2) {
      EXPECT_EQ(0, std::memcmp(s + 16, kForm1Sub, 8));
      EXPECT_EQ(0, std::memcmp(s + 24, user.data(), 2048));
      EXPECT_EQ(corv::load_le32(s + 2072), reference_edc(s + 16, 2056));
    } else {
      EXPECT_EQ(0, std::memcmp(s + 16, user.data(), 2048));
      EXPECT_EQ(corv::load_le32(s + 2064), reference_edc(s, 2064));
    }
    EXPECT_TRUE(rspc_syndromes_zero(s, c.mode2));
    // EDC/ECC with user data only: user data, then the rest of the sector.
    const std::size_t user_at = c.mode2 ? 24 : 16;
    const Result tail = read(0, 0x18, c.lba, 1);
    EXPECT_EQ(tail.bytes, Bytes(r.bytes.begin() + std::ptrdiff_t(user_at), r.bytes.end()));
  }
  // The 2336-byte track also holds its EDC/ECC; without generated EDC/ECC
  // requested, subheader and user data come straight from the file.
  const Bytes stored = stored_sector(45);
  // 8 + 2048 bytes: the subheader and user data at the start of the stored 2336 bytes.
  EXPECT_EQ(read(0, 0x50, 45, 1).bytes, Bytes(stored.begin(), stored.begin() + 8 + 2048));
}

// A type that does not match a track's mode gives code 4; audio comes back as its 2352 stored
// bytes whatever the flags, plus 294 for C2; Form 2 user data arrives with a 4-byte EDC (2324 + 4
// = 2328); LBAs in the gap or past the lead-out give code 3.
TEST_F(TrackTableDisc, PartCombinationsPerTrack) {
  struct Case {
    const char* what;
    uint32_t lba, type;
    uint8_t flags;
    uint32_t code, size;
  } cases[] = {
      // Mode 1 raw (track 1)
      {"M1 raw user", 3, 0, 0x10, 0, 2048},
      {"M1 raw header+user", 3, 2, 0x30, 0, 2052},
      {"M1 raw EDC alone", 3, 0, 0x08, 0, 288},
      {"M1 raw subheader ignored", 3, 0, 0x40, 0, 0},
      {"M1 raw as Form 1", 3, 4, 0x10, 4, 0},
      {"M1 raw as Mode 2", 3, 3, 0x10, 4, 0},
      {"M1 raw as CD-DA", 3, 1, 0x10, 4, 0},
      {"M1 raw with C2", 3, 0, 0x12, 0, 2048 + 294},
      // Mode 1 user data only (track 2)
      {"M1 2048 sync+header+user", 25, 0, 0xB0, 0, 2064},
      {"M1 2048 EDC alone", 25, 0, 0x08, 0, 288},
      {"M1 2048 all and C2", 25, 0, 0xFC, 0, 2352 + 294},
      // Mode 2 2336 (track 3, Form 1)
      {"M2 2336 user", 45, 4, 0x10, 0, 2048},
      {"M2 2336 formless", 45, 3, 0x10, 0, 2048},
      {"M2 2336 subheader+user+EDC", 45, 0, 0x58, 0, 8 + 2048 + 280},
      {"M2 2336 as Form 2", 45, 5, 0x10, 4, 0},
      {"M2 2336 as Mode 1", 45, 2, 0x10, 4, 0},
      // Mode 2 Form 2 user data only (track 4)
      {"Form 2 user gets its EDC", 65, 5, 0x10, 0, 2328},
      {"Form 2 whole", 65, 0, 0xF8, 0, 2352},
      {"Form 2 EDC alone", 65, 0, 0x08, 0, 4},
      {"Form 2 user and EDC", 65, 3, 0x18, 0, 2328},
      {"Form 2 as Form 1", 65, 4, 0x10, 4, 0},
      // Audio (track 5): always the 2352 stored bytes
      {"audio as CD-DA", 85, 1, 0x10, 0, 2352},
      {"audio any type, any flags", 85, 0, 0x80, 0, 2352},
      {"audio with C2", 85, 1, 0xFA, 0, 2352 + 294},
      {"audio as Mode 1", 85, 2, 0x10, 4, 0},
      // Mode 2 raw (track 6)
      {"M2 raw subheader", kSession2Lba, 4, 0x40, 0, 8},
      {"M2 raw user", kSession2Lba, 0, 0x10, 0, 2048},
      // Everything else
      {"no flags", 3, 0, 0x00, 0, 0},
      {"gap after session 1", kLeadOut1Lba, 0, 0x10, 3, 0},
      {"last LBA before session 2", kSession2Lba - 1, 0, 0x10, 3, 0},
      {"after the disc", kLeadOut2Lba, 0, 0x10, 3, 0},
  };
  for (const auto& c : cases) {
    const Result r = read(c.type, c.flags, c.lba, 1);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.bytes.size(), c.size) << c.what;
  }
  // Contents of a few of them.
  const Bytes s3 = stored_sector(3);
  EXPECT_EQ(read(2, 0x30, 3, 1).bytes, Bytes(s3.begin() + 12, s3.begin() + 16 + 2048));
  EXPECT_EQ(read(0, 0x08, 3, 1).bytes, Bytes(s3.begin() + 2064, s3.end()));
  // The user-only track gets a generated sync and a mode-1 header for its LBA.
  const Bytes m1 = read(0, 0xB0, 25, 1).bytes;
  EXPECT_EQ(0, std::memcmp(m1.data(), kSync, 12));
  EXPECT_EQ(Bytes(m1.begin() + 12, m1.begin() + 16), header_of(25, 1));
  EXPECT_EQ(Bytes(m1.begin() + 16, m1.end()), user_[25]);
  // Form 2: user data followed by a zero EDC; the whole sector likewise.
  const Bytes f2 = read(5, 0x10, 65, 1).bytes;
  EXPECT_EQ(Bytes(f2.begin(), f2.begin() + 2324), user_[65]);
  EXPECT_EQ(Bytes(f2.begin() + 2324, f2.end()), Bytes(4, 0));
  // The whole Form 2 sector is generated sync, header and the Form 2 template subheader, followed
  // by the same 2328 bytes the user-data read returned.
  const Bytes f2all = read(0, 0xF8, 65, 1).bytes;
  EXPECT_EQ(0, std::memcmp(f2all.data(), kSync, 12));
  EXPECT_EQ(Bytes(f2all.begin() + 12, f2all.begin() + 16), header_of(65, 2));
  EXPECT_EQ(0, std::memcmp(f2all.data() + 16, kForm2Sub, 8));
  EXPECT_EQ(Bytes(f2all.begin() + 24, f2all.end()), f2);
  // A CD-DA read returns exactly the stored random bytes.
  EXPECT_EQ(read(1, 0x10, 85, 1).bytes, user_[85]);
  // The raw Mode 2 track returns its stored subheader, which matches the Form 1 pattern.
  const Bytes sub = read(4, 0x40, kSession2Lba, 1).bytes;
  EXPECT_EQ(0, std::memcmp(sub.data(), kForm1Sub, 8));
}

// A run may cross tracks with different layouts: LBAs 18 to 21 span raw track 1 and user-only
// track 2, yet each returns the same 2048-byte user data.
TEST_F(TrackTableDisc, RunsAcrossTracksAndEarlyStop) {
  // Two sectors of track 1 and two of track 2.
  Result r = read(0, 0x10, 18, 4);
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(r.sectors, 4u);
  Bytes expected;
  for (uint32_t lba = 18; lba < 22; ++lba) expected.insert(expected.end(), user_[lba].begin(), user_[lba].end());
  EXPECT_EQ(r.bytes, expected);
  // Form 2 into audio.
  r = read(0, 0x10, 79, 2);
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(r.bytes.size(), 2328u + 2352);
  EXPECT_EQ(Bytes(r.bytes.begin() + 2328, r.bytes.end()), user_[80]);
  // A type that fits the first track but not the second fails the whole read.
  r = read(2, 0x10, 39, 2);
  EXPECT_EQ(r.code, 4u);
  EXPECT_TRUE(r.bytes.empty());
  r = read(1, 0x10, 79, 2);
  EXPECT_EQ(r.code, 4u);
  // Running off the end of session 1.
  EXPECT_EQ(read(0, 0x10, 99, 1).code, 0u);
  r = read(0, 0x10, 98, 3);  // LBA 100 lies in no track
  EXPECT_EQ(r.code, 3u);
  EXPECT_TRUE(r.bytes.empty());
  // The buffer fills in the middle of a sector: success with what fitted.
  r = read(0, 0xF8, 0, 2, 3000);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.sectors, 1u);
  EXPECT_EQ(r.bytes.size(), 2352u + 16);
  // An audio sector is a single 2352-byte part, so one byte short of three sectors returns only
  // two.
  r = read(1, 0x10, 80, 3, 2352 * 2 + 2351);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.bytes.size(), 2352u * 2);
  r = read(0, 0x12, 3, 2, 2048 + 293);
  EXPECT_EQ(r.bytes.size(), 2048u) << "the C2 block does not fit";
}

// Opens a second source from altered entries; track 5 now starts 10 sectors before the end of the
// file, so LBA 80 is readable and LBA 90, sector index 10, lies past the end and gives code 5.
TEST_F(TrackTableDisc, PartsMissingFromTheFileAndShortReads) {
  // Track 2 without its user data in the file.
  auto entries = entries_;
  for (auto& e : entries) {
    if (e.point == 2) e.user_data_stored = -1;
    if (e.point == 6) e.length = kLen + 5;  // runs past the end of the file
    if (e.point == 5) e.file_offset = file_.size() - 2352 * 10;  // audio partly past the end
    if (e.point == 3) e.file_offset = UINT64_MAX - 3000;  // offsets that would wrap
  }
  TrackTableSource* s = open_with(entries);
  ASSERT_NE(s, nullptr);
  // Without stored user data, user-data and EDC/ECC reads of track 2 fail with code 7, while sync
  // and header need nothing from the file.
  EXPECT_EQ(read(0, 0x10, 25, 1, 100000, s).code, 7u);
  EXPECT_EQ(read(0, 0x18, 25, 1, 100000, s).code, 7u) << "building needs the user data";
  EXPECT_EQ(read(0, 0xA0, 25, 1, 100000, s).code, 0u) << "sync and header alone are generated";
  // Track 6 now claims 25 sectors; its last stored sector still reads, but the next lies past the
  // end of the file, so the two-sector read fails with code 5 and returns nothing.
  EXPECT_EQ(read(0, 0x10, kSession2Lba + kLen - 1, 1, 100000, s).code, 0u);
  const Result past = read(0, 0x10, kSession2Lba + kLen - 1, 2, 100000, s);
  EXPECT_EQ(past.code, 5u);
  EXPECT_TRUE(past.bytes.empty());
  EXPECT_EQ(read(1, 0x10, 80, 1, 100000, s).code, 0u);
  EXPECT_EQ(read(1, 0x10, 90, 1, 100000, s).code, 5u);
  // With track 3's offset near UINT64_MAX, both user-data and EDC/ECC reads fail with code 5.
  EXPECT_EQ(read(0, 0x10, 40, 1, 100000, s).code, 5u);
  EXPECT_EQ(read(0, 0x08, 45, 1, 100000, s).code, 5u);
  // After close() even a read of LBA 0 answers code 1.
  s->close();
  EXPECT_EQ(read(0, 0x10, 0, 1, 100000, s).code, 1u);
  s->release();
}

}  // namespace
}  // namespace ondrel
