// WriteUifImage: its result codes, phases and progress, the source callback,
// and the "blss" descriptor rules of the layout path.
#include <gtest/gtest.h>

#include "shared/records/endian.h"
#include "shared/uif/tag.h"
#include "tests/support/disc_fixtures.h"
#include "tests/uif_classes/disc_images.h"
#include "tests/uif_classes/uif_files.h"
#include "tray/imagelib/uif/uif_file_checks.h"
#include "tray/imagelib/uif/write_uif_image.h"
#include "tray/imagelib/uif/zell_uif_file.h"

namespace corv::uiftest {
namespace {

using corv::testing::read_file;
using corv::testing::TempDir;
using corv::testing::write_file;

// Records each progress call with the phase read from the writer's options at that moment, and can
// stop the writer in one phase.
struct ProgressLog {
  UifWriteOptions* options = nullptr;
  std::vector<std::tuple<int32_t, uint64_t, uint64_t>> calls;  // phase, total, done
  int32_t stop_in_phase = -1;

  static uint8_t record(void* context, uint64_t total, uint64_t done) {
    auto* log = static_cast<ProgressLog*>(context);
    log->calls.emplace_back(log->options->phase, total, done);
    // Returning 0 stops the writer; the done > 0 test lets a phase's opening call at 0 pass, so
    // the stop always comes after some progress.
    return log->options->phase == log->stop_in_phase && done > 0 ? 0 : 1;
  }
};

// Runs the writer on a layout path (or on nothing at all when it is empty).
int32_t write_from_layout(const std::string& layout_path, const std::string& uif_path) {
  // The source file is null, so the writer must read everything through the layout path.
  ZellFile target;
  EXPECT_TRUE(target.Create(uif_path.c_str()));
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  EXPECT_TRUE(SetUifLayoutPath(&options, layout_path.c_str()));
  const bool ok = WriteUifImage(nullptr, &target, &options);
  // The returned bool and the result code must agree: true exactly when the result is 0.
  EXPECT_EQ(ok, options.result == 0);
  return options.result;
}

// found reports whether the named section exists; the bytes are empty when it does not.
std::vector<uint8_t> section(const std::string& uif_path, const char* name, bool* found) {
  ZellUIFFile file;
  EXPECT_TRUE(file.Open(uif_path.c_str(), "rb"));
  std::vector<uint8_t> out;
  *found = file.ReadSection(name, &out);
  return out;
}

TEST(WriteUifImage, ResultCodesOfTheSourceKinds) {
  TempDir dir;
  const std::string iso_path = corv::testing::make_iso9660_image(dir, "data.iso", 1, 5000);
  ASSERT_FALSE(iso_path.empty());
  // A sheet naming a data file "x" that does not exist, so building its layout fails.
  write_file(dir.file("broken.cue"), {'F', 'I', 'L', 'E', ' ', '"', 'x', '"', ' ', 'B', 'I', 'N', 'A', 'R', 'Y', '\n'});

  // An empty layout path with no source file leaves the writer nothing to read.
  EXPECT_EQ(write_from_layout("", dir.file("none.uif")), kUifWriteNoSource);
  EXPECT_EQ(write_from_layout(dir.file("broken.cue"), dir.file("broken.uif")), kUifWriteLayoutFailed);
  EXPECT_EQ(write_from_layout(dir.file("missing.cue"), dir.file("missing.uif")), kUifWriteLayoutFailed);
  // An ISO has a path-form record: nothing to embed.
  EXPECT_EQ(write_from_layout(iso_path, dir.file("iso.uif")), kUifWriteNoTrackTable);

  // A 0-byte source would make a file without blocks that no reader opens.
  EXPECT_EQ(write_uif_from_bytes(dir.file("empty.bin"), dir.file("empty.uif"), {}), kUifWriteSourceFailed);
  // The last flag makes the callback deliver fewer bytes than the stream holds, which counts as a
  // source failure.
  CallbackContent short_read{noise(5000), std::nullopt, std::nullopt, true};
  EXPECT_EQ(write_uif_from_callback(dir.file("short.uif"), short_read), kUifWriteSourceFailed);

  ZellFile source, closed_target;
  ASSERT_TRUE(source.Open(iso_path.c_str(), "rb"));
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  // closed_target was never opened, so the writer fails on the target.
  EXPECT_FALSE(WriteUifImage(&source, &closed_target, &options));
  EXPECT_EQ(options.result, kUifWriteTargetFailed);
  ZellFile target;
  ASSERT_TRUE(target.Create(dir.file("unit0.uif").c_str()));
  // The target is open this time, so the zero unit size is what fails, as bad options.
  options.unit_size = 0;
  EXPECT_FALSE(WriteUifImage(&source, &target, &options));
  EXPECT_EQ(options.result, kUifWriteBadOptions);
}

TEST(WriteUifImage, ReportsPhasesAndStopsInEach) {
  TempDir dir;
  // Three full chunks plus 1000 bytes: four chunks.
  const std::vector<uint8_t> content = noise(3 * 262144 + 1000);
  write_file(dir.file("src.bin"), content);

  // -1 matches no phase, so that pass runs to the end.
  for (const int32_t stop_in : {-1, kUifPhaseCompressing, kUifPhaseDigest}) {
    SCOPED_TRACE(stop_in);
    ZellFile source, target;
    ASSERT_TRUE(source.Open(dir.file("src.bin").c_str(), "rb"));
    ASSERT_TRUE(target.Create(dir.file("out.uif").c_str()));
    UifWriteOptions options;
    InitUifWriteOptions(&options);
    ProgressLog log{&options, {}, stop_in};
    options.progress = &ProgressLog::record;
    options.progress_context = &log;
    const bool ok = WriteUifImage(&source, &target, &options);
    ASSERT_FALSE(log.calls.empty());
    // Each run opens with a compressing call whose total is the source size and done 0.
    EXPECT_EQ(log.calls.front(), std::make_tuple(kUifPhaseCompressing, uint64_t(content.size()), uint64_t(0)));
    if (stop_in == -1) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(options.result, kUifWriteOk);
      // Four chunks, then the digest pass in pieces up to the whole file before the trailer.
      EXPECT_EQ(std::get<0>(log.calls.back()), kUifPhaseDigest);
      EXPECT_EQ(std::get<1>(log.calls.back()), std::get<2>(log.calls.back()));
      // The digest covers the whole written file but its last 64 bytes, the trailer written after
      // it.
      EXPECT_EQ(std::get<1>(log.calls.back()) + 64, read_file(dir.file("out.uif")).size());
      const auto compressing = std::count_if(log.calls.begin(), log.calls.end(),
                                             [](const auto& c) { return std::get<0>(c) == kUifPhaseCompressing; });
      // Five compressing calls: the opening one at 0 plus one for each of the four chunks.
      EXPECT_EQ(compressing, 5);
    } else {
      EXPECT_FALSE(ok);
      // A stop in the digest reports the digest failure, a stop while compressing reports stopped.
      EXPECT_EQ(options.result, stop_in == kUifPhaseDigest ? kUifWriteDigestFailed : kUifWriteStopped);
      // No call follows a stop, so the last recorded phase is the one that stopped.
      EXPECT_EQ(std::get<0>(log.calls.back()), stop_in);
    }
  }
}

TEST(WriteUifImage, SourceCallbackSuppliesTableAndDescriptor) {
  TempDir dir;
  const std::vector<uint8_t> stream = noise(30 * 2048);
  const std::vector<uint8_t> sheet = {'R', 'E', 'M', ' ', 'x'};

  // Without a track table the image is type 8; with one and a descriptor it becomes type 9.
  CallbackContent plain{stream, std::nullopt, std::nullopt, false};
  ASSERT_EQ(write_uif_from_callback(dir.file("plain.uif"), plain), kUifWriteOk);
  uint16_t type = 0;
  ASSERT_TRUE(IsUifImage(dir.file("plain.uif").c_str(), &type, nullptr));
  EXPECT_EQ(type, 8);

  CallbackContent disc{stream, one_track_table(30), std::make_pair(kUifDescriptorCue, sheet), false};
  ASSERT_EQ(write_uif_from_callback(dir.file("disc.uif"), disc), kUifWriteOk);
  ASSERT_TRUE(IsUifImage(dir.file("disc.uif").c_str(), &type, nullptr));
  EXPECT_EQ(type, 9);
  bool found = false;
  // The blms section holds the supplied track table unchanged.
  EXPECT_EQ(section(dir.file("disc.uif"), "blms", &found), *disc.track_table);
  EXPECT_TRUE(found);
  const std::vector<uint8_t> blss = section(dir.file("disc.uif"), "blss", &found);
  ASSERT_TRUE(found);
  // blss is the descriptor kind as a u32 followed by the sheet bytes.
  ASSERT_EQ(blss.size(), 4 + sheet.size());
  EXPECT_EQ(load_le32(blss.data()), kUifDescriptorCue);
  EXPECT_TRUE(std::equal(sheet.begin(), sheet.end(), blss.begin() + 4));
  bool opened = false;
  // The data stream reads back as written, so the extra sections do not disturb it.
  EXPECT_EQ(read_stream(dir.file("disc.uif"), &opened), stream);
  EXPECT_TRUE(opened);
}

TEST(WriteUifImage, DescriptorRulesOfTheLayoutPath) {
  TempDir dir;
  const std::string iso_path = corv::testing::make_iso9660_image(dir, "t.iso", 1, 4000);
  ASSERT_FALSE(iso_path.empty());
  const std::vector<uint8_t> iso = read_file(iso_path);
  bool found = false;

  // CCD without a SUB file: kind 3 with a SUB size of 0.
  const DiscImage ccd = write_disc_image(dir, DiscFormat::kCcd, iso, false);
  ASSERT_EQ(write_from_layout(ccd.layout_path, dir.file("ccd.uif")), kUifWriteOk);
  std::vector<uint8_t> blss = section(dir.file("ccd.uif"), "blss", &found);
  ASSERT_TRUE(found);
  const std::vector<uint8_t> ccd_text = read_file(ccd.layout_path);
  // 12 bytes of header: the kind, then the CCD size, then the SUB size.
  ASSERT_EQ(blss.size(), 12 + ccd_text.size());
  EXPECT_EQ(load_le32(blss.data()), kUifDescriptorCcdSub);
  EXPECT_EQ(load_le32(blss.data() + 4), ccd_text.size());
  EXPECT_EQ(load_le32(blss.data() + 8), 0u);
  EXPECT_TRUE(std::equal(ccd_text.begin(), ccd_text.end(), blss.begin() + 12));

  // NRG: kind 4 and no bytes.
  const DiscImage nrg = write_disc_image(dir, DiscFormat::kNrg, iso);
  ASSERT_EQ(write_from_layout(nrg.layout_path, dir.file("nrg.uif")), kUifWriteOk);
  blss = section(dir.file("nrg.uif"), "blss", &found);
  ASSERT_TRUE(found);
  // An NRG descriptor is just its kind, 4 as a little-endian u32.
  EXPECT_EQ(blss, (std::vector<uint8_t>{4, 0, 0, 0}));

  // A CUE sheet over 5 MiB is not embedded; the rest of the file is written.
  const DiscImage cue = write_disc_image(dir, DiscFormat::kCue, iso);
  std::vector<uint8_t> sheet = read_file(cue.layout_path);
  // Each padding line is a 1006-byte REM comment, prepended until the sheet passes 6 MiB.
  const std::string padding = "REM " + std::string(1000, 'p') + "\r\n";
  while (sheet.size() <= 6u * 1024 * 1024) sheet.insert(sheet.begin(), padding.begin(), padding.end());
  write_file(cue.layout_path, sheet);
  ASSERT_EQ(write_from_layout(cue.layout_path, dir.file("big.uif")), kUifWriteOk);
  section(dir.file("big.uif"), "blss", &found);
  // The oversized sheet is left out of blss, while blms is still written and the image still
  // verifies.
  EXPECT_FALSE(found);
  section(dir.file("big.uif"), "blms", &found);
  EXPECT_TRUE(found);
  EXPECT_TRUE(VerifyUifImage(dir.file("big.uif").c_str(), nullptr, nullptr));
}

}  // namespace
}  // namespace corv::uiftest
