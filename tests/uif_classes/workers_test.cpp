// The compress and decompress runs: result codes, cancellation, the overwrite
// question, progress throttling and the names of the outputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/uif/tag.h"
#include "tests/support/disc_fixtures.h"
#include "tests/uif_classes/disc_images.h"
#include "tests/uif_classes/scripted_ui.h"
#include "tests/uif_classes/uif_files.h"
#include "tray/app/texts.h"
#include "tray/app/workers/decompress_outputs.h"
#include "tray/app/workers/output_paths.h"
#include "tray/app/workers/run_outcome.h"
#include "tray/app/workers/worker_texts.h"

namespace corv::uiftest {
namespace {

using corv::testing::read_file;
using corv::testing::TempDir;
using corv::testing::write_file;

// access() follows symbolic links, so a link to an existing target counts as present, and a link
// that has been removed does not.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Files in `dir`, sorted.
std::vector<std::string> listing(const TempDir& dir) {
  std::vector<std::string> names;
  // Only these fixed names are checked, so inputs such as src.iso or d.uif never appear, and a
  // listing is empty when no run has left one of these outputs or the compress target.
  for (const char* candidate : {"out.iso", "out.cue", "out.bin", "out.mds", "out.mdf", "out.ccd", "out.sub",
                                "out.img", "out.nrg", "target.uif"}) {
    if (exists(dir.file(candidate))) names.push_back(candidate);
  }
  return names;
}

TEST(CompressWorker, FailuresOverwriteAndCancel) {
  TempDir dir;
  // Six chunks of 262144 bytes, the chunk size implied by the 40 MiB in 160 chunks below.
  const std::vector<uint8_t> content = noise(6 * 262144);
  write_file(dir.file("src.iso"), content);

  // Codes 1, 2 and 3 are the source-open, target-create and source-read failures whose texts
  // RunOutcome.TextsOfTheResultCodes lists; a 0-byte source is a read failure.
  EXPECT_EQ(run_compress(dir.file("missing.iso"), dir.file("target.uif")).result, 1);
  EXPECT_EQ(run_compress(dir.file("src.iso"), dir.file("no/such/folder.uif")).result, 2);
  write_file(dir.file("empty.iso"), {});
  EXPECT_EQ(run_compress(dir.file("empty.iso"), dir.file("target.uif")).result, 3);
  EXPECT_FALSE(exists(dir.file("target.uif")));  // the writer ran and failed: removed

  // Declined overwrite: the existing file stays as it was.
  const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p'};
  // An existing target forces the overwrite question before anything is written.
  write_file(dir.file("target.uif"), precious);
  {
    app::RunFields fields;
    ScriptedCompressUi ui({dir.file("src.iso"), dir.file("target.uif"), false, ""}, fields);
    ui.overwrite_answer = false;
    app::CompressWorker(ui, fields).run();
    // Declining reports 2, the target-create code, with the cancel flag set; the flag is what
    // makes compress_outcome give the cancelled caption and no error text.
    EXPECT_EQ(fields.result.load(), 2);
    EXPECT_TRUE(fields.cancel_requested());
    EXPECT_EQ(ui.questions, std::vector<std::string>{"'" + dir.file("target.uif") +
                                                     "'\n\nThe file already exists, Do you want to overwrite it?\n"});
    EXPECT_EQ(read_file(dir.file("target.uif")), precious);
    const app::RunOutcome outcome = app::compress_outcome(fields.result.load(), fields.cancel_requested());
    EXPECT_EQ(outcome.caption, "Compressing image ...(Cancelled by user) ");
    EXPECT_FALSE(outcome.error_message);
  }
  // Cancel in either phase: no partial output remains, on its own thread too.
  for (const bool in_digest : {false, true}) {
    SCOPED_TRACE(in_digest ? "digest" : "compressing");
    ::unlink(dir.file("target.uif").c_str());
    app::RunFields fields;
    ScriptedCompressUi ui({dir.file("src.iso"), dir.file("target.uif"), true, "pw"}, fields);
    // Cancels at the first update past position 0 in the chosen phase; a caption containing "MD5"
    // marks the digest phase, anything else counts as compressing.
    ui.cancel_when = [in_digest](const app::ProgressDisplay& d) {
      return d.position > 0 && (d.caption.find("MD5") != std::string::npos) == in_digest;
    };
    app::CompressWorker worker(ui, fields);
    bool ended = false;
    // start runs the worker on its own thread and calls the lambda when the run ends; wait blocks
    // until then, so ended is set before the checks.
    worker.start([&ended] { ended = true; });
    worker.wait();
    EXPECT_TRUE(ended);
    // A cancel during the digest reports 4 and during compression 5, the same codes as the MD5 and
    // compressing errors, told apart only by the cancel flag.
    EXPECT_EQ(fields.result.load(), in_digest ? 4 : 5);
    EXPECT_TRUE(fields.cancel_requested());
    // Unlinked before each pass, so its absence shows the cancelled run removed its partial
    // output.
    EXPECT_FALSE(exists(dir.file("target.uif")));
  }
}

TEST(CompressWorker, ProgressIsThrottledAndSurvivesTinySources) {
  TempDir dir;
  // 1000 bytes is far below one chunk; every update must still stay at 0 percent, down to the last
  // digest one.
  write_file(dir.file("tiny.iso"), noise(1000));
  app::RunFields fields;
  ScriptedCompressUi tiny({dir.file("tiny.iso"), dir.file("tiny.uif"), false, ""}, fields);
  app::CompressWorker(tiny, fields).run();
  EXPECT_EQ(fields.result.load(), 0);
  ASSERT_FALSE(tiny.shown.empty());
  for (const app::ProgressDisplay& d : tiny.shown) EXPECT_EQ(d.percent, 0);
  EXPECT_EQ(tiny.shown.front().caption, "Compressing image ... (0%)");
  EXPECT_EQ(tiny.shown.back().caption, "Generating MD5 checksum ... (0%)");
  EXPECT_EQ(app::compress_outcome(0, false).caption, "Compressing image ...(Success) ");

  // 40 MiB in 160 chunks: at most one update per percent and phase.
  write_file(dir.file("big.iso"), noise(40 << 20));
  // The same fields object is reused; the run's own result must overwrite the tiny run's 0.
  ScriptedCompressUi big({dir.file("big.iso"), dir.file("big.uif"), false, ""}, fields);
  app::CompressWorker(big, fields).run();
  EXPECT_EQ(fields.result.load(), 0);
  // Worked bound: one update for each percent value 0 to 100 in each of the two phases gives 2 ×
  // 101, plus 2 to spare.
  EXPECT_LE(big.shown.size(), 2u * 101u + 2u);
  EXPECT_EQ(big.shown.back().caption, "Generating MD5 checksum ... (100%)");
  // The last update lands exactly on the maximum, so the bar ends full.
  EXPECT_EQ(big.shown.back().maximum, big.shown.back().position);
}

TEST(RunOutcome, TextsOfTheResultCodes) {
  // Code 14 has no text of its own and falls back to the compressing error, like 5.
  const std::pair<int32_t, const char*> compress[] = {
      {1, "Can't open source file!"},
      {2, "Can't create target file!"},
      {3, "Occur error when reading source file."},
      {4, "Occur error when generating MD5 checksum."},
      {5, "Occur error when compressing file."},
      {14, "Occur error when compressing file."},
  };
  for (const auto& [code, text] : compress) {
    const app::RunOutcome outcome = app::compress_outcome(code, false);
    EXPECT_EQ(outcome.error_message, std::optional<std::string>(text)) << code;
    // On an error the caption carries neither the "(Success)" nor the "(Cancelled by user)"
    // suffix.
    EXPECT_EQ(outcome.caption, "Compressing image ... ");
  }
  const std::pair<int32_t, std::string> decompress[] = {
      {1, "The source file is not invalidate UIF image!"},
      {2, "Fail to verify UIF image, The UIF image may be corrupt!"},
      {3, "Fail to open UIF image, You may enter the wrong password!"},
      {4, "Fail to open UIF image, You may enter the wrong password!"},
      {5, "Occur error when Decompressing file."},
      {6, "Can't create target file"},
      {10, "Occur error when Decompressing file."},
      {11, std::string(app::texts::kUnsupportedUifVersion) + std::string(app::texts::kVersionHistoryAddress)},
  };
  for (const auto& [code, text] : decompress) {
    const app::RunOutcome outcome = app::decompress_outcome(code, false);
    EXPECT_EQ(outcome.error_message, std::optional<std::string>(text)) << code;
    EXPECT_EQ(outcome.caption, "Decompressing UIF image ... ");
    // With the cancel flag set no code yields an error message, whatever the failure.
    EXPECT_FALSE(app::decompress_outcome(code, true).error_message);
  }
}

// What one synchronous decompress run left behind: result code, cancel flag, prompts asked,
// overwrite questions, and the number of progress updates shown.
struct Decompressed {
  int32_t result = 0;
  bool cancelled = false;
  int password_prompts = 0;
  std::vector<std::string> questions;
  std::size_t progress_updates = 0;
};

// The optional script edits the scripted UI (passwords, overwrite answers, cancel rule) before the
// run; run() finishes before the summary is read.
Decompressed decompress(const std::string& source, const std::string& output,
                        std::function<void(ScriptedDecompressUi&)> script = nullptr) {
  app::RunFields fields;
  ScriptedDecompressUi ui({source, output}, fields);
  if (script) script(ui);
  app::DecompressWorker(ui, fields).run();
  return {fields.result.load(), fields.cancel_requested(), ui.password_prompts, ui.questions, ui.shown.size()};
}

TEST(DecompressWorker, ResultCodes) {
  TempDir dir;
  const std::vector<uint8_t> content = noise(3 * 262144);
  // Two images of the same 3-chunk content, one without a password and one with "pw".
  ASSERT_EQ(write_uif_from_bytes(dir.file("c.bin"), dir.file("c.uif"), content), 0);
  ASSERT_EQ(write_uif_from_bytes(dir.file("p.bin"), dir.file("p.uif"), content, "pw"), 0);
  const std::string out = dir.file("out");

  // c.bin is the raw source, not a UIF image, so the run stops at code 1.
  EXPECT_EQ(decompress(dir.file("c.bin"), out).result, 1);
  // A damaged image fails verification before anything is written.
  std::vector<uint8_t> damaged = read_file(dir.file("c.uif"));
  // One flipped bit inside the image is enough to fail verification with code 2.
  damaged[5000] ^= 1;
  write_file(dir.file("damaged.uif"), damaged);
  EXPECT_EQ(decompress(dir.file("damaged.uif"), out).result, 2);
  // Three wrong passwords, a cancelled prompt, an empty password.
  Decompressed wrong = decompress(dir.file("p.uif"), out, [](auto& ui) { ui.passwords = {"a", "b", "c", "pw"}; });
  // Three wrong passwords end the run with 3 after exactly three prompts; the fourth scripted
  // entry, the right one, is never asked for.
  EXPECT_EQ(wrong.result, 3);
  EXPECT_EQ(wrong.password_prompts, 3);
  // With no passwords scripted, the first prompt is refused, giving 4 after one prompt; an empty
  // password below counts the same.
  Decompressed refused = decompress(dir.file("p.uif"), out);
  EXPECT_EQ(refused.result, 4);
  EXPECT_EQ(refused.password_prompts, 1);
  EXPECT_EQ(decompress(dir.file("p.uif"), out, [](auto& ui) { ui.passwords = {""}; }).result, 4);
  // One wrong password then the right one succeeds; a type-8 image is written to the output name
  // with ".iso".
  EXPECT_EQ(decompress(dir.file("p.uif"), out, [](auto& ui) { ui.passwords = {"x", "pw"}; }).result, 0);
  EXPECT_EQ(read_file(out + ".iso"), content);
  ::unlink((out + ".iso").c_str());
  // The data file cannot be created; or cannot be written (/dev/full).
  EXPECT_EQ(decompress(dir.file("c.uif"), dir.file("none/out")).result, 6);
  // Writes through this link fail on /dev/full with 5; the link being gone afterwards shows the
  // failed output was removed.
  ASSERT_EQ(::symlink("/dev/full", dir.file("full.iso").c_str()), 0);
  EXPECT_EQ(decompress(dir.file("c.uif"), dir.file("full")).result, 5);
  EXPECT_FALSE(exists(dir.file("full.iso")));
  // Type 9 without a descriptor.
  CallbackContent bare{noise(30 * 2048), one_track_table(30), std::nullopt, false};
  ASSERT_EQ(write_uif_from_callback(dir.file("bare.uif"), bare), 0);
  EXPECT_EQ(decompress(dir.file("bare.uif"), out).result, 10);
  // Version 5 is refused before verification.
  set_version(dir.file("c.uif"), 5);
  // set_version altered c.uif in place, so this check comes after every other use of it.
  const Decompressed version = decompress(dir.file("c.uif"), out);
  EXPECT_EQ(version.result, 11);
  // No progress at all: the version check comes before verification starts.
  EXPECT_EQ(version.progress_updates, 0u);
  // None of the failed runs above left an output behind; the one success was unlinked.
  EXPECT_TRUE(listing(dir).empty());
}

TEST(DecompressWorker, CancelAndDeclinedOverwriteLeaveNoOutput) {
  TempDir dir;
  const std::string iso_path = corv::testing::make_iso9660_image(dir, "t.iso", 4, 300000);
  ASSERT_FALSE(iso_path.empty());
  // A CUE-form disc built from the ISO bytes; compressing its layout path gives a type-9 image
  // whose outputs are a .cue and a .bin.
  const DiscImage disc = write_disc_image(dir, DiscFormat::kCue, read_file(iso_path));
  ASSERT_EQ(run_compress(disc.layout_path, dir.file("d.uif")).result, 0);
  const std::string out = dir.file("out");

  for (const int32_t phase : {app::kDecompressPhaseVerify, app::kDecompressPhaseCopy}) {
    SCOPED_TRACE(phase);
    const Decompressed run = decompress(dir.file("d.uif"), out, [phase](auto& ui) {
      ui.cancel_when = [phase](const app::ProgressDisplay& d) {
        // Copy-phase captions start with "Decompress UIF image"; any other caption counts as the
        // verify phase.
        const bool copying = d.caption.starts_with("Decompress UIF image");
        return d.position > 0 && copying == (phase == app::kDecompressPhaseCopy);
      };
    });
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(listing(dir).empty());
  }
  // "No" for the .bin after the .cue was written: the .cue goes too.
  write_file(out + ".bin", {1, 2, 3});
  // The one question is about out.bin; answering no after the .cue was already written reports 6
  // with the cancel flag and removes the new .cue.
  const Decompressed declined = decompress(dir.file("d.uif"), out, [](auto& ui) { ui.overwrite_answers = {false}; });
  EXPECT_EQ(declined.result, 6);
  EXPECT_TRUE(declined.cancelled);
  EXPECT_EQ(declined.questions.size(), 1u);
  EXPECT_EQ(listing(dir), std::vector<std::string>{"out.bin"});
  // The declined file keeps its bytes.
  EXPECT_EQ(read_file(out + ".bin"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(DecompressOutputs, NamesByKind) {
  using app::plan_decompress_outputs;
  // A descriptor block: the kind as a little-endian u32 (only its low byte set here), then the
  // given bytes.
  auto block = [](uint32_t kind, std::vector<uint8_t> rest) {
    std::vector<uint8_t> b = {uint8_t(kind), 0, 0, 0};
    b.insert(b.end(), rest.begin(), rest.end());
    return std::optional<std::vector<uint8_t>>(b);
  };
  // Type 8 swaps the output's extension for ".iso"; no descriptor files.
  auto type8 = plan_decompress_outputs("/d/out.bin", 8, std::nullopt);
  ASSERT_TRUE(type8);
  EXPECT_EQ(type8->data_path, "/d/out.iso");
  EXPECT_TRUE(type8->descriptors.empty());
  // A '.' in a folder name is not an extension, unlike in mount_request_kind.
  EXPECT_EQ(plan_decompress_outputs("/my.dir/out", 8, std::nullopt)->data_path, "/my.dir/out.iso");
  EXPECT_EQ(app::proposed_uif_target("/img/disc.iso"), "/img/disc.uif");
  EXPECT_EQ(app::proposed_uif_target("/img/disc"), "/img/disc.uif");
  EXPECT_EQ(app::proposed_decompress_output("/img/x.uif"), "/img/x.iso");

  // Kind 3 holds two u32 sizes (CCD, then SUB) before the bytes: 2 and 0 here, so two CCD bytes
  // and no .sub file.
  auto ccd = plan_decompress_outputs("/d/o", 9, block(3, {2, 0, 0, 0, 0, 0, 0, 0, 'c', 'c'}));
  ASSERT_TRUE(ccd);
  EXPECT_EQ(ccd->data_path, "/d/o.img");
  ASSERT_EQ(ccd->descriptors.size(), 1u);  // no .sub for an empty second part
  EXPECT_EQ(ccd->descriptors[0].path, "/d/o.ccd");
  EXPECT_EQ(ccd->descriptors[0].bytes, (std::vector<uint8_t>{'c', 'c'}));
  // Sizes 1 and 2 split "css" into "c" for the .ccd and "ss" for the .sub.
  auto both = plan_decompress_outputs("/d/o", 9, block(3, {1, 0, 0, 0, 2, 0, 0, 0, 'c', 's', 's'}));
  ASSERT_EQ(both->descriptors.size(), 2u);
  EXPECT_EQ(both->descriptors[1].path, "/d/o.sub");
  EXPECT_EQ(both->descriptors[1].bytes, (std::vector<uint8_t>{'s', 's'}));
  // Sizes 9 and 0 claim more than the one byte that follows, so the plan is refused.
  EXPECT_FALSE(plan_decompress_outputs("/d/o", 9, block(3, {9, 0, 0, 0, 0, 0, 0, 0, 'c'})));  // sizes past the end
  // Kind 2 gives a .mdf and kind 4 a .nrg; kind 7 or no descriptor at all is refused.
  EXPECT_EQ(plan_decompress_outputs("/d/o", 9, block(2, {'m'}))->data_path, "/d/o.mdf");
  EXPECT_EQ(plan_decompress_outputs("/d/o", 9, block(4, {}))->data_path, "/d/o.nrg");
  EXPECT_FALSE(plan_decompress_outputs("/d/o", 9, block(7, {})));
  EXPECT_FALSE(plan_decompress_outputs("/d/o", 9, std::nullopt));
}

TEST(DecompressOutputs, CueSheetNamesTheNewDataFile) {
  // Only a sheet with exactly one FILE line is changed: its name is replaced, its quote style and
  // line endings kept, an unquoted name becomes double-quoted, and the keyword matches in any
  // case; two FILE lines, none, or FILENAME leave the sheet as it was.
  const std::pair<std::string, std::string> cases[] = {
      {"FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n", "FILE \"new.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"},
      {"REM x\n  file 'a b.bin' BINARY\nTRACK 01 AUDIO\n", "REM x\n  file 'new.bin' BINARY\nTRACK 01 AUDIO\n"},
      {"FILE disc.bin BINARY\n", "FILE \"new.bin\" BINARY\n"},
      {"FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\n", "FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\n"},
      {"TRACK 01 MODE1/2352\n", "TRACK 01 MODE1/2352\n"},
      {"FILENAME \"a.bin\"\n", "FILENAME \"a.bin\"\n"},
  };
  for (const auto& [sheet, expected] : cases) {
    const std::vector<uint8_t> out = app::rename_cue_data_file({sheet.begin(), sheet.end()}, "new.bin");
    EXPECT_EQ(std::string(out.begin(), out.end()), expected) << sheet;
  }
  const std::string quote = "FILE \"x.bin\" BINARY\n";
  const std::vector<uint8_t> escaped = app::rename_cue_data_file({quote.begin(), quote.end()}, "a\"b.bin");
  // A double quote inside the new name is escaped with a backslash.
  EXPECT_EQ(std::string(escaped.begin(), escaped.end()), "FILE \"a\\\"b.bin\" BINARY\n");
}

}  // namespace
}  // namespace corv::uiftest
