// Compress every image kind to UIF through the compress worker, read the UIF
// back through the reader classes, and decompress it through the decompress
// worker: the outputs equal the originals byte for byte where the format
// keeps them, and the UIF reads like its source.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/disc_fixtures.h"
#include "tests/uif_classes/disc_images.h"
#include "tests/uif_classes/scripted_ui.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/uif/uif_file_checks.h"
#include "tray/imagelib/uif/zell_uif_image_file.h"

namespace corv::uiftest {
namespace {

using corv::testing::read_file;
using corv::testing::TempDir;

// Holds the result code, the cancel flag and the list of files the decompress worker created,
// copied out once its run has ended.
struct DecompressRun {
  int32_t result = 0;
  bool cancelled = false;
  std::vector<std::string> created;
};

// Each entry of `passwords` answers one password prompt in order, and nullopt acts as a cancelled
// prompt. The worker and the scripted UI share `fields`, from which the result and the cancel flag
// are read after run().
DecompressRun run_decompress(const std::string& source, const std::string& output,
                             std::vector<std::optional<std::string>> passwords = {}) {
  app::RunFields fields;
  ScriptedDecompressUi ui({source, output}, fields);
  ui.passwords = std::move(passwords);
  app::DecompressWorker worker(ui, fields);
  worker.run();
  return {fields.result.load(), fields.cancel_requested(), worker.created_files()};
}

TEST(UifRoundTrip, IsoImageCompressesToTypeEightAndDecompressesToTheSameBytes) {
  TempDir dir;
  const std::string iso_path = corv::testing::make_iso9660_image(dir, "data.iso");
  ASSERT_FALSE(iso_path.empty());
  const std::vector<uint8_t> iso = read_file(iso_path);

  // Runs the same ISO once without and once with a password. Only the plain file is read through
  // read_stream, since the reader would need the password.
  for (const bool protect : {false, true}) {
    SCOPED_TRACE(protect ? "with password" : "without password");
    const std::string uif = dir.file(protect ? "locked.uif" : "plain.uif");
    const std::optional<std::string> password = protect ? std::optional<std::string>("s3cret") : std::nullopt;
    ASSERT_EQ(run_compress(iso_path, uif, password).result, 0);

    uint16_t type = 0, version = 0;
    ASSERT_TRUE(IsUifImage(uif.c_str(), &type, &version));
    // A plain ISO source becomes a type 8, version 1 container, which CreateImageFile opens as
    // kUIF.
    EXPECT_EQ(type, 8);
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(VerifyUifImage(uif.c_str(), nullptr, nullptr));
    std::unique_ptr<ZellFile> object(CreateImageFile(uif.c_str(), 0));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Kind(), ImageKind::kUIF);
    if (!protect) {
      bool opened = false;
      EXPECT_EQ(read_stream(uif, &opened), iso);
      EXPECT_TRUE(opened);
    }

    const std::string out = dir.file(protect ? "locked_out.bin" : "plain_out");
    const DecompressRun run = run_decompress(uif, out, {password});
    ASSERT_EQ(run.result, 0);
    // The worker sets the extension itself: "plain_out" gains ".iso", while "locked_out.bin" loses
    // ".bin" and becomes "locked_out.iso".
    const std::string expected = (protect ? dir.file("locked_out") : out) + ".iso";
    EXPECT_EQ(run.created, std::vector<std::string>{expected});
    EXPECT_EQ(read_file(expected), iso);
  }
}

// Runs the multi-track case once for each description format.
class MultiTrackRoundTrip : public ::testing::TestWithParam<DiscFormat> {};

TEST_P(MultiTrackRoundTrip, KeepsTrackTableDescriptionAndData) {
  TempDir dir;
  const std::string iso_path = corv::testing::make_iso9660_image(dir, "track1.iso");
  ASSERT_FALSE(iso_path.empty());
  const std::vector<uint8_t> iso = read_file(iso_path);
  const DiscImage disc = write_disc_image(dir, GetParam(), iso);

  const std::string uif = dir.file("packed.uif");
  ASSERT_EQ(run_compress(disc.layout_path, uif).result, 0);
  uint16_t type = 0, version = 0;
  ASSERT_TRUE(IsUifImage(uif.c_str(), &type, &version));
  // A disc with a track table compresses to type 9, which opens as kUIFImage rather than kUIF.
  EXPECT_EQ(type, 9);

  // The UIF reads as a disc exactly like its source.
  bool source_opened = false, uif_opened = false;
  const std::vector<uint8_t> source_stream = read_stream(disc.layout_path, &source_opened);
  const std::vector<uint8_t> uif_stream = read_stream(uif, &uif_opened);
  ASSERT_TRUE(source_opened);
  ASSERT_TRUE(uif_opened);
  // Track 1 starts at LBA 0, so the source's 2048-byte stream opens with the ISO bytes, and the
  // UIF must give the same stream in full.
  ASSERT_GE(source_stream.size(), iso.size());
  EXPECT_TRUE(std::equal(iso.begin(), iso.end(), source_stream.begin()));
  EXPECT_EQ(uif_stream, source_stream);
  std::unique_ptr<ZellFile> object(CreateImageFile(uif.c_str(), 0));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Kind(), ImageKind::kUIFImage);

  // Its stream is the data file.
  ZellUIFFile container;
  ASSERT_TRUE(container.Open(uif.c_str(), "rb"));
  // Read as a plain container, a type 9 file yields the data file's bytes as its stream.
  std::vector<uint8_t> data(container.StreamSize());
  EXPECT_EQ(container.Read(data.data(), data.size()), data.size());
  EXPECT_EQ(data, read_file(disc.data_path));

  // The ".any" extension is dropped. The data file takes its original extension and each
  // description file keeps its own, all under the name "copy".
  const DecompressRun run = run_decompress(uif, dir.file("copy.any"));
  ASSERT_EQ(run.result, 0);
  const std::string data_extension = disc.data_path.substr(disc.data_path.rfind('.'));
  EXPECT_EQ(read_file(dir.file("copy" + data_extension)), read_file(disc.data_path));
  for (const std::string& original : disc.other_files) {
    const std::string extension = original.substr(original.rfind('.'));
    SCOPED_TRACE(extension);
    std::vector<uint8_t> expected = read_file(original);
    if (extension == ".cue") {
      // The sheet names the new data file; nothing else changes.
      const std::string text(expected.begin(), expected.end());
      // Everything up to " BINARY" is replaced by the new FILE name, so the cue's FILE line must
      // come first.
      const std::string renamed = "FILE \"copy.bin\"" + text.substr(text.find(" BINARY"));
      expected.assign(renamed.begin(), renamed.end());
    }
    EXPECT_EQ(read_file(dir.file("copy" + extension)), expected);
  }
  // One created file for the data, plus one for each description file.
  EXPECT_EQ(run.created.size(), disc.other_files.size() + 1);

  // The decompressed description mounts as the original did.
  const std::string copy_layout = dir.file("copy" + disc.layout_path.substr(disc.layout_path.rfind('.')));
  bool copy_opened = false;
  EXPECT_EQ(read_stream(copy_layout, &copy_opened), source_stream);
  EXPECT_TRUE(copy_opened);
}

// Names each instance after format_name, so a failure shows which format it came from.
INSTANTIATE_TEST_SUITE_P(Formats, MultiTrackRoundTrip,
                         ::testing::Values(DiscFormat::kCue, DiscFormat::kNrg, DiscFormat::kMds, DiscFormat::kCcd),
                         [](const auto& param_info) { return std::string(format_name(param_info.param)); });

}  // namespace
}  // namespace corv::uiftest
