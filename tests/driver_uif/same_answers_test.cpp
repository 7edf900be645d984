// The UIF kinds answer every MMC operation exactly as the kinds they derive
// from answer for the same disc stored plainly: kind 4 over a UIF of an ISO
// image made by xorriso against kind 3 over the ISO itself, kind 5 over a
// type 9 UIF against kind 2 over the same track table and data file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/image/image_source.h"
#include "shared/records/mount_request.h"
#include "tests/driver_uif/uif_sources_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::uif_test {
namespace {

using corv::testing::TempDir;

struct Answer {
  uint32_t code = 0;
  uint32_t count = 0;  // bytes placed, or sectors done for reads
  Bytes bytes;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "code " << a.code << ", count " << a.count << ", " << a.bytes.size() << " bytes";
}

constexpr uint32_t kBuffer = 65536;

Answer toc(ImageSource& s, bool msf, uint8_t start, uint8_t format) {
  Answer a;
  a.bytes.assign(1024, 0xEE);
  a.code = s.read_toc(msf, start, format, a.bytes.data(), uint32_t(a.bytes.size()), &a.count);
  return a;
}

Answer capacity(ImageSource& s) {
  Answer a;
  a.bytes.assign(8, 0xEE);
  a.code = s.read_capacity(a.bytes.data(), 8);
  return a;
}

Answer disc_info(ImageSource& s) {
  Answer a;
  a.bytes.assign(1024, 0xEE);
  a.code = s.read_disc_info(a.bytes.data(), uint32_t(a.bytes.size()), &a.count);
  return a;
}

Answer track_info(ImageSource& s, uint8_t type, uint32_t address) {
  Answer a;
  a.bytes.assign(1024, 0xEE);
  a.code = s.read_track_info(type, address, a.bytes.data(), uint32_t(a.bytes.size()), &a.count);
  return a;
}

Answer sectors(ImageSource& s, uint32_t type, uint8_t flags, uint32_t lba, uint32_t count, uint32_t length) {
  Answer a;
  a.bytes.assign(length, 0xEE);
  uint32_t bytes = 0;
  a.code = s.read_sectors(type, flags, lba, count, a.bytes.data(), length, &a.count, &bytes);
  a.bytes.resize(bytes);
  return a;
}

// Every information answer and the sector reads at `lbas` in every
// combination of the given types and flags.
void expect_same_answers(ImageSource& uif, ImageSource& plain, const std::vector<uint32_t>& lbas,
                         const std::vector<uint32_t>& types, const std::vector<uint8_t>& track_numbers) {
  for (bool msf : {false, true}) {
    for (uint8_t start : {0, 1, 2}) {
      for (uint8_t format : {0, 1, 2, 3, 5}) {
        EXPECT_EQ(toc(uif, msf, start, format), toc(plain, msf, start, format))
            << "READ TOC msf " << msf << " start " << int(start) << " format " << int(format);
      }
    }
  }
  EXPECT_EQ(capacity(uif), capacity(plain));
  EXPECT_EQ(disc_info(uif), disc_info(plain));
  for (uint8_t number : track_numbers) {
    EXPECT_EQ(track_info(uif, 1, number), track_info(plain, 1, number)) << "track " << int(number);
  }
  // Equal failures alone would prove nothing: count the reads that delivered.
  int delivered = 0;
  for (uint32_t lba : lbas) {
    EXPECT_EQ(track_info(uif, 0, lba), track_info(plain, 0, lba)) << "track info at " << lba;
    for (uint32_t type : types) {
      for (uint8_t flags : {0x10, 0xF8, 0xFA, 0x18, 0x00}) {
        const Answer got = sectors(uif, type, flags, lba, 3, kBuffer);
        EXPECT_EQ(got, sectors(plain, type, flags, lba, 3, kBuffer))
            << "type " << type << " flags " << int(flags) << " at " << lba;
        if (got.code == 0 && !got.bytes.empty()) ++delivered;
      }
      // A buffer that ends inside the first sector.
      EXPECT_EQ(sectors(uif, type, 0xF8, lba, 2, 2000), sectors(plain, type, 0xF8, lba, 2, 2000));
    }
  }
  EXPECT_GE(delivered, int(lbas.size()) * 2);
}

TEST(UifSameAnswers, SingleTrackUifOfAnIsoImageAnswersAsThePlainImage) {
  TempDir dir;
  const std::string iso = corv::testing::make_iso9660_image(dir, "disc.iso", 4, 90000);
  ASSERT_FALSE(iso.empty()) << "xorriso did not make the image";
  const Bytes image = corv::testing::read_file(iso);
  const std::string uif_path = dir.file("disc.uif");
  UifFileOptions options;
  options.method = 1;
  options.key_index = 7;
  ASSERT_TRUE(write_uif(uif_path, image, options));

  ImageSource* plain = image_source_create(iso.c_str());
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->open(iso.c_str()), 0u);
  ImageSource* uif = open_uif(8, uif_path);
  ASSERT_NE(uif, nullptr);

  // The plain kind reads sectors 0 to 15 as zeros whatever the file holds;
  // the UIF kind delivers the stream, so reads are compared from 16 on.
  const uint32_t n = uint32_t(image.size() / 2048);
  ASSERT_GT(n, 40u);
  expect_same_answers(*uif, *plain, {16, 17, n / 2, n - 3, n - 1, n}, {0, 1, 2, 4, 5}, {0, 1, 2});
  uif->release();
  plain->release();
}

TEST(UifSameAnswers, TrackTableUifAnswersAsTheTableOverThePlainDataFile) {
  TempDir dir;
  const std::string data_path = dir.file("disc.bin");
  const TableDisc disc = make_table_disc(150, 12, 51, false, data_path);
  ASSERT_TRUE(corv::testing::write_file(data_path, disc.stream));
  const std::string uif_path = dir.file("disc.uif");
  UifFileOptions options;
  options.method = 2;
  options.key_index = 0xC3;
  options.password = "table disc";
  options.track_table = disc.table;
  ASSERT_TRUE(write_uif(uif_path, disc.stream, options));

  corv::TrackTableView view;
  ASSERT_EQ(corv::parse_track_table(disc.table.data(), disc.table.size(), &view), corv::STATUS_SUCCESS);
  ImageSource* plain = image_source_create_from_table(view);
  ASSERT_NE(plain, nullptr);
  ImageSource* uif = open_uif(9, uif_path, options.password);
  ASSERT_NE(uif, nullptr);
  EXPECT_EQ(uif->large_image(), plain->large_image());

  const uint32_t data = disc.data_sectors, total = data + disc.audio_sectors;
  expect_same_answers(*uif, *plain, {0, 1, 127, 128, data - 2, data, total - 3, total - 1, total}, {0, 1, 2, 4, 5},
                      {0, 1, 2, 3});
  uif->release();
  plain->release();
}

}  // namespace
}  // namespace ondrel::uif_test
