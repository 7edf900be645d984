// The track tables the NRG, MDS and CCD builders produce, mounted in the
// driver's command executor: READ TOC formats 0, 1 and 2, READ TRACK
// INFORMATION and READ CD answer what the fixture disc holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/scsi_request.h"
#include "driver/image/image_source.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/imagelib_formats/temp_folder.h"
#include "tests/support/ccd_fixture.h"
#include "tests/support/fixture_disc.h"
#include "tests/support/mds_fixture.h"
#include "tests/support/nrg_fixture.h"
#include "tray/imagelib/ccd/build_ccd_track_table.h"
#include "tray/imagelib/mds/build_mds_track_table.h"
#include "tray/imagelib/nrg/build_nrg_track_table.h"

namespace corv::testing {
namespace {

struct Answer {
  uint8_t srb_status = 0;
  std::vector<uint8_t> data;
};

// A drive holding the source built from one request.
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

  Answer Execute(std::vector<uint8_t> cdb, uint32_t length) {
    ondrel::ScsiRequestBlock srb;
    std::vector<uint8_t> buffer(length);
    uint8_t sense[18] = {};
    srb.cdb_length = uint8_t(cdb.size());
    std::copy(cdb.begin(), cdb.end(), srb.cdb);
    srb.data_buffer = buffer.data();
    srb.data_transfer_length = length;
    srb.sense_info_buffer = sense;
    srb.sense_info_buffer_length = sizeof sense;
    srb.srb_flags = 0x40;  // data in
    ondrel::execute_srb(drive_, srb);
    buffer.resize(srb.data_transfer_length);
    return {uint8_t(srb.srb_status & 0x3F), buffer};
  }

 private:
  ondrel::DriveContext drive_;
};

std::vector<uint8_t> ReadToc(MountedDrive& d, uint8_t format, uint8_t start, bool msf = false) {
  Answer a = d.Execute({0x43, uint8_t(msf ? 2 : 0), format, 0, 0, 0, start, 0x10, 0x00, 0}, 4096);
  EXPECT_EQ(a.srb_status, 1) << "READ TOC format " << int(format);
  return a.data;
}

// `sizes_to_next_start`: a CCD description holds only start addresses, so its
// tracks run to the next track's start (the next pregap included) or to the
// session's lead-out; NRG and MDS carry each track's own length.
void CheckDisc(MountedDrive& d, const FixtureDisc& disc, bool sizes_to_next_start) {
  const std::vector<PlacedSession> sessions = disc.Place();
  const std::vector<PlacedTrack> tracks = disc.PlacedTracks();

  // Format 0, LBA form: one descriptor per track, then the lead-out of the last session.
  const auto toc = ReadToc(d, 0, 0);
  ASSERT_EQ(toc.size(), 4 + 8 * (tracks.size() + 1));
  EXPECT_EQ(load_be16(toc.data()), toc.size() - 2);
  EXPECT_EQ(toc[2], 1);
  EXPECT_EQ(toc[3], tracks.back().number);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const uint8_t* desc = toc.data() + 4 + 8 * i;
    EXPECT_EQ(desc[1], tracks[i].is_data() ? 0x14 : 0x10) << "track " << tracks[i].number;
    EXPECT_EQ(desc[2], tracks[i].number);
    EXPECT_EQ(int32_t(load_be32(desc + 4)), tracks[i].start) << "track " << tracks[i].number;
  }
  const uint8_t* lead_out = toc.data() + 4 + 8 * tracks.size();
  EXPECT_EQ(lead_out[2], 0xAA);
  EXPECT_EQ(int32_t(load_be32(lead_out + 4)), sessions.back().lead_out);

  // Format 0 in MSF form agrees with the LBA form.
  const auto toc_msf = ReadToc(d, 0, 0, true);
  ASSERT_EQ(toc_msf.size(), toc.size());
  const Msf first = LbaToMsf(tracks[0].start);
  EXPECT_EQ(toc_msf[4 + 5], first.m);
  EXPECT_EQ(toc_msf[4 + 6], first.s);
  EXPECT_EQ(toc_msf[4 + 7], first.f);

  // Format 1: the first track of the last session.
  const auto info = ReadToc(d, 1, 0);
  ASSERT_EQ(info.size(), 12u);
  EXPECT_EQ(info[3], sessions.back().number);
  EXPECT_EQ(info[6], sessions.back().tracks.front().number);
  EXPECT_EQ(int32_t(load_be32(info.data() + 8)), sessions.back().tracks.front().start);

  // Format 2: the full TOC carries every track with its absolute address.
  const auto full = ReadToc(d, 2, 0);
  ASSERT_GE(full.size(), 4u);
  ASSERT_EQ((full.size() - 4) % 11, 0u);
  EXPECT_EQ(full[2], 1);
  EXPECT_EQ(full[3], sessions.back().number);
  for (const PlacedTrack& t : tracks) {
    bool found = false;
    for (std::size_t at = 4; at + 11 <= full.size(); at += 11) {
      if (full[at + 3] != t.number || (full[at + 1] >> 4) != 1) continue;
      found = true;
      const Msf m = LbaToMsf(t.start);
      EXPECT_EQ(full[at], t.session);
      EXPECT_EQ(full[at + 8], m.m);
      EXPECT_EQ(full[at + 9], m.s);
      EXPECT_EQ(full[at + 10], m.f);
    }
    EXPECT_TRUE(found) << "track " << t.number << " in the full TOC";
  }

  // READ TRACK INFORMATION by track number.
  auto size_of = [&sessions, sizes_to_next_start](const PlacedTrack& t) {
    if (!sizes_to_next_start) return t.track.sectors;
    const PlacedSession& s = sessions[t.session - 1];
    for (std::size_t i = 0; i + 1 < s.tracks.size(); ++i) {
      if (s.tracks[i].number == t.number) return uint32_t(s.tracks[i + 1].start - t.start);
    }
    return uint32_t(s.lead_out - t.start);
  };
  for (const PlacedTrack& t : tracks) {
    Answer a = d.Execute({0x52, 0x01, 0, 0, 0, uint8_t(t.number), 0, 0, 34, 0}, 34);
    ASSERT_EQ(a.srb_status, 1) << "track " << t.number;
    ASSERT_EQ(a.data.size(), 34u);
    EXPECT_EQ(a.data[2], t.number);
    EXPECT_EQ(a.data[3], t.session);
    EXPECT_EQ(a.data[5], t.is_data() ? 0x04 : 0x00);
    EXPECT_EQ(int32_t(load_be32(a.data.data() + 8)), t.start);
    EXPECT_EQ(load_be32(a.data.data() + 24), size_of(t));
  }

  // READ CD: the first and last sector of every track, as the disc stores them.
  for (const PlacedTrack& t : tracks) {
    for (int32_t lba : {t.start, t.end() - 1}) {
      const uint8_t type = t.is_data() ? 0 : 1;
      Answer a = d.Execute({0xBE, uint8_t(type << 2), uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8),
                            uint8_t(lba), 0, 0, 1, 0xF8, 0, 0},
                           2352);
      ASSERT_EQ(a.srb_status, 1) << "track " << t.number << " LBA " << lba;
      EXPECT_EQ(a.data, RawSector(t, lba)) << "track " << t.number << " LBA " << lba;
    }
  }
}

struct FormatCase {
  const char* name;
  bool sizes_to_next_start;
  // Writes the disc's files into the folder and returns the builder's request.
  std::function<std::optional<std::vector<uint8_t>>(const FixtureDisc&, const TempFolder&)> build;
};

const FormatCase kFormats[] = {
    {"NRG, 2352-byte data", false,
     [](const FixtureDisc& disc, const TempFolder& dir) {
       NrgOptions options;
       options.data_sector_size = 2352;
       WriteFile(dir.file("disc.nrg"), BuildDaoNrg(disc, options).bytes);
       return BuildNrgTrackTable(dir.file("disc.nrg").c_str());
     }},
    {"NRG, 2048-byte data", false,
     [](const FixtureDisc& disc, const TempFolder& dir) {
       WriteFile(dir.file("disc.nrg"), BuildDaoNrg(disc).bytes);
       return BuildNrgTrackTable(dir.file("disc.nrg").c_str());
     }},
    {"MDS/MDF, 2352-byte data", false,
     [](const FixtureDisc& disc, const TempFolder& dir) {
       MdsOptions options;
       options.data_sector_size = 2352;
       const MdsImage image = BuildMds(disc, options);
       WriteFile(dir.file("disc.mds"), image.mds);
       WriteFile(dir.file("disc.mdf"), image.mdf);
       return BuildMdsTrackTable(dir.file("disc.mds").c_str());
     }},
    {"CCD/IMG", true,
     [](const FixtureDisc& disc, const TempFolder& dir) {
       const CcdImage image = BuildCcd(disc);
       WriteFile(dir.file("disc.ccd"), image.ccd);
       WriteFile(dir.file("disc.img"), image.img);
       return BuildCcdTrackTable(dir.file("disc.ccd").c_str());
     }},
};

TEST(MountedInDriver, MixedModeAndTwoSessionDiscsAnswerAsDescribed) {
  const std::pair<const char*, FixtureDisc> discs[] = {{"mixed mode", MixedModeDisc()},
                                                       {"two sessions", TwoSessionDisc()}};
  for (const FormatCase& format : kFormats) {
    for (const auto& [disc_name, disc] : discs) {
      SCOPED_TRACE(std::string(format.name) + ", " + disc_name);
      TempFolder dir;
      const auto request = format.build(disc, dir);
      ASSERT_TRUE(request.has_value());
      MountedDrive drive(*request);
      CheckDisc(drive, disc, format.sizes_to_next_start);
    }
  }
}

}  // namespace
}  // namespace corv::testing
