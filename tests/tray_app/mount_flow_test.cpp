/*
 * Runs the mount flow against the fake daemon from ClientTest, once with each implementation of
 * the UIF steps. Each test checks the outcome, the control codes the daemon received, the drive's
 * image afterwards and what RecordingMountUi recorded. Every test starts with drive E holding
 * previous.iso, so an unmount sent before a menu mount shows up as an emptied drive. Menu and
 * command-line mounts take the same bundle of client, settings store, UIF steps and recording UI.
 * The last test checks VerifyProgress on its own, turning byte counts into window moves.
 */
#include "tray/app/flows/mount_flow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "shared/records/control_codes.h"
#include "shared/records/mount_request.h"
#include "tests/tray_app/client_fixture.h"
#include "tests/tray_app/recording_mount_ui.h"
#include "tests/tray_app/uif_fixtures.h"
#include "tray/app/flows/reader_uif_mount_steps.h"
#include "tray/app/flows/shared_uif_mount_steps.h"
#include "tray/app/flows/verify_progress.h"
#include "tray/app/texts.h"

namespace corv::app::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Every error message in these tests is expected under this caption.
constexpr char kError[] = "ERROR";

std::vector<uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The flow runs with each implementation of its UIF steps.
enum class UifSteps { kSharedFormat, kImageLibraryReader };

class MountFlowTest : public ClientTest, public ::testing::WithParamInterface<UifSteps> {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The parameter picks the UIF steps, so every TEST_P here runs once per implementation.
    if (GetParam() == UifSteps::kSharedFormat) {
      uif_ = std::make_unique<SharedUifMountSteps>();
    } else {
      uif_ = std::make_unique<ReaderUifMountSteps>();
    }
    // The previous image is a single zero byte. The fake server records it as drive E's image, so
    // the tests can see whether a flow emptied the drive.
    previous_ = dir_.file("previous.iso");
    ASSERT_TRUE(corv::testing::write_file(previous_, {0}));
    drive_ = server_->add_drive('E', previous_);
  }
  MountOutcome menu_mount(const std::string& path) { return menu_mount(path, drive_); }
  MountOutcome menu_mount(const std::string& path, uint32_t drive) {
    // uif_ is dereferenced here, so these helpers work only after SetUp has run.
    return mount_from_menu({client_, settings_, *uif_, ui_}, drive, path);
  }
  MountOutcome command_line_mount(uint32_t drive, const std::string& raw_path) {
    return mount_from_command_line({client_, settings_, *uif_, ui_}, drive, raw_path);
  }
  // Gives the image the fake server holds for the drive, or no value when the drive is empty.
  std::optional<std::string> mounted() { return server_->drive(drive_)->image; }
  // The MOUNT requests the driver received.
  std::vector<std::vector<uint8_t>> mount_requests() {
    // The request log is filtered to MOUNT inputs in order, so tests can compare counts before and
    // after a mount and check the size of the last request.
    std::vector<std::vector<uint8_t>> found;
    for (const host::RequestFrame& request : server_->requests()) {
      if (request.control_code == IOCTL_VDRIVE_MOUNT) found.push_back(request.input);
    }
    return found;
  }
  std::string uif_image(const std::string& name, const std::optional<std::string>& password = std::nullopt) {
    const std::string path = dir_.file(name);
    // Without a password the image is unprotected. EXPECT rather than ASSERT means the path is
    // returned even when writing fails.
    EXPECT_TRUE(write_uif_image(path, pattern_stream(64), password));
    return path;
  }

  // Both settings folders sit in the test's temporary directory, so autoverify starts unset, which
  // reads as on.
  SettingsStore settings_{SettingsLocations{dir_.file("config/Corvadel"), dir_.file("state")}};
  std::unique_ptr<UifMountSteps> uif_;
  RecordingMountUi ui_;
  std::string previous_;
  uint32_t drive_ = 0;
};

TEST_P(MountFlowTest, PlainImageReplacesTheDrivesImage) {
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 1, 4096);
  ASSERT_FALSE(iso.empty());
  // A menu mount unmounts first, then queries, then mounts. A plain ISO never opens the verify
  // window.
  EXPECT_EQ(menu_mount(iso), MountOutcome::kMounted);
  EXPECT_EQ(mounted(), iso);
  EXPECT_THAT(server_->codes(), ElementsAre(IOCTL_VDRIVE_UNMOUNT, IOCTL_VDRIVE_QUERY, IOCTL_VDRIVE_MOUNT));
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_EQ(ui_.verify_windows_opened, 0);
}

TEST_P(MountFlowTest, FailedPlainMountLeavesTheDriveEmptyAndSaysWhy) {
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 1, 4096);
  ASSERT_FALSE(iso.empty());
  struct Case {
    const char* name;
    std::string path;
    std::optional<NTSTATUS> driver_answer;  // the mount request's status, when it is sent
    std::string reason;                     // the line below the fixed text
  };
  // A case with no driver answer fails before any MOUNT request is sent: a missing file, a folder,
  // or a cue sheet whose data file is gone. The last three cases expect a different reason text
  // for each status the driver returns.
  const Case cases[] = {
      {"missing file", dir_.file("missing.iso"), std::nullopt, "There is no file '" + dir_.file("missing.iso") + "'."},
      {"a folder", dir_.path(), std::nullopt, "'" + dir_.path() + "' is a folder, not a file."},
      {"cue without data file", dir_.file("orphan.cue"), std::nullopt,
       "The data file '" + dir_.file("gone.bin") + "' that '" + dir_.file("orphan.cue") +
           "' names cannot be used: There is no file '" + dir_.file("gone.bin") + "'."},
      {"driver refuses", iso, STATUS_OPEN_FAILED, "The daemon could not open '" + iso + "' (status 0xC0000136)."},
      {"state folder full", iso, NTSTATUS(0xC000007F),
       "The change is in effect, but the daemon could not save it: its state folder is full. It will be lost when "
       "the daemon restarts; the daemon's log says more."},
      {"state folder read-only", iso, NTSTATUS(0xC00000A2),
       "The change is in effect, but the daemon could not save it: its state folder is read-only. It will be lost "
       "when the daemon restarts; the daemon's log says more."},
      {"state folder not written", iso, NTSTATUS(0xC00000E9),
       "The change is in effect, but the daemon could not save it: its state folder could not be written. It will "
       "be lost when the daemon restarts; the daemon's log says more."},
  };
  ASSERT_TRUE(corv::testing::write_file(dir_.file("orphan.cue"),
                                        text_bytes("FILE \"gone.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                                                   "    INDEX 01 00:00:00\r\n")));
  // The mount request's answer of the case running; the model answers
  // when there is none.
  auto refusal = std::make_shared<std::optional<NTSTATUS>>();
  server_->script(IOCTL_VDRIVE_MOUNT, [refusal](const host::RequestFrame&) -> std::optional<ScriptedAnswer> {
    if (!*refusal) return std::nullopt;
    return answer_with(**refusal);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refusal->reset();
    // Each case first remounts the previous image, so the flow has something to unmount and no
    // drive state carries over from the case before.
    ASSERT_TRUE(client_.mount_protected(drive_, previous_, ""));
    ui_.errors.clear();
    *refusal = c.driver_answer;
    const std::size_t mounts_before = mount_requests().size();
    EXPECT_EQ(menu_mount(c.path), MountOutcome::kMountFailed);
    EXPECT_FALSE(mounted()) << "the unmount before the mount is not undone";
    EXPECT_THAT(ui_.errors, ElementsAre(Pair(kError, "Fail to mount CD/DVD image!\n" + c.reason)));
    // The MOUNT count grows by one only in the cases where the driver answered.
    EXPECT_EQ(mount_requests().size(), mounts_before + (c.driver_answer ? 1 : 0));
  }
}

TEST_P(MountFlowTest, MountIntoAMissingDriveNamesTheDrivesThatExist) {
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 1, 4096);
  ASSERT_FALSE(iso.empty());
  std::vector<uint32_t> ids;
  ASSERT_TRUE(client_.list_drives(&ids));
  std::string listed;
  // The ids are joined with ", ". With a single drive of id 1, for example, the expected reason
  // ends "the drive is 1.".
  for (uint32_t id : ids) listed += (listed.empty() ? "" : ", ") + std::to_string(id);
  EXPECT_EQ(menu_mount(iso, 99), MountOutcome::kMountFailed);
  EXPECT_THAT(ui_.errors, ElementsAre(Pair(kError, "Fail to mount CD/DVD image!\nThere is no drive 99; the " +
                                                       std::string(ids.size() == 1 ? "drive is " : "drives are ") +
                                                       listed + ".")));
}

// The image is named .iso but is written in UIF form, so it takes the UIF path. That path verifies
// the image and sends a path-form request with a password.
TEST_P(MountFlowTest, UifTrailerDecidesWhateverTheExtension) {
  const std::string image = uif_image("looks-like.iso");
  EXPECT_EQ(menu_mount(image), MountOutcome::kMounted);
  EXPECT_EQ(mounted(), image);
  EXPECT_TRUE(ui_.prompts.empty()) << "no password for an unprotected image";
  const std::vector<uint8_t> request = mount_requests().back();
  // That is one byte more than the 13 of a plain path-form request. The next test shows a password
  // adding its own length on top.
  EXPECT_EQ(request.size(), image.size() + 14) << "the path form with an (empty) password";
  EXPECT_EQ(server_->drive(drive_)->password, "");
  // Autoverify is on when never set: the window was shown and moved.
  EXPECT_EQ(ui_.verify_windows_opened, 1);
  EXPECT_EQ(ui_.verify_windows_closed, 1);
  ASSERT_FALSE(ui_.progress.empty());
  EXPECT_EQ(ui_.progress.back().first, ui_.progress.back().second) << "ends at 100%";
}

// A cancelled prompt (nullopt) counts as a failed attempt, so the prompts see 0, 1 and 2 failures
// before "right" is accepted. The request grows by the five characters of "right".
TEST_P(MountFlowTest, ProtectedImageAsksUntilTheRightPasswordCancelCountingAsWrong) {
  const std::string image = uif_image("secret.uif", "right");
  ui_.passwords = {std::nullopt, "wrong", "right"};
  EXPECT_EQ(menu_mount(image), MountOutcome::kMounted);
  EXPECT_THAT(ui_.prompts, ElementsAre(0u, 1u, 2u));
  EXPECT_EQ(server_->drive(drive_)->password, "right");
  EXPECT_EQ(mount_requests().back().size(), image.size() + 5 + 14);
  EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MountFlowTest, ThreeWrongPasswordsEndTheFlowWithoutAMessage) {
  const std::string image = uif_image("secret.uif", "right");
  // The fourth queued answer is never asked for. The flow stops after three failures, with no
  // message and no MOUNT request, but the earlier unmount has already emptied the drive.
  ui_.passwords = {"a", "b", "c", "right"};
  EXPECT_EQ(menu_mount(image), MountOutcome::kUifOpenFailed);
  EXPECT_THAT(ui_.prompts, ElementsAre(0u, 1u, 2u));
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_TRUE(mount_requests().empty());
  EXPECT_FALSE(mounted()) << "emptied by the unmount";
}

TEST_P(MountFlowTest, NewerUifVersionIsRefusedFromTheMenuAndFailsSilentlyFromTheCommandLine) {
  const std::string image = uif_image("new.uif");
  // Setting the version to 5 marks the image as newer than supported. From the menu that gives a
  // message with the version-history address and no verify window.
  ASSERT_TRUE(set_uif_version(image, 5));
  EXPECT_EQ(menu_mount(image), MountOutcome::kUnsupportedVersion);
  EXPECT_THAT(ui_.errors,
              ElementsAre(Pair(kError, "This version doesn't support this UIF file, Please update to the latest "
                                       "version from " +
                                           std::string(texts::kVersionHistoryAddress))));
  EXPECT_EQ(ui_.verify_windows_opened, 0);
  EXPECT_FALSE(mounted());

  ui_.errors.clear();
  // The same image from the command line ends as kUifOpenFailed with no message.
  EXPECT_EQ(command_line_mount(drive_, image), MountOutcome::kUifOpenFailed);
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_TRUE(mount_requests().empty());
}

TEST_P(MountFlowTest, DamagedImageFailsVerificationOnlyWhenAutoverifyIsOn) {
  const std::string image = uif_image("damaged.uif", "pw");
  // With autoverify unset, and so on, the damaged image fails verification before any password
  // prompt. Once autoverify is turned off, the same image mounts after its password, and the
  // window count stays at the 1 left by the first run.
  ASSERT_TRUE(flip_byte(image, 0));

  EXPECT_EQ(menu_mount(image), MountOutcome::kVerifyFailed);
  EXPECT_THAT(ui_.errors, ElementsAre(Pair(kError, "Failed to verify UIF image, The UIF image may be corrupt!")));
  EXPECT_TRUE(ui_.prompts.empty()) << "verified before the password is asked for";
  EXPECT_EQ(ui_.verify_windows_closed, 1);

  ASSERT_TRUE(settings_.write_autoverify(false));
  ui_.errors.clear();
  ui_.passwords = {"pw"};
  EXPECT_EQ(menu_mount(image), MountOutcome::kMounted);
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_EQ(ui_.verify_windows_opened, 1) << "no second check";
  EXPECT_EQ(mounted(), image);
}

TEST_P(MountFlowTest, RefusedProtectedMountHasItsOwnText) {
  const std::string image = uif_image("refused.uif");
  // Every MOUNT is refused. For a UIF image the outcome is kProtectedRefused, and the text begins
  // "Failed to mount" rather than the plain form's "Fail to mount".
  server_->script_always(IOCTL_VDRIVE_MOUNT, answer_with(STATUS_OPEN_FAILED));
  EXPECT_EQ(menu_mount(image), MountOutcome::kProtectedRefused);
  EXPECT_THAT(ui_.errors, ElementsAre(Pair(kError, "Failed to mount CD/DVD image!\nThe daemon could not open '" +
                                                       image + "' (status 0xC0000136).")));
}

TEST_P(MountFlowTest, CommandLineMountStripsQuotesAndNeedsAQueryableDrive) {
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 1, 4096);
  ASSERT_FALSE(iso.empty());

  // Querying a drive id that does not exist ends the command-line flow at once: only that query is
  // sent, and the previous image stays.
  EXPECT_EQ(command_line_mount(drive_ + 100, "\"" + iso + "\""), MountOutcome::kDriveNotQueried);
  EXPECT_THAT(server_->codes(), ElementsAre(IOCTL_VDRIVE_QUERY)) << "nothing else is sent";
  EXPECT_EQ(mounted(), previous_);

  // The quotes are stripped and the text after the closing quote is dropped. Unlike the menu, the
  // command line queries before it unmounts, so the log shows the first call's query and then
  // query, unmount, mount.
  EXPECT_EQ(command_line_mount(drive_, "\"" + iso + "\" trailing"), MountOutcome::kMounted);
  EXPECT_EQ(mounted(), iso);
  EXPECT_THAT(server_->codes(), ElementsAre(IOCTL_VDRIVE_QUERY, IOCTL_VDRIVE_QUERY, IOCTL_VDRIVE_UNMOUNT,
                                            IOCTL_VDRIVE_MOUNT));
}

INSTANTIATE_TEST_SUITE_P(UifSteps, MountFlowTest,
                         ::testing::Values(UifSteps::kSharedFormat, UifSteps::kImageLibraryReader),
                         [](const ::testing::TestParamInfo<UifSteps>& param_info) {
                           // These names go into the generated test names, so each
                           // implementation's results can be told apart.
                           return param_info.param == UifSteps::kSharedFormat ? "SharedFormat" : "ImageLibraryReader";
                         });

// Bytes become sectors of 2048, so the total is 1000 sectors. The window moves only when the whole
// percentage changes. A 0% start is never reported, 5 sectors (0.5%) and 19 sectors (1.9%) round
// down to values already shown, and the reported pairs are 10, 20 and 1000 sectors.
TEST(VerifyProgress, MovesTheWindowOnlyWhenThePercentageChanges) {
  RecordingMountUi ui;
  VerifyProgress progress(ui);
  const uint64_t total = 1000 * 2048;
  // (processed bytes) -> 0%, 0%, 0.5% (0), 1%, 1.9% (1), 2%, 100%, 100%.
  for (uint64_t processed : std::initializer_list<uint64_t>{0, 0, 5 * 2048, 10 * 2048, 19 * 2048, 20 * 2048, total, total}) {
    EXPECT_TRUE(progress(total, processed));
  }
  EXPECT_THAT(ui.progress, ElementsAre(Pair(1000u, 10u), Pair(1000u, 20u), Pair(1000u, 1000u)));

  RecordingMountUi empty_ui;
  VerifyProgress empty(empty_ui);
  EXPECT_TRUE(empty(0, 0));
  // 2047 bytes is less than one sector, so the total is 0 sectors and nothing is reported. Every
  // call still returns true.
  EXPECT_TRUE(empty(2047, 2047)) << "less than a sector: total 0";
  EXPECT_TRUE(empty_ui.progress.empty());
}

}  // namespace
}  // namespace corv::app::testing
