// Damaged descriptions, made by mutating each fixture's description bytes at
// random (fixed seed, bounded rounds): the builders and readers must come
// back cleanly, with none/false or with a well-formed request and a readable
// stream. Under the sanitizer build this also shows that nothing reads
// outside a buffer or leaks.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "shared/records/mount_request.h"
#include "tests/imagelib_formats/temp_folder.h"
#include "tests/support/ccd_fixture.h"
#include "tests/support/mds_fixture.h"
#include "tests/support/nrg_fixture.h"
#include "tray/imagelib/ccd/build_ccd_track_table.h"
#include "tray/imagelib/ccd/zell_ccd_image_file.h"
#include "tray/imagelib/mds/build_mds_track_table.h"
#include "tray/imagelib/mds/zell_mds_image_file.h"
#include "tray/imagelib/nrg/build_nrg_track_table.h"
#include "tray/imagelib/nrg/zell_nrg_image_file.h"

namespace corv::testing {
namespace {

constexpr int kRounds = 150;

// Applies one to four random changes to bytes [from, end) of `bytes`: a byte
// set at random, a 32-bit field set to a value that tends to break sizes and
// offsets, or the end cut off.
void Mutate(std::vector<uint8_t>& bytes, std::size_t from, std::mt19937& random) {
  static constexpr uint32_t kValues[] = {0, 1, 2, 0x7F, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  const int changes = 1 + int(random() % 4);
  for (int i = 0; i < changes && bytes.size() > from; ++i) {
    const std::size_t at = from + random() % (bytes.size() - from);
    switch (random() % 8) {
      case 0:
        bytes.resize(at);
        break;
      case 1:
      case 2: {
        const uint32_t v = kValues[random() % std::size(kValues)];
        for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = uint8_t(v >> (8 * (k % 4)));
        break;
      }
      default:
        bytes[at] = uint8_t(random());
    }
  }
}

// Text mutations: characters that matter to the grammar, lines dropped or doubled.
void MutateText(std::string& text, std::mt19937& random) {
  static constexpr char kChars[] = "[]=0123456789xAa \t\r\n-";
  const int changes = 1 + int(random() % 4);
  for (int i = 0; i < changes && !text.empty(); ++i) {
    const std::size_t at = random() % text.size();
    switch (random() % 4) {
      case 0:
        text.erase(at, 1 + random() % 40);
        break;
      case 1:
        text.insert(at, text.substr(at, 1 + random() % 60));
        break;
      default:
        text[at] = kChars[random() % (sizeof kChars - 1)];
    }
  }
}

// What a successful build must give: a request that parses with every entry inside.
void ExpectWellFormed(const std::optional<std::vector<uint8_t>>& request) {
  if (!request) return;
  MountRequestView view;
  ASSERT_EQ(parse_mount_request(request->data(), request->size(), &view), STATUS_SUCCESS);
  EXPECT_EQ(view.table.entries_inside(), view.table.entry_count);
}

// An opened reader must stream and close without trouble.
void ExerciseReader(ZellImageFile& reader, const std::string& path) {
  if (!reader.Open(path.c_str(), "rb")) {
    EXPECT_FALSE(reader.IsOpen());
    return;
  }
  std::vector<uint8_t> buffer(40 * 2048);
  reader.Read(buffer.data(), buffer.size());
  reader.Seek(-2048, 2);
  reader.Read(buffer.data(), 4096);
  reader.Close();
}

class MutationTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(MutationTest, DamagedNrgChunksFailCleanly) {
  std::mt19937 random(4401);
  const std::string path = folder_.file("m.nrg");
  for (const NrgImage& good : {BuildDaoNrg(MixedModeDisc()), BuildDaoNrg(TwoSessionDisc()), BuildEtn2Nrg(24)}) {
    for (int round = 0; round < kRounds; ++round) {
      NrgImage image = good;
      Mutate(image.bytes, image.first_chunk, random);
      WriteFile(path, image.bytes);
      ExpectWellFormed(BuildNrgTrackTable(path.c_str()));
      ZellNRGImageFile reader;
      ExerciseReader(reader, path);
    }
  }
}

TEST_F(MutationTest, DamagedMdsBlocksFailCleanly) {
  std::mt19937 random(4502);
  MdsOptions no_lead_in;
  no_lead_in.lead_in_entries = false;
  MdsOptions adr5;
  adr5.adr5_entries = true;
  MdsOptions raw;
  raw.data_sector_size = 2352;
  const std::string path = folder_.file("m.mds");
  for (const MdsImage& good : {BuildMds(MixedModeDisc()), BuildMds(MixedModeDisc(), no_lead_in),
                               BuildMds(TwoSessionDisc(), adr5), BuildMds(MixedModeDisc(), raw)}) {
    WriteFile(folder_.file("m.mdf"), good.mdf);
    for (int round = 0; round < kRounds; ++round) {
      std::vector<uint8_t> mds = good.mds;
      Mutate(mds, 0, random);
      WriteFile(path, mds);
      ExpectWellFormed(BuildMdsTrackTable(path.c_str()));
      ZellMDSImageFile reader;
      ExerciseReader(reader, path);
    }
  }
}

TEST_F(MutationTest, DamagedCcdTextFailsCleanly) {
  std::mt19937 random(4603);
  const std::string path = folder_.file("m.ccd");
  for (const CcdImage& good : {BuildCcd(MixedModeDisc()), BuildCcd(TwoSessionDisc(), {"\n", false, true})}) {
    WriteFile(folder_.file("m.img"), good.img);
    for (int round = 0; round < kRounds; ++round) {
      std::string text = good.ccd;
      MutateText(text, random);
      WriteFile(path, text);
      ExpectWellFormed(BuildCcdTrackTable(path.c_str()));
      ZellCCDImageFile reader;
      ExerciseReader(reader, path);
    }
  }
}

}  // namespace
}  // namespace corv::testing
