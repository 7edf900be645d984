#include "tests/corvadelctl/disc_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shared/records/endian.h"
#include "tests/support/disc_fixtures.h"

namespace corv::cli::testing {
namespace {

using corv::testing::FixtureDisc;
using corv::testing::PlacedSession;
using corv::testing::PlacedTrack;

constexpr uint32_t kUserBytes = 2048;
constexpr uint32_t kRawBytes = 2352;
// Sectors per request: 16 raw sectors stay below the 64 KiB a transfer may hold.
constexpr uint32_t kSectorsPerRead = 16;

// Reports where two byte strings first differ instead of printing them whole.
void expect_same_bytes(const std::optional<std::vector<uint8_t>>& actual, const std::vector<uint8_t>& expected,
                       const std::string& what) {
  if (!actual) {
    ADD_FAILURE() << what << ": the read failed";
    return;
  }
  if (actual->size() != expected.size()) {
    ADD_FAILURE() << what << ": " << actual->size() << " bytes, expected " << expected.size();
    return;
  }
  const auto [a, e] = std::mismatch(actual->begin(), actual->end(), expected.begin());
  if (a != actual->end()) {
    ADD_FAILURE() << what << ": first difference at byte " << (a - actual->begin()) << " (" << int(*a)
                  << ", expected " << int(*e) << ")";
  }
}

std::string range_text(const char* command, uint32_t lba, uint32_t count) {
  return std::string(command) + " of LBA " + std::to_string(lba) + " + " + std::to_string(count);
}

// One READ TOC descriptor: ADR/CONTROL, track number, and the 4 address
// bytes (an LBA, or 0, MIN, SEC, FRAME) as one big-endian number.
struct TocDescriptor {
  uint8_t adr_control = 0;
  uint8_t track = 0;
  uint32_t address = 0;
};

uint32_t lba_address(int32_t lba) { return uint32_t(lba); }

uint32_t msf_address(int32_t lba) {
  const corv::testing::Msf t = corv::testing::LbaToMsf(lba);
  return uint32_t(t.m) << 16 | uint32_t(t.s) << 8 | t.f;
}

// A READ TOC format 0 answer: header (data length, first and last track),
// then 8 bytes a descriptor.
std::vector<uint8_t> toc_answer(uint8_t first, uint8_t last, const std::vector<TocDescriptor>& descriptors) {
  std::vector<uint8_t> toc(4 + 8 * descriptors.size(), 0);
  store_be16(toc.data(), uint16_t(toc.size() - 2));
  toc[2] = first;
  toc[3] = last;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    uint8_t* d = toc.data() + 4 + 8 * i;
    d[1] = descriptors[i].adr_control;
    d[2] = descriptors[i].track;
    store_be32(d + 4, descriptors[i].address);
  }
  return toc;
}

// Where a track begins once mounted: at index 01, or at its stored index 00
// when the description starts tracks there.
int32_t first_sector(const PlacedTrack& t, Pregaps pregaps) {
  return pregaps == Pregaps::kStartTheirTrack && t.index0 >= 0 ? t.index0 : t.start;
}

std::vector<uint8_t> user_data_of(const std::vector<uint8_t>& image, uint32_t lba, uint32_t count) {
  return {image.begin() + std::ptrdiff_t(lba) * kUserBytes, image.begin() + std::ptrdiff_t(lba + count) * kUserBytes};
}

}  // namespace

void expect_single_track_disc(DriveReader& drive, const std::vector<uint8_t>& image) {
  const uint32_t sectors = uint32_t(image.size() / kUserBytes);
  ASSERT_GE(sectors, 2 * kSectorsPerRead) << "the image is too small to read in pieces";

  const int32_t lead_out = int32_t(sectors);
  EXPECT_EQ(drive.read_toc(0, false),
            toc_answer(1, 1, {{0x14, 1, lba_address(0)}, {0x14, 0xAA, lba_address(lead_out)}}));
  EXPECT_EQ(drive.read_toc(0, true),
            toc_answer(1, 1, {{0x14, 1, msf_address(0)}, {0x14, 0xAA, msf_address(lead_out)}}));

  // Every sector through READ (10), in pieces that start 13 sectors apart, so
  // that they begin at every position inside a type 8 file's 16-sector blocks.
  for (uint32_t lba = 0; lba < sectors; lba += kSectorsPerRead - 3) {
    const uint32_t count = std::min(kSectorsPerRead, sectors - lba);
    expect_same_bytes(drive.read10(lba, count), user_data_of(image, lba, count), range_text("READ (10)", lba, count));
  }
  // READ CD of user data only, and of whole sectors built around it.
  for (const uint32_t lba : {0u, 16u, sectors - kSectorsPerRead}) {
    expect_same_bytes(drive.read_cd(SectorType::kAny, kUserDataOnly, lba, kSectorsPerRead, kUserBytes),
                      user_data_of(image, lba, kSectorsPerRead),
                      range_text("READ CD, user data", lba, kSectorsPerRead));
    expect_same_bytes(drive.read_cd(SectorType::kMode1, kWholeRawSector, lba, kSectorsPerRead, kRawBytes),
                      corv::testing::make_raw_image(user_data_of(image, lba, kSectorsPerRead),
                                                    corv::testing::RawLayout::kMode1_2352, int32_t(lba)),
                      range_text("READ CD, raw", lba, kSectorsPerRead));
  }
}

void expect_fixture_disc(DriveReader& drive, const FixtureDisc& disc, Pregaps pregaps) {
  const std::vector<PlacedSession> sessions = disc.Place();
  const std::vector<PlacedTrack> tracks = disc.PlacedTracks();
  ASSERT_FALSE(tracks.empty());

  std::vector<TocDescriptor> descriptors;
  for (const PlacedTrack& t : tracks) {
    const uint8_t adr_control = t.is_data() ? 0x14 : 0x10;
    descriptors.push_back({adr_control, uint8_t(t.number), lba_address(first_sector(t, pregaps))});
  }
  descriptors.push_back({0x14, 0xAA, lba_address(sessions.back().lead_out)});
  EXPECT_EQ(drive.read_toc(0, false), toc_answer(1, uint8_t(tracks.back().number), descriptors));

  for (const PlacedTrack& t : tracks) {
    SCOPED_TRACE("track " + std::to_string(t.number));
    for (int32_t lba = first_sector(t, pregaps); lba < t.end(); lba += int32_t(kSectorsPerRead)) {
      const uint32_t count = std::min(kSectorsPerRead, uint32_t(t.end() - lba));
      std::vector<uint8_t> user, raw;
      for (int32_t s = lba; s < lba + int32_t(count); ++s) {
        const std::vector<uint8_t> sector = corv::testing::RawSector(t, s);
        raw.insert(raw.end(), sector.begin(), sector.end());
        if (t.is_data()) {
          // A data track's pregap holds zero user data.
          const std::vector<uint8_t> data =
              s < t.start ? std::vector<uint8_t>(kUserBytes, 0) : corv::testing::UserData(s);
          user.insert(user.end(), data.begin(), data.end());
        }
      }
      const uint32_t at = uint32_t(lba);
      if (t.is_data()) {
        expect_same_bytes(drive.read10(at, count), user, range_text("READ (10)", at, count));
        expect_same_bytes(drive.read_cd(SectorType::kMode1, kUserDataOnly, at, count, kUserBytes), user,
                          range_text("READ CD, user data", at, count));
        expect_same_bytes(drive.read_cd(SectorType::kAny, kWholeRawSector, at, count, kRawBytes), raw,
                          range_text("READ CD, raw", at, count));
      } else {
        expect_same_bytes(drive.read_cd(SectorType::kCdda, kWholeRawSector, at, count, kRawBytes), raw,
                          range_text("READ CD, audio", at, count));
      }
    }
  }
}

}  // namespace corv::cli::testing
