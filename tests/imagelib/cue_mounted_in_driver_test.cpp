// The request BuildCueTrackTable makes from a mixed-mode sheet and from a
// two-session sheet, mounted in the driver's command executor: READ TOC
// formats 0, 1 and 2, READ TRACK INFORMATION, READ CAPACITY and READ CD answer
// what the sheet and its data file hold. Expected values come from the
// fixture: the sheet's INDEX times and the bytes written to the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/scsi_request.h"
#include "driver/image/image_source.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/imagelib/cue_fixtures.h"
#include "tests/imagelib/stream_helpers.h"
#include "tray/imagelib/cue/build_cue_track_table.h"
#include "tray/imagelib/cue/zell_cue_file.h"

namespace corv::testing {
namespace {

constexpr uint32_t kRaw = 2352;
constexpr uint32_t kUser = 2048;

struct Answer {
  uint8_t srb_status = 0;
  uint8_t sense_key = 0;
  uint8_t asc = 0;
  std::vector<uint8_t> data;
};

// A drive holding the source adopted from one table-form request.
class MountedDrive {
 public:
  explicit MountedDrive(const std::vector<uint8_t>& request) {
    MountRequestView view;
    EXPECT_EQ(parse_mount_request(request.data(), request.size(), &view), STATUS_SUCCESS);
    ondrel::ImageSource* source = ondrel::image_source_create_from_table(view.table);
    EXPECT_NE(source, nullptr);
    ondrel::set_drive_image(drive_, source);
    ondrel::update_media_profile(drive_);
  }

  Answer Execute(const std::vector<uint8_t>& cdb, uint32_t length) {
    ondrel::ScsiRequestBlock srb;
    std::vector<uint8_t> buffer(length);
    uint8_t sense[18] = {};
    srb.cdb_length = uint8_t(cdb.size());
    std::copy(cdb.begin(), cdb.end(), srb.cdb);
    srb.data_buffer = buffer.data();
    srb.data_transfer_length = length;
    srb.sense_info_buffer = sense;
    srb.sense_info_buffer_length = sizeof sense;
    srb.srb_flags = ondrel::srb_flags::kDataIn;
    ondrel::execute_srb(drive_, srb);
    buffer.resize(srb.data_transfer_length);
    return {uint8_t(srb.srb_status & 0x3F), uint8_t(sense[2] & 0x0F), sense[12], buffer};
  }

 private:
  ondrel::DriveContext drive_;
};

// READ CD of `count` sectors from `lba`; `type` is the expected sector type
// (0 any, 1 CD-DA, 2 Mode 1), `flags` the field selection byte.
Answer ReadCd(MountedDrive& d, uint32_t lba, uint32_t count, uint8_t type, uint8_t flags) {
  return d.Execute({0xBE, uint8_t(type << 2), uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
                    uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count), flags, 0, 0},
                   count * kRaw);
}

// The user data of `count` sectors from `lba`, read 16 sectors at a time.
std::vector<uint8_t> ReadUserData(MountedDrive& d, uint32_t lba, uint32_t count) {
  std::vector<uint8_t> out;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(16u, count - done);
    const Answer a = ReadCd(d, lba + done, n, 0, 0x10);
    EXPECT_EQ(a.srb_status, 1) << "LBA " << lba + done;
    if (a.srb_status != 1) break;
    out.insert(out.end(), a.data.begin(), a.data.end());
    done += n;
  }
  return out;
}

// One track as the sheet describes it and where the data file holds it.
struct SheetTrack {
  uint8_t number;
  uint32_t lba;     // the track's first INDEX time in the sheet, in sectors
  uint32_t length;  // [sectors] up to the next track's first INDEX or the end of the file
  uint8_t adr_control;
  uint8_t mode;  // 1 Mode 1, 2 Mode 2, 15 audio
  bool is_data() const { return (adr_control & 0x04) != 0; }
};

struct SheetDisc {
  std::vector<SheetTrack> tracks;
  uint32_t lead_out = 0;  // LBA: sectors in the data file
  // Raw 2352-byte sectors; both sheets start track 1 at 00:00:00, so the
  // file holds LBA n at byte n x 2352.
  const std::vector<uint8_t>* bin = nullptr;
};

void PutMsf(uint32_t lba, uint8_t* out) {
  const uint32_t frames = lba + 150;
  out[0] = uint8_t(frames / 4500);
  out[1] = uint8_t(frames % 4500 / 75);
  out[2] = uint8_t(frames % 75);
}

std::vector<uint8_t> ReadToc(MountedDrive& d, uint8_t format, uint8_t start, bool msf) {
  const Answer a = d.Execute({0x43, uint8_t(msf ? 2 : 0), format, 0, 0, 0, start, 0x10, 0x00, 0}, 4096);
  EXPECT_EQ(a.srb_status, 1) << "READ TOC format " << int(format);
  return a.data;
}

std::vector<uint8_t> RawBytes(const SheetDisc& disc, uint32_t lba, uint32_t count) {
  return slice(*disc.bin, std::size_t(lba) * kRaw, std::size_t(count) * kRaw);
}

// Every answer that follows from the table alone: one session, the sheet's
// tracks at their first INDEX, the lead-out at the end of the data file.
void CheckMountedDisc(MountedDrive& d, const SheetDisc& disc) {
  const std::vector<SheetTrack>& tracks = disc.tracks;

  // Format 0, in LBA and in MSF form.
  for (bool msf : {false, true}) {
    SCOPED_TRACE(msf ? "format 0, MSF" : "format 0, LBA");
    std::vector<uint8_t> expected = {0, 0, 1, tracks.back().number};
    auto add = [&expected, msf](uint8_t adr_control, uint8_t number, uint32_t lba) {
      uint8_t desc[8] = {0, adr_control, number, 0};
      if (msf) {
        PutMsf(lba, desc + 5);
      } else {
        store_be32(desc + 4, lba);
      }
      expected.insert(expected.end(), desc, desc + 8);
    };
    for (const SheetTrack& t : tracks) add(t.adr_control, t.number, t.lba);
    add(0x14, 0xAA, disc.lead_out);
    store_be16(expected.data(), uint16_t(expected.size() - 2));
    EXPECT_EQ(ReadToc(d, 0, 0, msf), expected);
  }
  // Starting at the last track: only that track and the lead-out, which takes
  // the control byte of the last track skipped.
  {
    const std::vector<uint8_t> toc = ReadToc(d, 0, tracks.back().number, false);
    ASSERT_EQ(toc.size(), 4u + 16);
    EXPECT_EQ(toc[2], tracks.back().number);
    EXPECT_EQ(toc[4 + 2], tracks.back().number);
    EXPECT_EQ(toc[12 + 1], tracks[tracks.size() - 2].adr_control);
    EXPECT_EQ(load_be32(toc.data() + 12 + 4), disc.lead_out);
  }

  // Format 1: a single session whose first track is track 1 at LBA 0.
  EXPECT_EQ(ReadToc(d, 1, 0, false),
            (std::vector<uint8_t>{0, 10, 1, 1, 0, tracks[0].adr_control, 1, 0, 0, 0, 0, 0}));

  // Format 2: A0, A1, A2, then the tracks, all in session 1; no B0 point.
  {
    std::vector<uint8_t> expected = {0, 0, 1, 1};
    auto add = [&expected](uint8_t adr_control, uint8_t point, uint8_t p0, uint8_t p1, uint8_t p2) {
      const uint8_t e[11] = {1, adr_control, 0, point, 0, 0, 0, 0, p0, p1, p2};
      expected.insert(expected.end(), e, e + 11);
    };
    uint8_t msf[3];
    const SheetTrack& first = tracks.front();
    add(first.adr_control, 0xA0, first.number, first.mode == 2 ? 2 : 0, 0);
    add(first.adr_control, 0xA1, tracks.back().number, 0, 0);
    PutMsf(disc.lead_out, msf);
    add(first.adr_control, 0xA2, msf[0], msf[1], msf[2]);
    for (const SheetTrack& t : tracks) {
      PutMsf(t.lba, msf);
      add(t.adr_control, t.number, msf[0], msf[1], msf[2]);
    }
    store_be16(expected.data(), uint16_t(expected.size() - 2));
    EXPECT_EQ(ReadToc(d, 2, 0, false), expected) << "full TOC";
  }

  // READ CAPACITY: the last LBA before the lead-out.
  {
    const Answer a = d.Execute({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    ASSERT_EQ(a.srb_status, 1);
    ASSERT_EQ(a.data.size(), 8u);
    EXPECT_EQ(load_be32(a.data.data()), disc.lead_out - 1);
  }

  // READ TRACK INFORMATION by track number and by the LBA of the track's
  // first and last sector.
  for (const SheetTrack& t : tracks) {
    SCOPED_TRACE("track " + std::to_string(t.number));
    const std::pair<uint8_t, uint32_t> lookups[] = {{1, t.number}, {0, t.lba}, {0, t.lba + t.length - 1}};
    for (const auto& [type, address] : lookups) {
      const Answer a = d.Execute({0x52, type, uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8),
                                  uint8_t(address), 0, 0, 34, 0},
                                 34);
      ASSERT_EQ(a.srb_status, 1) << "address type " << int(type) << ", " << address;
      ASSERT_EQ(a.data.size(), 34u);
      EXPECT_EQ(a.data[2], t.number);
      EXPECT_EQ(a.data[3], 1);  // session
      EXPECT_EQ(a.data[5], t.adr_control & 0x0F);
      EXPECT_EQ(a.data[6], t.mode);
      EXPECT_EQ(load_be32(a.data.data() + 8), t.lba);
      EXPECT_EQ(load_be32(a.data.data() + 24), t.length);
    }
  }
  // The lead-out LBA belongs to no track.
  EXPECT_NE(d.Execute({0x52, 0, uint8_t(disc.lead_out >> 24), uint8_t(disc.lead_out >> 16),
                       uint8_t(disc.lead_out >> 8), uint8_t(disc.lead_out), 0, 0, 34, 0},
                      34)
                .srb_status,
            1);

  // READ CD of whole sectors: the first and last sector of every track, and a
  // run across every track boundary, are the data file's bytes.
  for (const SheetTrack& t : tracks) {
    SCOPED_TRACE("track " + std::to_string(t.number));
    for (uint32_t lba : {t.lba, t.lba + t.length - 1}) {
      const Answer a = ReadCd(d, lba, 1, t.is_data() ? 0 : 1, 0xF8);
      ASSERT_EQ(a.srb_status, 1) << "LBA " << lba;
      EXPECT_EQ(a.data, RawBytes(disc, lba, 1)) << "LBA " << lba;
    }
    if (t.lba > 0) {
      const Answer a = ReadCd(d, t.lba - 1, 2, 0, 0xF8);
      ASSERT_EQ(a.srb_status, 1);
      EXPECT_EQ(a.data, RawBytes(disc, t.lba - 1, 2)) << "across the start of track " << int(t.number);
    }
    // The expected sector type tells where the track's sectors begin and end:
    // a data sector refuses CD-DA and an audio sector refuses Mode 1.
    for (uint32_t lba : {t.lba, t.lba + t.length - 1}) {
      const Answer a = ReadCd(d, lba, 1, t.is_data() ? 1 : 2, 0x10);
      EXPECT_NE(a.srb_status, 1) << "LBA " << lba << " read as the wrong sector type";
      EXPECT_EQ(a.sense_key, 0x05);
      EXPECT_EQ(a.asc, 0x24);
    }
  }
  // The lead-out is out of range.
  const Answer past = ReadCd(d, disc.lead_out, 1, 0, 0xF8);
  EXPECT_NE(past.srb_status, 1);
  EXPECT_EQ(past.sense_key, 0x0B);
  EXPECT_EQ(past.asc, 0x11);
}

TEST(CueMountedInDriverTest, MixedModeDiscAnswersAsTheSheetSays) {
  TempDir dir;
  const MixedModeDisc disc = make_mixed_mode_disc(dir);
  if (disc.cue.empty()) GTEST_SKIP() << "xorriso could not make the image";
  // Track 2's first INDEX is INDEX 00 at the end of track 1; the sectors up to
  // its INDEX 01 are stored in the file and belong to track 2, whose start is
  // that first INDEX. Its FLAGS line adds DCP (0x02) and PRE (0x01) to the
  // audio control.
  ASSERT_NE(std::find(disc.lines.begin(), disc.lines.end(), "    FLAGS DCP PRE"), disc.lines.end());
  const uint32_t t2_index0 = disc.data_sectors;
  const uint32_t t2_index1 = t2_index0 + disc.gap_sectors;
  const uint32_t t3 = t2_index1 + disc.audio2_sectors;
  SheetDisc sheet;
  sheet.tracks = {{1, 0, disc.data_sectors, 0x14, 1},
                  {2, t2_index0, disc.gap_sectors + disc.audio2_sectors, 0x10 | 0x02 | 0x01, 15},
                  {3, t3, disc.audio3_sectors, 0x10, 15}};
  sheet.lead_out = disc.total_sectors();
  sheet.bin = &disc.bin_bytes;
  ASSERT_EQ(disc.bin_bytes.size(), std::size_t(sheet.lead_out) * kRaw);

  const auto request = BuildCueTrackTable(disc.cue.c_str());
  ASSERT_TRUE(request);
  MountedDrive d(*request);
  CheckMountedDisc(d, sheet);

  // The data track's user data is the ISO image.
  EXPECT_EQ(ReadUserData(d, 0, disc.data_sectors), disc.iso);
  // Audio inside track 2's stored pregap, at its INDEX 01 and inside track 3
  // read from their own places in the file.
  for (uint32_t lba : {t2_index0 + 1, t2_index1 - 1, t2_index1, t3 + 7}) {
    const Answer a = ReadCd(d, lba, 1, 1, 0x10);
    ASSERT_EQ(a.srb_status, 1) << "LBA " << lba;
    EXPECT_EQ(a.data, RawBytes(sheet, lba, 1)) << "LBA " << lba;
  }
}

TEST(CueMountedInDriverTest, TwoSessionSheetMountsAsOneSession) {
  for (const char* keyword : {"SESSION", "REM SESSION"}) {
    SCOPED_TRACE(keyword);
    TempDir dir;
    const TwoSessionDisc disc = make_two_session_disc(dir, keyword);
    if (disc.cue.empty()) GTEST_SKIP() << "xorriso could not make the images";
    const uint32_t t1_sectors = uint32_t(disc.iso1.size() / kUser);
    const uint32_t t3_sectors = uint32_t(disc.iso2.size() / kUser);
    // The table keeps the sheet's tracks but not its sessions: all three
    // tracks are in session 1 and the lead-out follows track 3.
    SheetDisc sheet;
    sheet.tracks = {{1, 0, t1_sectors, 0x14, 1},
                    {2, t1_sectors, disc.track3_start - t1_sectors, 0x10, 15},
                    {3, disc.track3_start, t3_sectors, 0x14, 2}};
    sheet.lead_out = disc.track3_start + t3_sectors;
    sheet.bin = &disc.bin_bytes;
    ASSERT_EQ(disc.bin_bytes.size(), std::size_t(sheet.lead_out) * kRaw);

    const auto request = BuildCueTrackTable(disc.cue.c_str());
    ASSERT_TRUE(request);
    MountedDrive d(*request);
    CheckMountedDisc(d, sheet);

    // Both data tracks' user data, the Mode 2 Form 1 one as Form 1 sectors.
    EXPECT_EQ(ReadUserData(d, 0, t1_sectors), disc.iso1);
    EXPECT_EQ(ReadUserData(d, disc.track3_start, t3_sectors), disc.iso2);
    const Answer form1 = ReadCd(d, disc.track3_start + 16, 1, 4, 0x10);
    ASSERT_EQ(form1.srb_status, 1);
    EXPECT_EQ(form1.data, slice(disc.iso2, 16 * kUser, kUser));

    // The reader's stream over the same sheet: session 2's descriptor set
    // overlays sectors 16 on, the rest is each track's first 2048 bytes of
    // user data (the audio sector's first 2048 bytes), so track 3 reads as
    // the second ISO.
    ZellCUEFile f;
    ASSERT_TRUE(f.Open(disc.cue.c_str(), "rb"));
    const std::vector<uint8_t> stream = read_stream(f, 7000);
    ASSERT_EQ(stream.size(), std::size_t(sheet.lead_out) * kUser);
    const uint32_t overlay = iso_descriptor_count(disc.iso2);
    std::vector<uint8_t> expected = disc.iso1;
    std::copy_n(disc.iso2.begin() + 16 * kUser, overlay * kUser, expected.begin() + 16 * kUser);
    for (uint32_t n = t1_sectors; n < disc.track3_start; ++n) {
      const auto at = disc.bin_bytes.begin() + long(n) * kRaw;
      expected.insert(expected.end(), at, at + kUser);
    }
    expected.insert(expected.end(), disc.iso2.begin(), disc.iso2.end());
    EXPECT_EQ(stream, expected);
  }
}

}  // namespace
}  // namespace corv::testing
