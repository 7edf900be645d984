// corvadelctl's image tools (compress, decompress, verify, info) as a process:
// their command lines, exit codes and texts, the files they leave on disk,
// their progress on a pipe and on a terminal, and Ctrl-C. None of them needs
// the daemon.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "shared/uif/trailer.h"
#include "tests/corvadelctl/piped_run.h"
#include "tests/corvadelctl/processes.h"
#include "tests/corvadelctl/terminal_session.h"
#include "tests/support/disc_fixtures.h"
#include "tray/app/terminal_texts.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/cli/image_commands/image_command_texts.h"

namespace corv::cli::testing {
namespace {

using corv::testing::read_file;
using corv::testing::write_file;
namespace wt = corv::app::worker_texts;

// Length of the audio track that cue_image appends after the data track.
constexpr uint32_t kAudioSectors = 40;
constexpr uint32_t kRawStride = 2352;  // [bytes] per sector of the BIN
// Every whole percentage gets a progress line only when the run takes more
// than 100 steps: more than 100 chunks of 256 KiB.
constexpr std::size_t kNoiseBytes = 32u << 20;
// The longest password the tools take: 31 characters.
constexpr char kLongestPassword[] = "a password of 31 characters, ok";
// Subtracting 1 removes the literal's NUL, so this checks that the literal is exactly as long as
// the tools' limit. Tests then use it as the longest password accepted and, with one more
// character, as one that is too long.
static_assert(sizeof kLongestPassword - 1 == wt::kCompressPasswordMaxLength);

// Turns a string_view text into a std::string so it can be joined with +.
std::string str(std::string_view text) { return std::string(text); }

// Copies the characters of text into a byte vector, without any terminating NUL.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Bytes that do not compress (xorshift64).
std::vector<uint8_t> noise(std::size_t size, uint64_t seed) {
  std::vector<uint8_t> out(size);
  // OR with 1 keeps the state from being zero, because a xorshift state of zero stays zero
  // forever.
  uint64_t x = seed | 1;
  for (std::size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Writes the state's eight bytes low byte first. The check on i + b stops at size when size is
    // not a multiple of 8.
    for (std::size_t b = 0; b < 8 && i + b < size; ++b) out[i + b] = uint8_t(x >> (8 * b));
  }
  return out;
}

// Splits at '\n'. A final newline adds no empty last line, and a '\r' stays part of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives the empty string when text has no lines.
std::string last_line(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  return lines.empty() ? std::string() : lines.back();
}

// A progress line: which format it was made from and its percentage.
struct Progress {
  // format is the entry of kProgressFormats that matched; percent is the number that was read, or
  // -1 when unset.
  std::string_view format;
  int percent = -1;
};

// Each format holds one "%d%%" placeholder, which parse_progress splits around.
constexpr std::string_view kProgressFormats[] = {wt::kCompressProgressFormat, wt::kDigestProgressFormat,
                                                 wt::kVerifyProgressFormat, wt::kDecompressProgressFormat};

// For each format in turn, a line matches if it starts with the text before "%d%%", ends with "%"
// and the text after it, and has 1 to 3 digits in between. For a format such as "Step %d%%", the
// line "Step 45%" gives 45. The first format that fits wins; none gives nullopt.
std::optional<Progress> parse_progress(const std::string& line) {
  for (const std::string_view format : kProgressFormats) {
    const std::size_t at = format.find("%d%%");
    // at + 4 skips the four characters of "%d%%".
    const std::string_view prefix = format.substr(0, at), suffix = format.substr(at + 4);
    // The line must be longer than prefix, suffix and the '%' sign together, so at least one digit
    // is left between them.
    if (line.size() <= prefix.size() + suffix.size() + 1 || line.compare(0, prefix.size(), prefix) != 0) continue;
    // In the written line, the format's "%%" has become a single '%'.
    if (line.compare(line.size() - suffix.size() - 1, std::string::npos, "%" + str(suffix)) != 0) continue;
    const std::string digits = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size() - 1);
    // An empty run, more than three digits or any non-digit rejects this format, and the next one
    // is tried.
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    return Progress{format, std::stoi(digits)};
  }
  return std::nullopt;
}

// The bytes of the progress lines from `first` to `last` percent, one per
// tenth as they are written without a terminal.
std::size_t progress_bytes(std::string_view format, int first, int last) {
  std::size_t total = 0;
  // For first 0 and last 40, this adds the lines for 0, 10, 20, 30 and 40: five lines, each with
  // its newline.
  for (int p = first; p <= last; p += 10) total += wt::with_percent(format, p).size() + 1;
  return total;
}

// MSF text of a sector count ("MM:SS:FF", 75 frames a second).
std::string msf(uint32_t sectors) {
  char text[16];
  // 4500 = 60 × 75 sectors per minute. For example, 150 sectors give "00:02:00" and 4576 give
  // "01:01:01".
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / 4500, sectors / 75 % 60, sectors % 75);
  return text;
}

// Each test gets its own TempDir. Tool runs use scratch_, outputs go to work_, and inputs sit
// directly in dir_.
class ImageToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = dir_.file("scratch");
    work_ = dir_.file("work");
    ASSERT_EQ(::mkdir(scratch_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(work_.c_str(), 0700), 0);
  }

  // Passes scratch_ to run_program with the given arguments.
  RunResult ctl(const std::vector<std::string>& args) { return run_program(kCtlPath, args, scratch_); }

  // Outputs go to the work folder, so that its listing shows exactly what
  // the runs left behind.
  std::string out(const std::string& name) const { return work_ + "/" + name; }
  // Removes everything in work_, including subfolders.
  void clear_work() const {
    for (const auto& entry : std::filesystem::directory_iterator(work_)) std::filesystem::remove_all(entry.path());
  }
  // Names are sorted so that comparisons do not depend on the directory's order.
  std::vector<std::string> work_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Built on first use and cached in iso_ for the rest of the test. An empty path means the build
  // failed; this is reported without stopping the test.
  std::string iso() {
    if (iso_.empty()) {
      iso_ = corv::testing::make_iso9660_image(dir_, "data.iso", 3, 300000);
      EXPECT_FALSE(iso_.empty()) << "xorriso failed";
    }
    return iso_;
  }

  // A two-track BIN/CUE: track 1 the ISO as raw Mode 1 sectors, track 2
  // kAudioSectors audio sectors right behind it; the sheet names the BIN
  // without a folder. Returns the sheet's path.
  std::string cue_image() {
    // Reads the ISO's bytes, which become the user data of track 1.
    const std::vector<uint8_t> user = read_file(iso());
    // The ISO's size in 2048-byte sectors. It sets where track 2 starts, in the sheet and in the
    // expected track table.
    data_sectors_ = uint32_t(user.size() / 2048);
    std::vector<uint8_t> bin = corv::testing::make_raw_image(user, corv::testing::RawLayout::kMode1_2352);
    // Noise with seed 7 is used for the audio sectors.
    const std::vector<uint8_t> audio = noise(kAudioSectors * kRawStride, 7);
    bin.insert(bin.end(), audio.begin(), audio.end());
    EXPECT_TRUE(write_file(dir_.file("disc.bin"), bin));
    sheet_ = "FILE \"disc.bin\" BINARY\r\n"
             "  TRACK 01 MODE1/2352\r\n"
             "    INDEX 01 00:00:00\r\n"
             "  TRACK 02 AUDIO\r\n"
             "    INDEX 01 " + msf(data_sectors_) + "\r\n";
    EXPECT_TRUE(write_file(dir_.file("disc.cue"), bytes_of(sheet_)));
    return dir_.file("disc.cue");
  }

  // Writes content to a file in dir_ and returns its path. Callers add the trailing newline
  // themselves.
  std::string password_file(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(write_file(path, bytes_of(content)));
    return path;
  }

  corv::testing::TempDir dir_;
  std::string scratch_;
  std::string work_;
  // Empty until iso() is first called.
  std::string iso_;
  uint32_t data_sectors_ = 0;
  // The exact sheet text, kept so the restored sheet can be compared with it.
  std::string sheet_;
};

// A plain ISO goes through compress, verify, info and decompress, and the restored bytes must
// match the original.
TEST_F(ImageToolsTest, IsoRoundTripThroughCompressVerifyInfoAndDecompress) {
  const std::string uif = out("data.uif");
  RunResult run = ctl({"compress", iso(), uif});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, str(wt::kCompressSuccessCaption) + "\n");

  run = ctl({"verify", uif});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, str(image_texts::kVerifySucceeded) + "\n");

  run = ctl({"info", uif});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // With no options, info shows zlib at level 6 with 256 KiB blocks.
  EXPECT_EQ(run.out,
            "class: ZellUIFFile (UIF image)\nUIF image type: 8\nUIF version: 1\nUIF method: zlib\nUIF level: 6\n"
            "UIF block size: 256 KiB\n");

  // The output name's extension is replaced by the data image's.
  run = ctl({"decompress", uif, out("restored.bin")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, str(wt::kDecompressIdleCaption) + "\n");
  // Only the UIF and restored.iso are present, so no "restored.bin" was written.
  EXPECT_EQ(work_files(), (std::vector<std::string>{"data.uif", "restored.iso"}));
  EXPECT_TRUE(read_file(out("restored.iso")) == read_file(iso())) << "decompressed bytes differ from the ISO";
}

TEST_F(ImageToolsTest, PasswordFromAFileProtectsTheImage) {
  const std::string uif = out("locked.uif");
  // The file holds 31 characters and a newline. The limit is 31 and compress succeeds, so the
  // newline is not counted as part of the password.
  const std::string right = password_file("right", std::string(kLongestPassword) + "\n");
  RunResult run = ctl({"compress", "--password-file", right, iso(), uif});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // The digest covers the stored bytes: checking it needs no password.
  run = ctl({"verify", uif});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  // There is no password file and no terminal, so the run fails. The no-source text appears
  // somewhere on standard error, and the last line is the open error.
  run = ctl({"decompress", uif, out("plain")});  // no terminal to ask on
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(str(app::terminal_texts::kNoPasswordSource) + "\n"), std::string::npos) << run.err;
  EXPECT_EQ(last_line(run.err), wt::kOpenError);
  EXPECT_EQ(run.out, "");

  // The second wrong password is the right one with its 31st character replaced by 'K', so a
  // single different last character is refused.
  const std::string wrong_passwords[] = {"not it", std::string(kLongestPassword, sizeof kLongestPassword - 2) + "K"};
  for (const std::string& wrong : wrong_passwords) {
    SCOPED_TRACE(wrong);
    run = ctl({"decompress", "--password-file", password_file("wrong", wrong + "\n"), uif, out("plain")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(last_line(run.err), wt::kOpenError);
    // When a password file is given, the no-source text must not appear.
    EXPECT_EQ(run.err.find(app::terminal_texts::kNoPasswordSource), std::string::npos) << run.err;
  }
  // Failed decompressions leave nothing behind.
  EXPECT_EQ(work_files(), std::vector<std::string>{"locked.uif"});

  // Options may also follow the positional arguments.
  run = ctl({"decompress", uif, out("plain"), "--password-file", right});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(read_file(out("plain.iso")) == read_file(iso())) << "decompressed bytes differ from the ISO";
}

// Each case exits 1 with only its one message on standard error, nothing on standard output, and
// nothing in work_.
TEST_F(ImageToolsTest, PasswordProblemsEndBeforeAnyFileIsWritten) {
  const std::string target = out("locked.uif");
  struct Case {
    std::vector<std::string> args;
    std::string_view message;
  };
  // The decompress case names the ISO, not a UIF, as its source, yet the unreadable password file
  // is what gets reported.
  const Case cases[] = {
      {{"compress", "--password-file", password_file("empty", "\n"), iso(), target}, image_texts::kPasswordEmpty},
      {{"compress", "--password-file", password_file("long", std::string(kLongestPassword) + "x\n"), iso(), target},
       image_texts::kPasswordTooLong},
      {{"compress", "--password-file", dir_.file("absent"), iso(), target},
       app::terminal_texts::kPasswordFileUnreadable},
      {{"compress", "--password", iso(), target}, image_texts::kNoTerminalForPassword},
      {{"decompress", "--password-file", dir_.file("absent"), iso(), out("x")},
       app::terminal_texts::kPasswordFileUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = ctl(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, str(c.message) + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(work_files(), std::vector<std::string>{});
  }
}

// A multi-track image compresses to UIF type 9 and restores as a .bin and .cue pair named after
// the requested output.
TEST_F(ImageToolsTest, CueImageRoundTripNamesTheNewDataFileInTheSheet) {
  const std::string cue = cue_image();
  const std::string uif = out("disc.uif");
  RunResult run = ctl({"compress", cue, uif});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = ctl({"info", uif});
  EXPECT_EQ(run.out,
            "class: ZellUIFImageFile (UIF image of a multi-track disc)\nUIF image type: 9\nUIF version: 1\n"
            "UIF method: zlib\nUIF level: 6\nUIF block size: 256 KiB\n");

  // A blank in the output name: the sheet must quote the new name.
  run = ctl({"decompress", uif, out("back up.iso")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The requested ".iso" gives way to ".bin" and ".cue" with the same base name.
  EXPECT_EQ(work_files(), (std::vector<std::string>{"back up.bin", "back up.cue", "disc.uif"}));
  EXPECT_TRUE(read_file(out("back up.bin")) == read_file(dir_.file("disc.bin"))) << "BIN differs";
  std::string renamed = sheet_;
  // The expected sheet is the original text with only the BIN's name replaced; 8 is the length of
  // "disc.bin". The original already quotes the name, so the quotes around "back up.bin" stay.
  renamed.replace(renamed.find("disc.bin"), 8, "back up.bin");
  const std::vector<uint8_t> sheet = read_file(out("back up.cue"));
  EXPECT_EQ(std::string(sheet.begin(), sheet.end()), renamed);

  // The restored sheet describes the restored BIN with the original's track
  // table.
  const RunResult original = ctl({"info", cue});
  const RunResult restored = ctl({"info", out("back up.cue")});
  ASSERT_EQ(original.exit_code, 0) << original.err;
  ASSERT_EQ(restored.exit_code, 0) << restored.err;
  std::string expected = original.out;
  // The data file and sheet paths in the original's info are swapped for the restored ones.
  // Everything else, including the track table, must match exactly.
  expected.replace(expected.find(dir_.file("disc.bin")), dir_.file("disc.bin").size(), out("back up.bin"));
  expected.replace(expected.find(cue), cue.size(), out("back up.cue"));
  EXPECT_EQ(restored.out, expected);
}

// Info on an ISO prints only its class line. On a sheet it also prints the data file, the sheet
// file, the entry count, one more line, and one row per entry.
TEST_F(ImageToolsTest, InfoShowsTheClassAndTheTrackTable) {
  RunResult run = ctl({"info", iso()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "class: ZellISOFile (ISO 9660 image)\n");

  const std::string cue = cue_image();
  run = ctl({"info", cue});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0], "class: ZellCUEFile (CUE sheet)");
  EXPECT_EQ(lines[1], "data file: " + dir_.file("disc.bin"));
  EXPECT_EQ(lines[2], "description file: " + cue);
  EXPECT_EQ(lines[3], "entries: 5");  // A0, A1, A2 and the two tracks
  // The first five lines are headers, so five entries make ten lines in all.
  ASSERT_EQ(lines.size(), 5u + 5u) << run.out;
  std::vector<std::vector<std::string>> rows;  // session point adr/ctl address mode length offset stride
  for (std::size_t i = 5; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    // Each row has exactly eight fields, split at blanks.
    ASSERT_EQ(fields.size(), 8u) << lines[i];
    rows.push_back(fields);
  }
  // Rows 0 to 2 are the A0, A1 and A2 entries, in that order.
  EXPECT_EQ(rows[0][1], "A0");
  EXPECT_EQ(rows[1][1], "A1");
  EXPECT_EQ(rows[2][1], "A2");
  const std::vector<std::string>& track1 = rows[3];
  const std::vector<std::string>& track2 = rows[4];
  EXPECT_EQ(track1[1], "1");
  EXPECT_EQ(track1[2], "0x14");  // data track
  // Field 5 is the length in sectors, field 6 the byte offset in the BIN, and field 7 the stride.
  EXPECT_EQ(track1[5], std::to_string(data_sectors_));
  EXPECT_EQ(track1[6], "0");
  EXPECT_EQ(track1[7], std::to_string(kRawStride));
  EXPECT_EQ(track2[1], "2");
  EXPECT_EQ(track2[2], "0x10");  // audio track
  EXPECT_EQ(track2[3], msf(data_sectors_ + 150));  // two seconds of lead-in before LBA 0
  EXPECT_EQ(track2[5], std::to_string(kAudioSectors));
  // Audio begins data_sectors_ × 2352 bytes into the BIN. The uint64_t keeps the product from
  // wrapping at 32 bits.
  EXPECT_EQ(track2[6], std::to_string(uint64_t(data_sectors_) * kRawStride));
  EXPECT_EQ(track2[7], std::to_string(kRawStride));
}

// Each case exits 1 but still prints the class line on standard output. Standard error then gets
// the general message followed by the reason.
TEST_F(ImageToolsTest, InfoOnWhatIsNoImageFailsWithAMessageAndTheReason) {
  ASSERT_TRUE(write_file(dir_.file("notes.txt"), bytes_of("nothing to see here\n")));
  ASSERT_TRUE(write_file(dir_.file("text.uif"), bytes_of("not a container either\n")));
  ASSERT_TRUE(write_file(dir_.file("bad.cue"), bytes_of("FILE \"missing.bin\" BINARY\r\n")));
  ASSERT_TRUE(write_file(dir_.file("zeros.iso"), std::vector<uint8_t>(64 * 2048)));
  const auto not_an_image = [](const std::string& path) {
    return "'" + path + "' is not a disc image of any kind this program reads.";
  };
  struct Case {
    std::string path;
    std::string class_line;  // the opener's choice is still shown
    std::string_view message;
    std::string reason;
  };
  // In these cases, names ending in .iso get the ISO class and .cue the CUE class, while
  // notes.txt, text.uif and the folder get the CIF class.
  const Case cases[] = {
      {dir_.file("notes.txt"), "class: ZellCIFFile (CIF image)", image_texts::kNotAnImage,
       not_an_image(dir_.file("notes.txt"))},
      {dir_.file("text.uif"), "class: ZellCIFFile (CIF image)", image_texts::kNotAnImage,
       not_an_image(dir_.file("text.uif"))},
      {dir_.file("zeros.iso"), "class: ZellISOFile (ISO 9660 image)", image_texts::kNotAnImage,
       not_an_image(dir_.file("zeros.iso"))},
      {dir_.file("absent.iso"), "class: ZellISOFile (ISO 9660 image)", image_texts::kNotAnImage,
       "There is no file '" + dir_.file("absent.iso") + "'."},
      {work_, "class: ZellCIFFile (CIF image)", image_texts::kNotAnImage, "'" + work_ + "' is a folder, not a file."},
      {dir_.file("bad.cue"), "class: ZellCUEFile (CUE sheet)", image_texts::kNoTrackTable,
       "The data file '" + dir_.file("missing.bin") + "' that '" + dir_.file("bad.cue") +
           "' names cannot be used: There is no file '" + dir_.file("missing.bin") + "'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult run = ctl({"info", c.path});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_EQ(run.out, c.class_line + "\n");
    EXPECT_EQ(run.err, str(c.message) + "\n" + c.reason + "\n");
  }
}

// Verify and decompress must each end standard error with the same text for a damaged UIF, a UIF
// of a newer version, a non-UIF file, a missing file and a folder, and must leave nothing in
// work_.
TEST_F(ImageToolsTest, DamagedAndForeignFilesAreRefusedWithTheSystemsTexts) {
  const std::string good = dir_.file("good.uif");
  ASSERT_EQ(ctl({"compress", iso(), good}).exit_code, 0);
  const std::vector<uint8_t> bytes = read_file(good);
  ASSERT_GT(bytes.size(), uif_trailer::kSize);
  // The trailer is the file's last uif_trailer::kSize bytes.
  const UifTrailer trailer = decode_uif_trailer(bytes.data() + bytes.size() - uif_trailer::kSize);
  ASSERT_GT(trailer.tag_area_offset, 0u);

  std::vector<uint8_t> damaged = bytes;
  // Inverting one byte changes the stored data, so the digest check reports kVerifyError.
  damaged[trailer.tag_area_offset / 2] ^= 0xFF;  // inside the stored blocks
  ASSERT_TRUE(write_file(dir_.file("damaged.uif"), damaged));

  std::vector<uint8_t> newer = bytes;
  // The version is set one past the highest supported, and only the trailer is rewritten.
  UifTrailer version5 = trailer;
  version5.version = kUifMaxVersion + 1;  // the digest does not cover the trailer
  encode_uif_trailer(version5, newer.data() + newer.size() - uif_trailer::kSize);
  ASSERT_TRUE(write_file(dir_.file("newer.uif"), newer));

  struct Case {
    std::string path;
    std::string message;  // the system's text, then (when any) the line naming the file and why
  };
  const Case cases[] = {
      {dir_.file("damaged.uif"), str(wt::kVerifyError)},
      {dir_.file("newer.uif"), wt::unsupported_version_text()},
      {iso(), str(wt::kNotUifImage) + "\n'" + iso() + "' is not a UIF image."},
      {dir_.file("absent.uif"), str(wt::kNotUifImage) + "\nThere is no file '" + dir_.file("absent.uif") + "'."},
      {work_, str(wt::kNotUifImage) + "\n'" + work_ + "' is a folder, not a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Decompress also needs an output name; verify takes only the file.
    for (const std::string_view command : {"verify", "decompress"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> args = {str(command), c.path};
      if (command == "decompress") args.push_back(out("restored"));
      const RunResult run = ctl(args);
      EXPECT_EQ(run.exit_code, 1);
      // Makes sure the substr below cannot start before the beginning of err.
      ASSERT_GE(run.err.size(), c.message.size() + 1) << run.err;
      EXPECT_EQ(run.err.substr(run.err.size() - c.message.size() - 1), c.message + "\n");
      // No caption may appear on standard error, even before the message.
      EXPECT_EQ(run.err.find(wt::kDecompressIdleCaption), std::string::npos) << "a caption before the message";
      if (command == "verify") {
        // Verify writes nothing to standard output on failure.
        EXPECT_EQ(run.out, "");
      }
      EXPECT_EQ(work_files(), std::vector<std::string>{});
    }
  }
}

TEST_F(ImageToolsTest, CtrlCCancelsAndLeavesNoPartialOutput) {
  const std::string source = dir_.file("noise.iso");
  ASSERT_TRUE(write_file(source, noise(kNoiseBytes, 42)));
  const std::string uif = dir_.file("noise.uif");
  // Makes a UIF of 32 MiB of noise so the verify and decompress cases have a long input.
  ASSERT_EQ(ctl({"compress", source, uif}).exit_code, 0);
  constexpr uint64_t kPartial = kNoiseBytes / 8;  // [bytes] reached well before the pause at about half

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::size_t room;      // [bytes] of progress lines the run may write before it pauses
    InterruptPoint point;  // SIGINT once reached
    std::string_view last_progress;  // the phase's 100% line, never reached
    std::optional<std::string_view> caption;  // the last line on standard error
  };
  // The compress case and the "while writing" case are interrupted once their output in work_
  // reaches kPartial bytes. The verifying cases have no file to watch ({}) and are interrupted
  // when their room of progress lines is used up.
  const Case cases[] = {
      {"compress, while compressing",
       {"compress", source, out("noise.uif")},
       progress_bytes(wt::kCompressProgressFormat, 0, 40),
       {work_, kPartial},
       wt::kCompressProgressFormat,
       wt::kCompressCancelledCaption},
      {"decompress, while verifying",
       {"decompress", uif, out("restored")},
       progress_bytes(wt::kVerifyProgressFormat, 0, 20),
       {},
       wt::kVerifyProgressFormat,
       wt::kDecompressIdleCaption},
      {"decompress, while writing",
       {"decompress", uif, out("restored")},
       progress_bytes(wt::kVerifyProgressFormat, 0, 100) + progress_bytes(wt::kDecompressProgressFormat, 0, 40),
       {work_, kPartial},
       wt::kDecompressProgressFormat,
       wt::kDecompressIdleCaption},
      {"verify", {"verify", uif}, progress_bytes(wt::kVerifyProgressFormat, 0, 20), {}, wt::kVerifyProgressFormat,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_work();  // what one case leaves must not fail the next
    // Waits at most 60 seconds for the run.
    const PipedRun run = run_interrupted(c.args, scratch_, c.room, c.point, std::chrono::seconds(60));
    ASSERT_TRUE(run.interrupted) << "the run ended or stalled before the interrupt point, exit " << run.exit_code
                                 << "\n" << run.err;
    // Only cases that watch a file check that it had grown to the given size when SIGINT was sent.
    if (!c.point.watched_file.empty()) {
      EXPECT_GE(run.watched_bytes_at_interrupt, c.point.watched_bytes);
    }
    EXPECT_EQ(run.exit_code, 130) << "Ctrl-C ends as shells report SIGINT";
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(work_files(), std::vector<std::string>{}) << "partial output left behind";
    // No 100% line for the phase that was interrupted.
    EXPECT_EQ(run.err.find(wt::with_percent(c.last_progress, 100)), std::string::npos) << run.err;
    // Progress lines and the caption; no error message.
    std::vector<std::string> lines = lines_of(run.err);
    ASSERT_FALSE(lines.empty());
    // Verify shows no caption, so every one of its lines must be a progress line.
    if (c.caption) {
      EXPECT_EQ(lines.back(), *c.caption);
      lines.pop_back();
    }
    for (const std::string& line : lines) EXPECT_TRUE(parse_progress(line)) << "not a progress line: " << line;
  }
}

// With standard error on a pipe, progress is plain lines with no "\r" or escape codes. Each phase
// comes in order, its percentages rise with at most one line per tenth, and every phase ends at
// 100.
TEST_F(ImageToolsTest, ProgressOnAPipeIsPlainLinesEndingAt100) {
  const std::string source = dir_.file("noise.iso");
  // 32 MiB of noise, so each run has more than 100 steps.
  ASSERT_TRUE(write_file(source, noise(kNoiseBytes, 3)));
  const std::string uif = out("noise.uif");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string_view> phases;  // the formats of the progress lines, in order
    std::string result;                    // standard output
  };
  const Case cases[] = {
      {{"compress", source, uif},
       {wt::kCompressProgressFormat, wt::kDigestProgressFormat},
       str(wt::kCompressSuccessCaption) + "\n"},
      {{"verify", uif}, {wt::kVerifyProgressFormat}, str(image_texts::kVerifySucceeded) + "\n"},
      {{"decompress", uif, out("restored")},
       {wt::kVerifyProgressFormat, wt::kDecompressProgressFormat},
       str(wt::kDecompressIdleCaption) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const PipedRun run = run_with_stderr_on_pipe(c.args, scratch_);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.result);
    EXPECT_EQ(run.err.find_first_of("\r\x1b"), std::string::npos) << "terminal controls on a pipe";
    // phase indexes c.phases. When a line's format is not the current phase's, the last percentage
    // is recorded and the next phase must match the line.
    std::size_t phase = 0;
    int last = -1;
    std::vector<int> ends;  // the last percentage of each phase
    for (const std::string& line : lines_of(run.err)) {
      const std::optional<Progress> progress = parse_progress(line);
      ASSERT_TRUE(progress) << "not a progress line: " << line;
      if (progress->format != c.phases[phase]) {
        ends.push_back(last);
        ++phase;
        ASSERT_LT(phase, c.phases.size()) << line;
        ASSERT_EQ(progress->format, c.phases[phase]) << line;
        last = -1;
      }
      // Within a phase, percentages must strictly rise.
      EXPECT_GT(progress->percent, last) << line;
      if (last >= 0) {
        // Two lines in the same tenth fail here: 13 then 17 both give 1.
        EXPECT_GT(progress->percent / 10, last / 10) << "more than one line in a tenth: " << line;
      }
      last = progress->percent;
    }
    ends.push_back(last);
    // The last line of every phase is 100%.
    EXPECT_EQ(ends, std::vector<int>(c.phases.size(), 100));
  }
  // The decompress case wrote restored.iso from the "restored" name, and its bytes must equal the
  // noise source.
  EXPECT_TRUE(read_file(out("restored.iso")) == read_file(source)) << "decompressed bytes differ";
}

TEST_F(ImageToolsTest, CompressNamesTheSourceAndWhyItCannotBeRead) {
  const std::string sheet = "FILE \"gone.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  ASSERT_TRUE(write_file(dir_.file("orphan.cue"), bytes_of(sheet)));
  struct Case {
    std::string source;
    std::string reason;
  };
  const Case cases[] = {
      {dir_.file("absent.iso"), "There is no file '" + dir_.file("absent.iso") + "'."},
      {work_, "'" + work_ + "' is a folder, not a file."},
      {dir_.file("orphan.cue"), "The data file '" + dir_.file("gone.bin") + "' that '" + dir_.file("orphan.cue") +
                                    "' names cannot be used: There is no file '" + dir_.file("gone.bin") + "'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const RunResult run = ctl({"compress", c.source, out("x.uif")});
    EXPECT_EQ(run.exit_code, 1);
    // Standard error holds the system's text and then the reason, nothing more.
    EXPECT_EQ(run.err, str(wt::kCantOpenSource) + "\n" + c.reason + "\n");
    EXPECT_EQ(work_files(), std::vector<std::string>{});
  }
}

// An output that cannot be created is named with the reason, after the
// system's own message: a missing folder as such, refused access as refused
// writing (only as a user other than root, whom nothing refuses).
TEST_F(ImageToolsTest, OutputsThatCannotBeCreatedSayWhy) {
  // The UIF is kept in dir_, so work_ starts empty.
  const std::string uif = dir_.file("data.uif");
  ASSERT_EQ(ctl({"compress", iso(), uif}).exit_code, 0);
  const std::string missing = out("missing");
  const std::string locked = out("locked");
  // Mode 0500 allows read and search but not write, so creating a file inside fails for any user
  // but root.
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  struct Case {
    std::vector<std::string> args;
    std::string message, reason;
  };
  // The decompress target ends with '/', and the reason names data.iso inside that folder. An
  // empty output name has its own reason.
  std::vector<Case> cases = {
      {{"compress", iso(), missing + "/x.uif"},
       str(wt::kCantCreateTargetCompress),
       "The folder '" + missing + "' that is to hold '" + missing + "/x.uif' does not exist."},
      {{"compress", iso(), ""}, str(wt::kCantCreateTargetCompress), "No output file is named."},
      {{"decompress", uif, missing + "/"},
       str(wt::kCantCreateTargetDecompress),
       "The folder '" + missing + "' that is to hold '" + missing + "/data.iso' does not exist."},
  };
  if (::geteuid() != 0) {
    cases.push_back({{"compress", iso(), locked + "/x.uif"},
                     str(wt::kCantCreateTargetCompress),
                     "'" + locked + "/x.uif' cannot be written: permission denied."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " to '" + c.args[2] + "'");
    const RunResult run = ctl(c.args);
    EXPECT_EQ(run.exit_code, 1);
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_GE(lines.size(), 2u) << run.err;
    // The second-to-last line is the system's message and the last line is the reason; earlier
    // lines are not checked.
    EXPECT_EQ(lines[lines.size() - 2], c.message) << run.err;
    EXPECT_EQ(lines.back(), c.reason) << run.err;
  }
  ::chmod(locked.c_str(), 0700);
  // Only the locked folder remains, and nothing was written inside it.
  EXPECT_EQ(work_files(), std::vector<std::string>{"locked"});
}

// Without a terminal, an existing output is never overwritten. The overwrite question is printed
// and taken as No, and the existing file keeps its bytes.
TEST_F(ImageToolsTest, ExistingOutputsAreKeptWithoutATerminalToAsk) {
  const std::string uif = dir_.file("data.uif");
  ASSERT_EQ(ctl({"compress", iso(), uif}).exit_code, 0);
  const std::vector<uint8_t> precious = bytes_of("precious bytes\n");

  // compress: the question, why it is taken as No, and the cancelled caption.
  ASSERT_TRUE(write_file(out("taken.uif"), precious));
  RunResult run = ctl({"compress", iso(), out("taken.uif")});
  EXPECT_EQ(run.exit_code, 1);
  // The question is followed on the same line by the text saying why it counts as No, and then by
  // the cancelled caption.
  EXPECT_EQ(run.err, wt::overwrite_question(out("taken.uif")) + str(image_texts::kNoTerminalForQuestion) + "\n" +
                         str(wt::kCompressCancelledCaption) + "\n");
  EXPECT_EQ(read_file(out("taken.uif")), precious);

  // decompress, data image: the existing ISO is kept.
  ASSERT_TRUE(write_file(out("taken.iso"), precious));
  run = ctl({"decompress", uif, out("taken")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(wt::overwrite_question(out("taken.iso")) + str(image_texts::kNoTerminalForQuestion)),
            std::string::npos)
      << run.err;
  EXPECT_EQ(last_line(run.err), wt::kDecompressIdleCaption);
  EXPECT_EQ(read_file(out("taken.iso")), precious);

  // decompress, CUE image whose BIN exists: the sheet written first is
  // removed again, the BIN kept.
  const std::string cue_uif = dir_.file("disc.uif");
  // This time the sheet is what gets compressed, so decompress writes a BIN and a CUE pair.
  ASSERT_EQ(ctl({"compress", cue_image(), cue_uif}).exit_code, 0);
  ASSERT_TRUE(write_file(out("taken.bin"), precious));
  run = ctl({"decompress", cue_uif, out("taken")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(wt::overwrite_question(out("taken.bin"))), std::string::npos) << run.err;
  EXPECT_EQ(read_file(out("taken.bin")), precious);
  // There is no taken.cue, so the sheet written first has been removed again. taken.uif and
  // taken.iso are left from the two earlier parts.
  EXPECT_EQ(work_files(), (std::vector<std::string>{"taken.bin", "taken.iso", "taken.uif"}));
}

TEST_F(ImageToolsTest, OverwriteQuestionOnATerminal) {
  const std::string target = out("taken.uif");
  const std::vector<uint8_t> precious = bytes_of("precious bytes\n");
  ASSERT_TRUE(write_file(target, precious));

  // When "[y/N] " appears, "n" is typed. One answer is expected, and the file must keep its bytes.
  TerminalRun run = run_on_terminal({"compress", iso(), target}, {{"[y/N] ", "n"}});
  EXPECT_EQ(run.answered, 1u) << run.shown;
  EXPECT_EQ(run.exit_code, 1) << run.shown;
  EXPECT_NE(run.shown.find(wt::kCompressCancelledCaption), std::string::npos) << run.shown;
  EXPECT_EQ(read_file(target), precious);

  // "YES" counts as yes, so the file is replaced and must then pass verify.
  run = run_on_terminal({"compress", iso(), target}, {{"[y/N] ", "YES"}});
  EXPECT_EQ(run.answered, 1u) << run.shown;
  EXPECT_EQ(run.exit_code, 0) << run.shown;
  // On a terminal progress is one bar line, redrawn.
  const std::string full_bar = " [" + std::string(30, '#') + "]";
  EXPECT_NE(run.shown.find("\r" + wt::with_percent(wt::kDigestProgressFormat, 100) + full_bar), std::string::npos)
      << run.shown;
  EXPECT_EQ(ctl({"verify", target}).exit_code, 0);
  EXPECT_NE(read_file(target), precious);
}

TEST_F(ImageToolsTest, PasswordTypedOnTheTerminal) {
  const std::string target = out("locked.uif");
  const std::string typed = "typed-secret";
  // The password and the confirmation differ, so the run exits 1 before any file exists.
  TerminalRun run = run_on_terminal({"compress", "--password", iso(), target},
                                    {{str(image_texts::kPasswordPrompt), typed}, {"Confirm Password: ", "other"}});
  EXPECT_EQ(run.exit_code, 1) << run.shown;
  EXPECT_NE(run.shown.find(wt::kPasswordMismatch), std::string::npos) << run.shown;
  EXPECT_EQ(work_files(), std::vector<std::string>{});

  run = run_on_terminal({"compress", "--password", iso(), target},
                        {{str(image_texts::kPasswordPrompt), typed}, {"Confirm Password: ", typed}});
  ASSERT_EQ(run.exit_code, 0) << run.shown;
  // The typed password must never appear in what the terminal showed.
  EXPECT_EQ(run.shown.find(typed), std::string::npos) << "echoed: " << run.shown;

  // A wrong password is said to be wrong before the next prompt.
  run = run_on_terminal({"decompress", target, out("plain")},
                        {{"Password: ", "wrong"}, {"The password is wrong.\r\nPassword: ", typed}});
  EXPECT_EQ(run.answered, 2u) << run.shown;
  ASSERT_EQ(run.exit_code, 0) << run.shown;
  EXPECT_EQ(run.shown.find(typed), std::string::npos) << "echoed: " << run.shown;
  EXPECT_TRUE(read_file(out("plain.iso")) == read_file(iso())) << "decompressed bytes differ from the ISO";
}

// Both "CMD --help" and "help CMD" exit 0 and print usage text that contains a line unique to that
// command. Bad command lines exit 2 with that command's usage on standard error.
TEST_F(ImageToolsTest, HelpAndBadCommandLines) {
  struct Help {
    const char* command;
    std::string_view detail;  // a line only the command's full help has
  };
  const Help helps[] = {{"compress", "  --password-file FILE"},
                        {"decompress", "  --password-file FILE"},
                        {"verify", "Ctrl-C cancels"},
                        {"info", "track table"}};
  for (const Help& h : helps) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{h.command, "--help"}, std::vector<std::string>{"help", h.command}}) {
      SCOPED_TRACE(::testing::PrintToString(args));
      const RunResult run = ctl(args);
      EXPECT_EQ(run.exit_code, 0);
      // rfind at position 0 checks that standard output starts with the usage line.
      EXPECT_EQ(run.out.rfind(std::string("usage: corvadelctl ") + h.command, 0), 0u) << run.out;
      EXPECT_NE(run.out.find(h.detail), std::string::npos) << run.out;
    }
  }

  // Wrong argument counts, unknown options, an option with no value, and a password given on the
  // command line.
  const std::vector<std::vector<std::string>> bad = {
      {"compress", "a.iso"},
      {"compress", "a.iso", "b.uif", "c"},
      {"compress", "--bogus", "a.iso", "b.uif"},
      {"compress", "a.iso", "b.uif", "--password-file"},
      {"compress", "--password", "secret", "a.iso", "b.uif"},  // no password on the command line
      {"decompress", "a.uif"},
      {"decompress", "a.uif", "b", "--password", "secret"},
      {"verify"},
      {"verify", "a.uif", "b.uif"},
      {"info"},
      {"info", "a.iso", "b.iso"},
  };
  for (const std::vector<std::string>& args : bad) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult run = ctl(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("usage: corvadelctl " + args[0]), std::string::npos) << run.err;
  }
  // No bad command line leaves a file behind.
  EXPECT_EQ(work_files(), std::vector<std::string>{});

  // "--" ends the options: what follows is a file name, even "--help".
  const RunResult run = ctl({"info", "--", "--help"});
  // After "--", the name "--help" is read as a file, which does not exist, so the run exits 1.
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_EQ(last_line(run.err), "There is no file '--help'.");
}

}  // namespace
}  // namespace corv::cli::testing
