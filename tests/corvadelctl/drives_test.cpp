// corvadelctl against a running ondrel: drive count, list, mount, unmount,
// letters.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tests/corvadelctl/ctl_fixture.h"

namespace corv::cli::testing {
namespace {

using DrivesTest = CtlTest;

// Walks one daemon through a whole drive life. The count goes from one to three, an image is
// mounted by decimal and by hex number, drives are unmounted one at a time and all at once, then
// the count drops to one and to zero. With no drives left, both unmount forms exit 1 with the
// texts checked at the end.
TEST_F(DrivesTest, CountMountListUnmount) {
  start_daemon();
  // Each list line is the drive number, its letter and either the mounted path or "No Media",
  // separated by tabs.
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media"})) << "a first start makes one drive";

  // Growing to three adds drives 2 and 3, and their letters carry on from D: as E: and F:.
  RunResult result = ctl({"count", "3"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\tNo Media"}));

  const std::string iso = iso_image("disc.iso");
  result = ctl({"mount", "2", iso});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The image path comes back exactly as iso_image returned it.
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tE:\t" + iso, "3\tF:\tNo Media"}));

  // "0x3" names drive 3 in hexadecimal. The same ISO is then held by drives 2 and 3 at once, and
  // unmounting drive 2 must leave drive 3's mount in place.
  result = ctl({"mount", "0x3", iso});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  result = ctl({"unmount", "2"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\t" + iso}));

  // Both mounted drives, and the empty one, end as "No Media".
  result = ctl({"unmount", "--all"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\tNo Media"}));

  // Shrinking from three to one keeps drive 1 and its letter D:.
  result = ctl({"count", "1"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media"})) << "the highest slots go";

  // A count of zero is accepted, and the list then has no lines at all.
  result = ctl({"count", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(list_becomes({}));
  result = ctl({"unmount", "--all"});
  EXPECT_EQ(result.exit_code, 1) << "no drive: the list fails, so unmount all fails";
  EXPECT_EQ(result.err, "Not every drive could be unmounted.\n");

  // With no drives, the second line of the message says so instead of listing the valid numbers.
  result = ctl({"unmount", "7"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Failed to unmount drive 7.\nThere is no drive 7; there are no drives.\n");
}

// The relative name "disc.iso" is resolved against dir_, where iso_image wrote the file, so list
// must show the same absolute path.
TEST_F(DrivesTest, RelativeImagePathIsMountedAsAbsolute) {
  start_daemon();
  const std::string iso = iso_image("disc.iso");
  // Only the working directory of this one run changes.
  RunOptions in_dir;
  in_dir.working_directory = dir_.path();
  const RunResult result = ctl({"mount", "1", "disc.iso"}, in_dir);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\t" + iso}));
}

// A one-track sheet with CRLF line ends names a raw BIN of 40 sectors of 2352 zero bytes. The
// mixed-case ".CUE" extension is accepted, and list shows the sheet's path, not the BIN's.
TEST_F(DrivesTest, CueSheetIsMountedWithItsTrackTable) {
  start_daemon();
  ASSERT_TRUE(corv::testing::write_file(dir_.file("disc.bin"), std::vector<uint8_t>(40 * 2352, 0)));
  const std::string sheet = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  ASSERT_TRUE(corv::testing::write_file(dir_.file("Disc.CUE"), std::vector<uint8_t>(sheet.begin(), sheet.end())));
  const RunResult result = ctl({"mount", "1", dir_.file("Disc.CUE")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\t" + dir_.file("Disc.CUE")})) << "the table's descriptor path";
}

// Every case first mounts a good ISO on drive 1. The bad mount must then exit 1 with the two-line
// message, and drive 1 must read "No Media", so a failed mount empties the drive instead of
// keeping the earlier image.
TEST_F(DrivesTest, FailedMountLeavesTheDriveEmptyAndSaysWhy) {
  start_daemon();
  const std::string iso = iso_image("disc.iso");
  // 70000 bytes of 0x33, which the daemon refuses as no image type it reads.
  ASSERT_TRUE(corv::testing::write_file(dir_.file("garbage.iso"), std::vector<uint8_t>(70000, 0x33)));
  const std::string sheet = "FILE \"gone.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  ASSERT_TRUE(corv::testing::write_file(dir_.file("orphan.cue"), std::vector<uint8_t>(sheet.begin(), sheet.end())));
  const std::string locked = iso_image("locked.iso");
  // Mode 0 clears every permission bit, so a non-root user is refused when the file is opened.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // Every path in the expected messages is wrapped in single quotes.
  const auto q = [](const std::string& path) { return "'" + path + "'"; };
  struct Case {
    std::string drive;
    std::string image;
    std::string reason;  // the line below "Fail to mount CD/DVD image!"
  };
  // "D:" picks drive 1 by its letter. The orphan sheet names a BIN that was never written, so its
  // reason wraps the missing-file text inside the sheet's own.
  std::vector<Case> cases = {
      {"1", dir_.file("missing.iso"), "There is no file " + q(dir_.file("missing.iso")) + "."},
      {"1", dir_.file("garbage.iso"),
       q(dir_.file("garbage.iso")) + " is not a disc image of any kind this program reads."},
      {"1", dir_.path(), q(dir_.path()) + " is a folder, not a file."},
      {"D:", dir_.file("orphan.cue"),
       "The data file " + q(dir_.file("gone.bin")) + " that " + q(dir_.file("orphan.cue")) +
           " names cannot be used: There is no file " + q(dir_.file("gone.bin")) + "."},
      {"9", iso, "There is no drive 9; the drive is 1."},
  };
  // Root reads any file whatever its mode: the case says nothing then.
  if (::geteuid() != 0) cases.push_back({"1", locked, q(locked) + " cannot be read: permission denied."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    RunResult result = ctl({"mount", "1", iso});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    result = ctl({"mount", c.drive, c.image});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Fail to mount CD/DVD image!\n" + c.reason + "\n");
    // Drive 9 does not exist, so for that case the list is not compared.
    if (c.drive != "9") {
      EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));
    }
  }
}

// List must keep each drive on one line and show its full path, whatever characters it holds and
// however long it is.
TEST_F(DrivesTest, ListShowsEveryDriveOnOneLineWhateverItsPath) {
  start_daemon();
  ASSERT_EQ(ctl({"count", "2"}).exit_code, 0);
  // Two drives, so the odd name and the long path are mounted side by side.
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media", "2\tE:\tNo Media"}));
  // A name with a tab and a newline, and a path far longer than the first
  // answer buffer (1024 bytes) holds.
  const std::string odd = dir_.file("odd\tname\nhere.iso");
  // Each tab and newline in the name must be listed as a backslash followed by t or n, so the
  // entry stays on one tab-separated line.
  ASSERT_EQ(::rename(iso_image("odd.iso").c_str(), odd.c_str()), 0);
  std::string folder = dir_.path();
  // Six nested folders, each named by 200 copies of one letter, add 6 × 201 = 1206 characters to
  // dir_'s path.
  for (int i = 0; i < 6; ++i) {
    folder += "/" + std::string(200, char('a' + i));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  }
  const std::string deep = folder + "/disc.iso";
  ASSERT_EQ(::rename(iso_image("deep.iso").c_str(), deep.c_str()), 0);
  // Makes sure the premise holds: the path is longer than the 1024-byte first answer buffer.
  ASSERT_GT(deep.size(), 1100u);
  ASSERT_EQ(ctl({"mount", "1", odd}).exit_code, 0);
  RunResult result = ctl({"mount", "2", deep});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The deep path has only plain characters, so it is listed unchanged.
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\t" + dir_.path() + "/odd\\tname\\nhere.iso", "2\tE:\t" + deep}));
}

// A file name that is not valid UTF-8 must mount, be listed with its raw bytes escaped, and come
// back the same after the daemon restarts.
TEST_F(DrivesTest, Latin1NameMountsSurvivesARestartAndListsEscaped) {
  start_daemon();
  // "d\xE9j\xE0.iso" in Latin-1: bytes that are not UTF-8 reach the daemon,
  // are saved and come back as they were; list shows them escaped.
  const std::string latin1 = dir_.file("d\xE9j\xE0.iso");
  ASSERT_EQ(::rename(iso_image("latin1.iso").c_str(), latin1.c_str()), 0);
  const RunResult mounted = ctl({"mount", "1", latin1});
  ASSERT_EQ(mounted.exit_code, 0) << mounted.err;
  // Each byte that is not UTF-8 is shown as \x followed by two uppercase hex digits.
  const std::vector<std::string> expected = {"1\tD:\t" + dir_.path() + "/d\\xE9j\\xE0.iso"};
  EXPECT_EQ(list(), expected);
  // After a stop and a fresh start the mount must be restored, and its raw bytes must be escaped
  // exactly as before.
  stop_daemon();
  start_daemon();
  EXPECT_TRUE(list_becomes(expected));
}

// Letters name drives in either case ("e:") and with or without a colon ("G"). After drive 2 moves
// to G:, the old letter E: is refused, and the message lists every letter held with its drive
// number.
TEST_F(DrivesTest, DrivesAreNamedByTheirLetters) {
  start_daemon();
  ASSERT_EQ(ctl({"count", "2"}).exit_code, 0);
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media", "2\tE:\tNo Media"}));
  const std::string iso = iso_image("disc.iso");
  RunResult result = ctl({"mount", "e:", iso});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tE:\t" + iso}));
  // Only the letter changes; the image stays mounted on drive 2.
  ASSERT_EQ(ctl({"letter", "E:", "G"}).exit_code, 0);
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tG:\t" + iso}));
  ASSERT_EQ(ctl({"unmount", "G:"}).exit_code, 0);
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tG:\tNo Media"}));

  // The stale letter is refused in the same words by unmount and by mount.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"unmount", "E:"}, std::vector<std::string>{"mount", "E:", iso}}) {
    SCOPED_TRACE(args[0]);
    result = ctl(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "No virtual drive has the letter E:; the letters held are D: (drive 1), G: (drive 2).\n");
  }
}

// Letter changes go only to letters that are offered: A: to C: never, and not a letter another
// drive holds. A drive may keep its own letter, drop its letter or take one that has just been
// freed.
TEST_F(DrivesTest, LettersFollowTheOfferedLettersRule) {
  start_daemon();
  ASSERT_EQ(ctl({"count", "3"}).exit_code, 0);
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\tNo Media"}));

  // Drive 2 holds E:, so the request fails, and the message lists the letters that are offered,
  // starting with F: G: H:.
  RunResult result = ctl({"letter", "3", "E"});
  EXPECT_EQ(result.exit_code, 1) << "held by drive 2";
  EXPECT_NE(result.err.find("Drive letter E: cannot be given to drive 3."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Letters offered: F: G: H:"), std::string::npos) << result.err;
  result = ctl({"letter", "3", "C"});
  EXPECT_EQ(result.exit_code, 1) << "A to C are never offered";

  // Lowercase "f" is drive 3's current letter, so asking for it succeeds.
  result = ctl({"letter", "3", "f"});
  EXPECT_EQ(result.exit_code, 0) << "its own letter: " << result.err;
  result = ctl({"letter", "3", "Q:"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // F: was freed when drive 3 took Q:, so drive 1 can now have it.
  result = ctl({"letter", "1", "F"});
  ASSERT_EQ(result.exit_code, 0) << "F is free again: " << result.err;
  // "none" removes drive 2's letter, and list then shows it as "?:".
  result = ctl({"letter", "2", "none"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tF:\tNo Media", "2\t?:\tNo Media", "3\tQ:\tNo Media"}));

  result = ctl({"letter", "2", "D"});
  ASSERT_EQ(result.exit_code, 0) << "a drive without letter takes a free one: " << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tF:\tNo Media", "2\tD:\tNo Media", "3\tQ:\tNo Media"}));

  // Drive 8 does not exist, and the message lists the drives that do.
  result = ctl({"letter", "8", "G"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "There is no drive 8; the drives are 1, 2, 3.\n");
}

// Runs the program directly with only ONDREL_RUNTIME_DIR and XDG_CONFIG_HOME set and no folder
// given on the command line. runtime_ and config_ come from the fixture.
TEST_F(DrivesTest, DefaultRuntimeFolderComesFromTheEnvironment) {
  start_daemon();
  RunOptions options;
  options.environment = {"ONDREL_RUNTIME_DIR=" + runtime_, "XDG_CONFIG_HOME=" + config_};
  const RunResult result = run_program(kCtlPath, {"list"}, scratch_, options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "1\tD:\tNo Media\n");
}

// No daemon is started here. A missing socket file and a socket file with nothing listening must
// give different second lines, while the first line and the advice stay the same.
TEST_F(DrivesTest, UnreachableDaemonSaysWhichSocketAndWhy) {
  // The socket the tool is expected to try.
  const std::string socket = runtime_ + "/ondrel";
  const std::string how_to_start =
      "Start the daemon as this user, for example with `ondrel &` (or `bash scripts/run.sh` in the source folder), "
      "and try again.\n";
  const std::string first_line = "Corvadel can't reach the ondrel daemon at '" + socket + "'.\n";

  RunResult result = ctl({"list"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, first_line + "There is no socket there: the daemon is not running with this runtime folder.\n" +
                            how_to_start);

  // A socket left behind by a daemon that ended: bound, nobody listening.
  ASSERT_EQ(::mkdir(runtime_.c_str(), 0700) == 0 || errno == EEXIST, true);
  // Binding a Unix stream socket creates its file. Closing it without listen leaves the file with
  // nothing accepting connections.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf cuts the path to fit sun_path and always ends it with a NUL.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // Mount hits the same check as list before anything else is done.
  result = ctl({"mount", "1", iso_image("disc.iso")});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, first_line + "Nothing listens on that socket: the daemon that made it has ended.\n" +
                            how_to_start);
}

}  // namespace
}  // namespace corv::cli::testing
