// Images made from ondrel's virtual drives: fixtures are mounted into a
// private daemon and imaged back through the device layer (in this process,
// and through corvadelctl make-image), then compared with what was mounted.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <deque>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "shared/records/ntstatus.h"
#include "tests/corvadelctl/ctl_fixture.h"
#include "shared/cdsector/raw_sector.h"
#include "tests/support/ccd_fixture.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/fixture_disc.h"
#include "tray/app/device/cdc_commands.h"
#include "tray/app/device/device_layer.h"
#include "tray/app/device/layer_raw_cd_drive.h"
#include "tray/app/device/virtual_drive_device.h"
#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/read_results.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/cli/image_commands/image_command_texts.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/rawcd/drive_names.h"

namespace corv::cli::testing {
namespace {

using corv::testing::read_file;
using corv::testing::write_file;

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string text_of(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Forwards to a virtual drive, except READ (10) and READ CD touching chosen
// sectors, which end with MEDIUM ERROR as a scratched disc's would. With
// `ahead`, it takes reads sent ahead as the virtual drive does, the failing
// ones answered in their turn.
class FailingReads : public app::DirectDevice {
 public:
  FailingReads(std::unique_ptr<app::DirectDevice> inner, std::set<uint32_t> bad, bool ahead)
      : inner_(std::move(inner)), bad_(std::move(bad)), ahead_(ahead) {}
  bool pass_through(const app::DirectCommand& c) override {
    if (fails(c)) return medium_error(c);
    return inner_->pass_through(c);
  }
  std::size_t commands_ahead() const override { return ahead_ ? inner_->commands_ahead() : 1; }
  bool send(const app::DirectCommand& c) override {
    if (!ahead_) return false;
    const bool failing = fails(c);
    if (!failing && !inner_->send(c)) return false;
    sent_failing_.push_back(failing);
    return true;
  }
  bool receive(const app::DirectCommand& c) override {
    if (sent_failing_.empty()) return false;
    const bool failing = sent_failing_.front();
    sent_failing_.pop_front();
    return failing ? medium_error(c) : inner_->receive(c);
  }

 private:
  bool fails(const app::DirectCommand& c) const {
    if (c.cdb[0] != 0x28 && c.cdb[0] != 0xBE) return false;
    const uint32_t lba = uint32_t(c.cdb[2]) << 24 | uint32_t(c.cdb[3]) << 16 | uint32_t(c.cdb[4]) << 8 | c.cdb[5];
    const uint32_t count = c.cdb[0] == 0x28 ? uint32_t(c.cdb[7]) << 8 | c.cdb[8]
                                             : uint32_t(c.cdb[6]) << 16 | uint32_t(c.cdb[7]) << 8 | c.cdb[8];
    for (uint32_t b : bad_)
      if (b >= lba && b < lba + count) return true;
    return false;
  }
  static bool medium_error(const app::DirectCommand& c) {
    if (c.sense != nullptr && c.sense_length > 13) {
      c.sense[0] = 0x70;
      c.sense[2] = 3;  // MEDIUM ERROR
      c.sense[12] = 0x11;
    }
    return true;
  }

  std::unique_ptr<app::DirectDevice> inner_;
  std::set<uint32_t> bad_;
  bool ahead_;
  std::deque<bool> sent_failing_;  // per read sent: whether it is one that fails
};

class VirtualDriveImagesTest : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    start_daemon();
  }

  // Mounts `image` into drive 1 (D:).
  void mount(const std::string& image) {
    const RunResult result = ctl({"mount", "1", image});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ASSERT_TRUE(list_becomes({"1\tD:\t" + image}));
  }

  // The device layer over this test's daemon (no sr nodes); drive 1 found.
  const app::CDC_CDROM_INFO* start_layer() {
    layer_.initialise(app::DeviceDiscovery{dir_.file("no-dev"), dir_.file("no-sys"), runtime_});
    drive_ = app::find_drive(layer_.drive_list(), "1");
    if (!drive_) ADD_FAILURE() << "drive 1 not listed";
    return drive_ ? &*drive_ : nullptr;
  }

  // Runs one writer on `handle` into `output`; the run, for its results.
  std::unique_ptr<app::ImageRun> make(const app::CDC_HANDLE1* handle, bool image, app::ImageFormat format,
                                      const std::string& output) {
    auto run = std::make_unique<app::ImageRun>(layer_, handle, nullptr);
    run->make_image = image;
    run->format = format;
    run->output_path = output;
    app::make_image(*run);
    return run;
  }

  app::DeviceLayer layer_;
  std::optional<app::CDC_CDROM_INFO> drive_;
};

TEST_F(VirtualDriveImagesTest, DevicesListsVirtualDrivesWithTheirAccess) {
  mount(iso_image("a.iso"));
  ASSERT_EQ(ctl({"count", "2"}).exit_code, 0);
  ASSERT_TRUE(list_becomes({"1\tD:\t" + dir_.file("a.iso"), "2\tE:\tNo Media"}));
  const RunResult result = ctl({"devices"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Whatever sr nodes the machine has come first; the virtual drives follow.
  EXPECT_NE(result.out.find("\t1\tQuorvane"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("(drive 1)\tondrel\taccessible\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("(drive 2)\tondrel\taccessible\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err.find("can't reach"), std::string::npos) << result.err;

  // No daemon in that runtime folder: no virtual drives, and why, in devices
  // and in make-image.
  const std::string nowhere = dir_.file("no-daemon");
  const RunResult devices = run_program(kCtlPath, {"--runtime-dir", nowhere, "devices"}, scratch_);
  EXPECT_EQ(devices.exit_code, 0);
  EXPECT_EQ(devices.out.find("ondrel"), std::string::npos) << devices.out;
  const std::string unreachable = "Corvadel can't reach the ondrel daemon at '" + nowhere + "/ondrel'.\n";
  EXPECT_NE(devices.err.find(unreachable), std::string::npos) << devices.err;
  const RunResult made = run_program(
      kCtlPath, {"--runtime-dir", nowhere, "make-image", "1", dir_.file("x.iso"), "--format", "iso"}, scratch_);
  EXPECT_EQ(made.exit_code, 1);
  EXPECT_EQ(made.err.rfind("no drive 1 (see corvadelctl devices)\n" + unreachable, 0), 0u) << made.err;
}

// A plain ISO made by xorriso, imaged as ISO and as BIN/CUE.
TEST_F(VirtualDriveImagesTest, IsoDiscAsIsoAndBin) {
  const std::string iso = iso_image("source.iso");
  mount(iso);
  const app::CDC_CDROM_INFO* drive = start_layer();
  ASSERT_NE(drive, nullptr);
  const std::vector<uint8_t> source = read_file(iso);

  std::unique_ptr<app::ImageRun> run = make(drive->handle, true, app::ImageFormat::kIso, dir_.file("out.iso"));
  EXPECT_EQ(run->read_result(), 0u);
  EXPECT_EQ(read_file(dir_.file("out.iso")), source);

  run = make(drive->handle, true, app::ImageFormat::kBinCue, dir_.file("out.bin"));
  EXPECT_EQ(run->read_result(), 0u);
  EXPECT_EQ(read_file(dir_.file("out.bin")),
            corv::testing::make_raw_image(source, corv::testing::RawLayout::kMode1_2352));
  EXPECT_EQ(text_of(dir_.file("out.cue")),
            "FILE \"out.bin\" BINARY\r\n"
            "   TRACK 01 MODE1/2352\r\n"
            "      INDEX 01 00:00:00\r\n");

  // The same through corvadelctl, by the drive's identifier.
  const RunResult result = ctl({"make-image", "1", dir_.file("ctl.iso"), "--format", "iso"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "Successfully made CD/DVD iamge.\n");
  EXPECT_EQ(read_file(dir_.file("ctl.iso")), source);
  // Progress on a pipe: a worded line a tenth, from the start to the end.
  EXPECT_EQ(result.err.rfind("Making the image ... (0%)\n", 0), 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with("Making the image ... (100%)\n")) << result.err;
  EXPECT_EQ(result.err.find("\n\n"), std::string::npos) << result.err;
  // By the drive's letter, and by its identifier in hexadecimal, as the
  // other commands take a drive.
  for (const char* name : {"d:", "0x1"}) {
    SCOPED_TRACE(name);
    const RunResult named = ctl({"make-image", name, dir_.file("named.iso"), "--format", "iso", "--yes"});
    EXPECT_EQ(named.exit_code, 0) << named.err;
    EXPECT_EQ(read_file(dir_.file("named.iso")), source);
  }
  const RunResult no_letter = ctl({"make-image", "Q:", dir_.file("q.iso"), "--format", "iso"});
  EXPECT_EQ(no_letter.exit_code, 1);
  EXPECT_NE(no_letter.err.find("Q:"), std::string::npos) << no_letter.err;

  // An existing output is replaced only when the user says so: without a
  // terminal to ask and without --yes nothing is read or changed. For BIN the
  // sheet beside it is asked about too.
  const std::vector<uint8_t> precious = bytes_of("precious\n");
  struct Existing {
    std::string format, output, existing;
  };
  for (const Existing& e : {Existing{"iso", dir_.file("kept.iso"), dir_.file("kept.iso")},
                            Existing{"bin", dir_.file("kept.bin"), dir_.file("kept.cue")}}) {
    SCOPED_TRACE(e.existing);
    ASSERT_TRUE(write_file(e.existing, precious));
    const RunResult kept = ctl({"make-image", "1", e.output, "--format", e.format});
    EXPECT_EQ(kept.exit_code, 1);
    EXPECT_EQ(kept.err, app::worker_texts::overwrite_question(e.existing) +
                            std::string(cli::image_texts::kNoTerminalForQuestion) + "\ncancelled\n");
    EXPECT_EQ(read_file(e.existing), precious);
    EXPECT_EQ(ctl({"make-image", "1", e.output, "--format", e.format, "--yes"}).exit_code, 0);
    EXPECT_NE(read_file(e.existing), precious);
  }

  // As UIF: a single data track is a plain stream, here protected.
  ASSERT_TRUE(write_file(dir_.file("pw.txt"), bytes_of("s3cret disc\n")));
  const RunResult uif =
      ctl({"make-image", "1", dir_.file("disc.uif"), "--format", "uif", "--password-file", dir_.file("pw.txt")});
  ASSERT_EQ(uif.exit_code, 0) << uif.err;
  const RunResult back =
      ctl({"decompress", "--password-file", dir_.file("pw.txt"), dir_.file("disc.uif"), dir_.file("back")});
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(read_file(dir_.file("back.iso")), source);

  // Passwords that cannot protect the image are refused before the disc is
  // read, as compress refuses them: nothing is written.
  ASSERT_TRUE(write_file(dir_.file("empty.txt"), bytes_of("\n")));
  ASSERT_TRUE(write_file(dir_.file("long.txt"), bytes_of(std::string(32, 'x') + "\n")));
  struct Refused {
    std::string file, text;
  };
  for (const Refused& r : {Refused{dir_.file("empty.txt"), "The password is empty."},
                           Refused{dir_.file("long.txt"), "The password is longer than 31 characters."},
                           Refused{dir_.file("absent.txt"), "The password file cannot be read."}}) {
    SCOPED_TRACE(r.file);
    const RunResult refused =
        ctl({"make-image", "1", dir_.file("refused.uif"), "--format", "uif", "--password-file", r.file});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, r.text + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("refused.uif")));
  }
  // Also before the question about an existing output: no one is asked to
  // replace a file for a run that is refused anyway.
  ASSERT_TRUE(write_file(dir_.file("refused.uif"), precious));
  const RunResult refused_first =
      ctl({"make-image", "1", dir_.file("refused.uif"), "--format", "uif", "--password-file", dir_.file("empty.txt")});
  EXPECT_EQ(refused_first.exit_code, 1);
  EXPECT_EQ(refused_first.err, "The password is empty.\n");
  EXPECT_EQ(read_file(dir_.file("refused.uif")), precious);
}

// Reads sent ahead on a virtual drive's connection: answered in the order
// sent, each into its own buffer; no more than the drive takes at once; an
// ordinary command refused while answers are outstanding, and taken again
// once they are read.
TEST_F(VirtualDriveImagesTest, ReadsSentAheadAreAnsweredInOrder) {
  const std::string iso = iso_image("source.iso");
  mount(iso);
  const app::CDC_CDROM_INFO* drive = start_layer();
  ASSERT_NE(drive, nullptr);
  const std::vector<uint8_t> source = read_file(iso);
  app::CdcCommands commands(layer_, drive->handle);
  ASSERT_EQ(commands.reads_ahead(), 2u);

  std::vector<uint8_t> first(4 * 2048), second(3 * 2048), third(2048), sync(2048);
  ASSERT_TRUE(commands.send_read_sectors(16, 4, first.data(), first.size()));
  ASSERT_TRUE(commands.send_read_sectors(2, 3, second.data(), second.size()));
  EXPECT_FALSE(commands.send_read_sectors(0, 1, third.data(), third.size())) << "a third read at once";
  EXPECT_FALSE(commands.read_sectors(0, 1, sync.data(), sync.size())) << "an ordinary command among answers";
  EXPECT_EQ(commands.reads_outstanding(), 2u);
  ASSERT_TRUE(commands.receive_read());
  ASSERT_TRUE(commands.receive_read());
  EXPECT_FALSE(commands.receive_read()) << "nothing outstanding";
  EXPECT_EQ(first, std::vector<uint8_t>(source.begin() + 16 * 2048, source.begin() + 20 * 2048));
  EXPECT_EQ(second, std::vector<uint8_t>(source.begin() + 2 * 2048, source.begin() + 5 * 2048));

  ASSERT_TRUE(commands.read_sectors(16, 1, sync.data(), sync.size()));
  EXPECT_EQ(sync, std::vector<uint8_t>(source.begin() + 16 * 2048, source.begin() + 17 * 2048));
  // A read past the disc's end sent ahead fails when its answer is read,
  // and the reads around it keep their own answers.
  uint32_t last = 0;
  ASSERT_TRUE(commands.read_capacity(&last, nullptr));
  ASSERT_TRUE(commands.send_read_sectors(last + 10, 1, third.data(), third.size()));
  ASSERT_TRUE(commands.send_read_sectors(17, 1, sync.data(), sync.size()));
  EXPECT_FALSE(commands.receive_read());
  ASSERT_TRUE(commands.receive_read());
  EXPECT_EQ(sync, std::vector<uint8_t>(source.begin() + 17 * 2048, source.begin() + 18 * 2048));
}

// The mixed-mode disc as NRG opens in the NRG reader with its tracks, and as
// UIF (an NRG stream with its track table) decompresses to that same NRG.
// Its first sectors are data, so a pregap read that blanked them would show.
TEST_F(VirtualDriveImagesTest, MixedModeDiscAsNrgAndUif) {
  const corv::testing::FixtureDisc disc = corv::testing::MixedModeDisc();
  const corv::testing::CueImage cue = corv::testing::BuildCue(disc, "disc.bin");
  ASSERT_TRUE(write_file(dir_.file("disc.bin"), cue.bin));
  ASSERT_TRUE(write_file(dir_.file("disc.cue"), bytes_of(cue.sheet)));
  mount(dir_.file("disc.cue"));

  const RunResult nrg = ctl({"make-image", "1", dir_.file("copy.nrg"), "--format", "nrg"});
  ASSERT_EQ(nrg.exit_code, 0) << nrg.err;
  const std::vector<uint8_t> bytes = read_file(dir_.file("copy.nrg"));
  for (const corv::testing::PlacedTrack& t : disc.PlacedTracks()) {
    SCOPED_TRACE(t.number);
    const std::size_t at = std::size_t(150 + t.start) * 2352, n = std::size_t(t.track.sectors) * 2352;
    ASSERT_LE(at + n, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin() + at, bytes.begin() + at + n, cue.bin.begin() + std::size_t(t.start) * 2352));
  }
  std::unique_ptr<ZellFile> reader(CreateImageFile(dir_.file("copy.nrg").c_str(), 0));
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(reader->Open(dir_.file("copy.nrg").c_str(), "rb"));
  std::vector<uint8_t> user(20 * 2048);
  ASSERT_EQ(reader->Read(user.data(), user.size()), user.size());
  for (int32_t lba = 0; lba < 20; ++lba)
    EXPECT_TRUE(std::equal(user.begin() + lba * 2048, user.begin() + (lba + 1) * 2048,
                           corv::testing::UserData(lba).begin()))
        << lba;

  const RunResult uif = ctl({"make-image", "1", dir_.file("copy.uif"), "--format", "uif"});
  ASSERT_EQ(uif.exit_code, 0) << uif.err;
  const RunResult back = ctl({"decompress", dir_.file("copy.uif"), dir_.file("back")});
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(read_file(dir_.file("back.nrg")), bytes);
}

// The mixed-mode fixture (a Mode 1 track, two audio tracks behind pregaps)
// mounted from its CUE sheet comes back as the very BIN it was mounted from.
TEST_F(VirtualDriveImagesTest, MixedModeDiscAsBinEqualsTheSource) {
  const corv::testing::FixtureDisc disc = corv::testing::MixedModeDisc();
  const corv::testing::CueImage cue = corv::testing::BuildCue(disc, "disc.bin");
  ASSERT_TRUE(write_file(dir_.file("disc.bin"), cue.bin));
  ASSERT_TRUE(write_file(dir_.file("disc.cue"), bytes_of(cue.sheet)));
  mount(dir_.file("disc.cue"));

  const RunResult result = ctl({"make-image", "1", dir_.file("copy.bin"), "--format", "bin"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_file(dir_.file("copy.bin")), cue.bin);
  // A drive mounted from a CUE sheet starts each track at its INDEX 00; the
  // sheet's INDEX 01 lines carry the table of contents' addresses.
  std::string sheet = "FILE \"copy.bin\" BINARY\r\nREM SESSION 01\r\n";
  for (const corv::testing::PlacedTrack& t : disc.PlacedTracks()) {
    const int32_t toc = t.index0 < 0 ? t.start : t.index0;
    char lines[96];
    std::snprintf(lines, sizeof lines, "   TRACK %02u %s\r\n      INDEX 01 %02d:%02d:%02d\r\n", t.number,
                  t.is_data() ? "MODE1/2352" : "AUDIO", toc / 4500, toc / 75 % 60, toc % 75);
    sheet += lines;
  }
  EXPECT_EQ(text_of(dir_.file("copy.cue")), sheet);

  // As ISO the audio tracks are refused when the whole disc is taken (the
  // last track is audio), and the data track comes back on its own.
  const RunResult audio = ctl({"make-image", "1", dir_.file("copy.iso"), "--format", "iso"});
  EXPECT_EQ(audio.exit_code, 1);
  EXPECT_NE(audio.err.find("It's Audio CD\n"), std::string::npos) << audio.err;
  const RunResult data = ctl({"make-image", "1", dir_.file("track1.iso"), "--format", "iso", "--session", "1"});
  EXPECT_EQ(data.exit_code, 0) << data.err;
}

// A two-session disc whose second session holds an ISO 9660 volume made by
// xorriso, imaged as ISO with the second session chosen: every sector up to
// that volume's end, with its volume descriptors also at sector 16 and on.
TEST_F(VirtualDriveImagesTest, SecondSessionAsIsoBringsItsDescriptorsToSector16) {
  const std::vector<uint8_t> volume = read_file(iso_image("second.iso"));
  ASSERT_EQ(volume.size() % 2048, 0u);
  const uint32_t volume_sectors = uint32_t(volume.size() / 2048);
  corv::testing::FixtureDisc disc;
  disc.sessions = {{{{corv::testing::TrackKind::kMode1, 32, 150}}},
                   {{{corv::testing::TrackKind::kMode1, volume_sectors, 2}}}};
  corv::testing::CcdImage ccd = corv::testing::BuildCcd(disc);
  const corv::testing::PlacedTrack second = disc.PlacedTracks()[1];
  ASSERT_EQ(second.start, 64);
  for (uint32_t i = 0; i < volume_sectors; ++i)
    cdsector::encode_mode1(ccd.img.data() + std::size_t(second.start + int32_t(i)) * 2352, second.start + int32_t(i),
                           volume.data() + std::size_t(i) * 2048);
  ASSERT_TRUE(write_file(dir_.file("two.ccd"), bytes_of(ccd.ccd)));
  ASSERT_TRUE(write_file(dir_.file("two.img"), ccd.img));
  mount(dir_.file("two.ccd"));

  const RunResult result = ctl({"make-image", "1", dir_.file("two.iso"), "--format", "iso", "--session", "2"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("This is a multi-session disc, please select tract you want to export!"),
            std::string::npos);

  std::vector<uint8_t> expected;
  for (int32_t lba = 0; lba < 32; ++lba) {
    const std::vector<uint8_t> user = corv::testing::UserData(lba);
    expected.insert(expected.end(), user.begin(), user.end());
  }
  expected.resize(64 * 2048, 0);  // the gap between the sessions
  expected.insert(expected.end(), volume.begin(), volume.end());
  for (std::size_t i = 16; i < 32; ++i) {
    std::copy_n(volume.begin() + std::ptrdiff_t(i * 2048), 2048, expected.begin() + std::ptrdiff_t(i * 2048));
    if (volume[i * 2048] == 255) break;  // up to and including the set terminator
  }
  const std::vector<uint8_t> got = read_file(dir_.file("two.iso"));
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// Boot images of xorriso discs: a 1.44 MB floppy emulation and a
// no-emulation image loaded as 4 sectors of 512 bytes.
TEST_F(VirtualDriveImagesTest, BootImagesComeBackAsXorrisoWasGivenThem) {
  struct Case {
    const char* name;
    std::size_t image_bytes;
    std::vector<std::string> options;
    std::size_t exported_bytes;
  };
  const Case cases[] = {
      {"floppy 1.44 MB", 1474560, {}, 1474560},
      {"no emulation", 8192, {"-no-emul-boot", "-boot-load-size", "4"}, 2048},
  };
  const app::CDC_CDROM_INFO* drive = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    corv::testing::TempDir folder;
    const std::string root = folder.file("root");
    ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
    std::vector<uint8_t> boot(c.image_bytes);
    for (std::size_t i = 0; i < boot.size(); ++i) boot[i] = uint8_t(i * 7 + i / 512);
    ASSERT_TRUE(write_file(root + "/boot.img", boot));
    std::vector<std::string> args = {"-as", "mkisofs", "-quiet", "-o", folder.file("boot.iso"), "-b", "boot.img",
                                     "-c", "boot.cat"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(root);
    ASSERT_TRUE(corv::testing::run_tool("xorriso", args));
    mount(folder.file("boot.iso"));
    const RunResult result = ctl({"make-image", "1", folder.file("out.bif"), "--format", "boot"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(folder.file("out.bif")), std::vector<uint8_t>(boot.begin(), boot.begin() + c.exported_bytes));
    if (drive == nullptr) drive = start_layer();
  }
  // A disc without a boot record.
  mount(iso_image("plain.iso"));
  const RunResult plain = ctl({"make-image", "1", dir_.file("plain.bif"), "--format", "boot"});
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_EQ(plain.err, "Can't found boot volume,this is nonbootable CD!\n");
}

// Reads that fail: the ISO and BIN copies carry on with zeros for the pieces
// that could not be read; the boot export stops with its read result.
TEST_F(VirtualDriveImagesTest, UnreadableSectorsAreZerosAndFailuresHaveTheirTexts) {
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 3, 300000);
  ASSERT_FALSE(iso.empty());
  mount(iso);
  ASSERT_NE(start_layer(), nullptr);
  const std::vector<uint8_t> source = read_file(iso);
  const uint32_t bad = 100;  // inside the files' data
  std::vector<uint8_t> expected_iso = source;
  const std::size_t piece = 32;  // sectors of 2048 bytes in 65536
  std::fill(expected_iso.begin() + (bad / piece) * piece * 2048,
            expected_iso.begin() + (bad / piece + 1) * piece * 2048, 0);
  std::vector<uint8_t> expected_bin = corv::testing::make_raw_image(source, corv::testing::RawLayout::kMode1_2352);
  const std::size_t raw_piece = 27;  // sectors of 2352 bytes in 65536
  std::fill(expected_bin.begin() + (bad / raw_piece) * raw_piece * 2352,
            expected_bin.begin() + (bad / raw_piece + 1) * raw_piece * 2352, 0);
  // Read one command at a time (by a reader thread), and with reads sent ahead.
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "reads sent ahead" : "one read at a time");
    const std::string name = ahead ? "failing-ahead" : "failing";
    const app::CDC_CDROM_INFO& failing = layer_.add_direct_drive(
        std::make_unique<FailingReads>(app::VirtualDriveDevice::open(runtime_ + "/ondrel", 'D'),
                                       std::set<uint32_t>{bad}, ahead),
        name, "stand-in", name);
    EXPECT_EQ(app::CdcCommands(layer_, failing.handle).reads_ahead(), ahead ? 2u : 1u);

    std::unique_ptr<app::ImageRun> run = make(failing.handle, true, app::ImageFormat::kIso, dir_.file("out.iso"));
    EXPECT_EQ(run->read_result(), 0u) << "read errors do not stop a copy";
    EXPECT_EQ(read_file(dir_.file("out.iso")), expected_iso);

    run = make(failing.handle, true, app::ImageFormat::kBinCue, dir_.file("out.bin"));
    EXPECT_EQ(run->read_result(), 0u);
    EXPECT_EQ(read_file(dir_.file("out.bin")), expected_bin);
  }

  // Every read result has its text.
  struct Text {
    uint32_t read_result, uif_result;
    const char* text;
  };
  for (const Text& t : {Text{1, 0, "No CD in CD-ROM"}, Text{2, 0, "Can not read CD track information"},
                        Text{3, 0, "It's Audio CD"}, Text{4, 0, "Failed to Read CD Sector"},
                        Text{5, 0, "Can not create output file"},
                        Text{6, 0, "Can't found boot volume,this is nonbootable CD!"},
                        Text{7, 0, "Unknown or Invalid boot volume"}, Text{9, 0, "Failed to make ISO!"},
                        Text{2, 3, "Occur error when reading source file."},
                        Text{0, 4, "Occur error when generating MD5 checksum."},
                        Text{0, 5, "Occur error when compressing file."}})
    EXPECT_EQ(app::image_run_failure_text(t.read_result, t.uif_result), t.text);

  // An output that cannot be created; a drive without a disc.
  std::unique_ptr<app::ImageRun> run = make(drive_->handle, true, app::ImageFormat::kIso, dir_.file("missing/out.iso"));
  EXPECT_EQ(run->read_result(), uint32_t(app::kReadResultCannotCreate));
  EXPECT_EQ(run->detail, "The folder '" + dir_.file("missing") + "' that is to hold '" + dir_.file("missing/out.iso") +
                             "' does not exist.");
  // No name: refused before the disc is read (no progress at all), rather
  // than a whole image written under a temporary name in the current folder.
  int progress_updates = 0;
  app::ImageRun unnamed(layer_, drive_->handle, [&progress_updates](const app::GaugeUpdate&) { ++progress_updates; });
  unnamed.format = app::ImageFormat::kIso;
  app::make_image(unnamed);
  EXPECT_EQ(unnamed.read_result(), uint32_t(app::kReadResultCannotCreate));
  EXPECT_EQ(progress_updates, 0);
  EXPECT_EQ(unnamed.detail, "No output file is named.");
  ASSERT_EQ(ctl({"unmount", "1"}).exit_code, 0);
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media"}));
  const RunResult empty = ctl({"make-image", "1", dir_.file("none.iso"), "--format", "iso"});
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err, "No CD in CD-ROM\n");
}

// An output that is the image in the drive being read (by its name, a link,
// or the sheet beside a BIN output) is refused before anything is written:
// writing it would destroy the disc while it is read. Compress with the
// drive's name as its source refuses the same outputs.
TEST_F(VirtualDriveImagesTest, AnOutputThatIsTheMountedImageIsRefused) {
  const std::string iso = iso_image("mounted.iso");
  mount(iso);
  const std::vector<uint8_t> source = read_file(iso);
  ASSERT_EQ(::symlink(iso.c_str(), dir_.file("link.iso").c_str()), 0);
  for (const std::string& output : {iso, dir_.file("link.iso")}) {
    const RunResult result = ctl({"make-image", "1", output, "--format", "iso"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Can not create output file\n'" + output +
                              "' is the image mounted in the drive being read, or a file it names (the same file, "
                              "by its device and inode).\n");
  }
  EXPECT_EQ(read_file(iso), source);
  // In this process: the run's read result and its detail.
  ASSERT_NE(start_layer(), nullptr);
  std::unique_ptr<app::ImageRun> run = make(drive_->handle, true, app::ImageFormat::kIso, iso);
  EXPECT_EQ(run->read_result(), uint32_t(app::kReadResultCannotCreate));
  EXPECT_NE(run->detail.find("is the image mounted in the drive being read"), std::string::npos) << run->detail;
  EXPECT_EQ(read_file(iso), source);
  ASSERT_EQ(ctl({"unmount", "1"}).exit_code, 0);

  // A CUE sheet and its BIN: the BIN output itself, or the sheet written beside it.
  const corv::testing::CueImage cue = corv::testing::BuildCue(corv::testing::MixedModeDisc(), "disc.bin");
  ASSERT_TRUE(write_file(dir_.file("disc.bin"), cue.bin));
  ASSERT_TRUE(write_file(dir_.file("disc.cue"), bytes_of(cue.sheet)));
  mount(dir_.file("disc.cue"));
  for (const std::string& output : {dir_.file("disc.bin"), dir_.file("disc.raw")}) {
    const RunResult result = ctl({"make-image", "1", output, "--format", "bin"});
    EXPECT_EQ(result.exit_code, 1) << output;
    EXPECT_NE(result.err.find("is the image mounted in the drive being read"), std::string::npos) << result.err;
  }
  const RunResult compressed = ctl({"compress", "--yes", "?*\\1", dir_.file("disc.bin")});
  EXPECT_EQ(compressed.exit_code, 1);
  EXPECT_NE(compressed.err.find("is the source image or a file it names"), std::string::npos) << compressed.err;
  EXPECT_EQ(read_file(dir_.file("disc.bin")), cue.bin);
  EXPECT_EQ(text_of(dir_.file("disc.cue")), cue.sheet);
  struct stat raw_output {};
  EXPECT_NE(::stat(dir_.file("disc.raw").c_str(), &raw_output), 0) << "nothing written";
  // Another name is taken as ever.
  const RunResult copy = ctl({"make-image", "1", dir_.file("copy.bin"), "--format", "bin"});
  EXPECT_EQ(copy.exit_code, 0) << copy.err;
  EXPECT_EQ(read_file(dir_.file("copy.bin")), cue.bin);
}

// A run cancelled part of the way: the dialogs keep what was written so far
// under the output's name; the command line keeps nothing of it, and a file
// that was there stays as it was. No temporary file is left either way.
TEST_F(VirtualDriveImagesTest, ACancelledRunKeepsWhatWasWrittenOnlyWhenAskedTo) {
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 4, 1u << 20);
  ASSERT_FALSE(iso.empty());
  mount(iso);
  ASSERT_NE(start_layer(), nullptr);
  const std::vector<uint8_t> source = read_file(iso);
  const std::string folder = dir_.file("out");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string output = folder + "/copy.iso";
  const std::vector<uint8_t> old_contents = bytes_of("an older image\n");
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "dialogs" : "command line");
    ASSERT_TRUE(write_file(output, old_contents));
    app::ImageRun* cancel_this = nullptr;
    app::ImageRun run(layer_, drive_->handle, [&cancel_this](const app::GaugeUpdate& u) {
      if (u.position * 100 >= u.maximum * 30 && cancel_this != nullptr) cancel_this->fields.request_cancel();
    });
    cancel_this = &run;
    run.format = app::ImageFormat::kIso;
    run.output_path = output;
    run.keep_written_on_cancel = keep;
    app::make_image(run);
    ASSERT_TRUE(run.cancelled());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"copy.iso"}) << "a temporary file left behind";
    const std::vector<uint8_t> got = read_file(output);
    if (keep) {
      ASSERT_GT(got.size(), 0u);
      EXPECT_LT(got.size(), source.size()) << "cancelled part of the way";
      EXPECT_TRUE(std::equal(got.begin(), got.end(), source.begin())) << "what was written is the disc's start";
    } else {
      EXPECT_EQ(got, old_contents);
    }
  }
}

// A virtual drive opens by its drive name like an image file, in this
// process and as compress's source in corvadelctl.
TEST_F(VirtualDriveImagesTest, DriveNameIsAnImageSource) {
  const std::string iso = iso_image("named.iso");
  mount(iso);
  ASSERT_NE(start_layer(), nullptr);
  SetDriveNameOpener([this](std::string_view name, uint32_t* transfer) {
    return app::open_layer_drive(layer_, std::string(name), transfer);
  });
  const std::vector<uint8_t> source = read_file(iso);
  std::unique_ptr<ZellFile> image(CreateImageFile("?*\\1", 0));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->Open("?*\\1", "rb"));
  std::vector<uint8_t> got(source.size());
  EXPECT_EQ(image->Read(got.data(), got.size()), got.size());
  EXPECT_EQ(got, source);
  image->Close();
  SetDriveNameOpener(nullptr);

  // The drive is found in the daemon that --runtime-dir names.
  const RunResult compressed = ctl({"compress", "?*\\1", dir_.file("named.uif")});
  ASSERT_EQ(compressed.exit_code, 0) << compressed.err;
  const RunResult back = ctl({"decompress", dir_.file("named.uif"), dir_.file("back.iso")});
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(read_file(dir_.file("back.iso")), source);
}

}  // namespace
}  // namespace corv::cli::testing
