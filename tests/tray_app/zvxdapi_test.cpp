/*
 * Tests the Zvxdapi client against a FakeDriverServer: which endpoint opening picks, that a closed
 * client sends nothing, and the exact request frames each wrapper sends (control code, input
 * bytes, output capacity). It also checks how answers are read back, which bad answers are refused
 * while the connection stays open, and which broken answers close the client for good.
 */
#include "tray/app/client/zvxdapi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/tray_app/client_fixture.h"

namespace corv::app::testing {
namespace {

using ::testing::ElementsAre;

// Concatenates the values as little-endian 4-byte words, so {16, 1, 1} becomes 12 bytes.
std::vector<uint8_t> u32_bytes(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> bytes;
  for (uint32_t v : values) {
    uint8_t b[4];
    store_le32(b, v);
    bytes.insert(bytes.end(), b, b + 4);
  }
  return bytes;
}

// When both endpoints exist the client connects to "ondrel". When only "ondrel0" exists it
// connects there instead.
TEST(ZvxdapiOpen, PrefersOndrelAndFallsBackToOndrel0) {
  corv::testing::TempDir dir;
  {
    FakeDriverServer both(dir.path());
    Zvxdapi client;
    ASSERT_TRUE(client.open_driver(dir.path()));
    std::vector<uint32_t> ids;
    client.list_drives(&ids);  // one request, so the connection is surely accepted
    EXPECT_THAT(both.connections(), ElementsAre("ondrel"));
  }
  {
    corv::testing::TempDir other;
    FakeDriverServer only_second(other.path(), {.ondrel = false, .ondrel0 = true});
    Zvxdapi client;
    ASSERT_TRUE(client.open_driver(other.path()));
    std::vector<uint32_t> ids;
    client.list_drives(&ids);
    EXPECT_THAT(only_second.connections(), ElementsAre("ondrel0"));
  }
}

// A failed open leaves the client closed with a nonzero open_error. After close_driver every
// wrapper returns false and the server records no request, even though a drive exists and so
// emptiness cannot explain the failures.
TEST(ZvxdapiOpen, ClosedClientFailsEveryWrapperWithoutSending) {
  corv::testing::TempDir dir;
  Zvxdapi client;
  EXPECT_FALSE(client.open_driver(dir.path() + "/nowhere"));
  EXPECT_FALSE(client.is_open());
  EXPECT_NE(client.open_error(), 0);

  FakeDriverServer server(dir.path());
  server.add_drive();
  ASSERT_TRUE(client.open_driver(dir.path()));
  client.close_driver();
  std::vector<uint32_t> ids;
  uint32_t count = 1;
  DriveRecord record;
  EXPECT_FALSE(client.list_drives(&ids));
  EXPECT_FALSE(client.set_drive_count(&count));
  EXPECT_FALSE(client.query_drive(1, &record));
  EXPECT_FALSE(client.mount_image(1, "/etc/hostname"));
  EXPECT_FALSE(client.mount_protected(1, "/etc/hostname", "pw"));
  EXPECT_FALSE(client.unmount_drive(1));
  EXPECT_FALSE(client.unmount_all());
  EXPECT_FALSE(client.set_drive_letter(record));
  EXPECT_TRUE(server.requests().empty());
}

// list_drives appends without clearing, so 99 stays in front. It sends no input, asks for 1024
// output bytes and reports 16 through `first`.
TEST_F(ClientTest, ListDrivesAppendsIdentifiersInDriverOrder) {
  server_->add_drive();
  server_->add_drive();
  server_->add_drive();
  std::vector<uint32_t> ids = {99};
  uint32_t first = 0;
  ASSERT_TRUE(client_.list_drives(&ids, &first));
  EXPECT_THAT(ids, ElementsAre(99, 1, 2, 3));
  EXPECT_EQ(first, 16u);
  const host::RequestFrame sent = server_->requests().back();
  EXPECT_EQ(sent.control_code, IOCTL_VDRIVE_LIST);
  EXPECT_TRUE(sent.input.empty());
  EXPECT_EQ(sent.output_capacity, 1024u);
}

// With no drives the list fails and ids stays empty. unmount_all sends only its own list request
// and stops, which accounts for the two list codes.
TEST_F(ClientTest, ListDrivesAndUnmountAllFailWithoutDrives) {
  std::vector<uint32_t> ids;
  EXPECT_FALSE(client_.list_drives(&ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(client_.unmount_all());
  EXPECT_THAT(server_->codes(), ElementsAre(IOCTL_VDRIVE_LIST, IOCTL_VDRIVE_LIST));
}

// The count is in and out: it goes out as one word with a 4-byte output capacity and is
// overwritten by the driver's answer. Asking for 5 against a scripted answer of 2 leaves count at
// 2.
TEST_F(ClientTest, SetDriveCountReplacesTheCountWithTheDriversAnswer) {
  uint32_t count = 3;
  ASSERT_TRUE(client_.set_drive_count(&count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(server_->drives().size(), 3u);
  const host::RequestFrame sent = server_->requests().back();
  EXPECT_EQ(sent.input, u32_bytes({3}));
  EXPECT_EQ(sent.output_capacity, 4u);

  server_->script_always(IOCTL_VDRIVE_SET_COUNT, answer_with(STATUS_SUCCESS, u32_bytes({2})));
  count = 5;
  ASSERT_TRUE(client_.set_drive_count(&count));
  EXPECT_EQ(count, 2u);
}

// The record's first word is its length: 16 for an empty drive, and 16 + 13 ("/images/a.iso") + 1
// NUL = 30 when mounted. A default record announces 1024, which becomes the output capacity.
TEST_F(ClientTest, QueryDriveFillsTheRecordAsReceived) {
  const uint32_t empty = server_->add_drive();
  const uint32_t mounted = server_->add_drive('E', "/images/a.iso");

  DriveRecord record;
  ASSERT_TRUE(client_.query_drive(empty, &record));
  EXPECT_EQ(load_le32(record.bytes().data()), 16u);
  EXPECT_EQ(record.drive_id(), empty);
  EXPECT_EQ(record.letter(), 0);
  EXPECT_FALSE(record.has_media());
  const host::RequestFrame sent = server_->requests().back();
  EXPECT_EQ(sent.input, u32_bytes({empty}));
  EXPECT_EQ(sent.output_capacity, 1024u) << "the capacity written into the record";

  DriveRecord full;
  ASSERT_TRUE(client_.query_drive(mounted, &full));
  EXPECT_EQ(full.letter(), 'E');
  EXPECT_EQ(full.info().path, "/images/a.iso");
  EXPECT_EQ(load_le32(full.bytes().data()), 16u + 13u + 1u);

  // A record announcing a smaller capacity asks for that much output.
  DriveRecord small(20);
  // A 20-byte record leaves 4 bytes after the 16-byte header, too few for the 14-byte path with
  // its NUL.
  EXPECT_FALSE(client_.query_drive(mounted, &small)) << "the path does not fit: STATUS_BUFFER_TOO_SMALL";
  EXPECT_EQ(server_->requests().back().output_capacity, 20u);
}

// Answers a wrapper must refuse: failure statuses, answers shorter than the
// wrapper needs, records that contradict their own length fields.
struct BadAnswerCase {
  // Also used as the instantiated test's name suffix.
  const char* name;
  uint32_t code;
  ScriptedAnswer answer;
};

class BadAnswerTest : public ClientTest, public ::testing::WithParamInterface<BadAnswerCase> {};

// Calls the wrapper that sends `code`, with fixed arguments; any other code returns false without
// a call.
bool call_wrapper(Zvxdapi& client, uint32_t code) {
  std::vector<uint32_t> ids;
  uint32_t count = 2;
  DriveRecord record;
  switch (code) {
    case IOCTL_VDRIVE_LIST:
      return client.list_drives(&ids);
    case IOCTL_VDRIVE_SET_COUNT:
      return client.set_drive_count(&count);
    case IOCTL_VDRIVE_QUERY:
      return client.query_drive(1, &record);
    case IOCTL_VDRIVE_UNMOUNT:
      return client.unmount_drive(1);
    case IOCTL_VDRIVE_MOUNT:
      return client.mount_protected(1, "/a.iso", "");
    default:
      return false;
  }
}

// A mounted drive 1 exists, so each failure comes from the scripted answer and not from a missing
// drive.
TEST_P(BadAnswerTest, WrapperFails) {
  server_->add_drive('E', "/a.iso");
  server_->script_always(GetParam().code, GetParam().answer);
  EXPECT_FALSE(call_wrapper(client_, GetParam().code));
  EXPECT_TRUE(client_.is_open()) << "a well-formed refusal keeps the connection";
}

// A DRIVE_INFO header with the given fields, cut or padded to `size` bytes.
std::vector<uint8_t> drive_info_with(uint32_t length_field, std::size_t size, uint32_t path_offset) {
  // Word 0 is the length field, the word at 4 is drive id 1 and the word at 12 is the path offset;
  // bytes 8..11 stay zero. resize then cuts the header or zero-pads it.
  std::vector<uint8_t> bytes(16);
  store_le32(bytes.data(), length_field);
  store_le32(bytes.data() + 4, 1);
  store_le32(bytes.data() + 12, path_offset);
  bytes.resize(size);
  return bytes;
}

// Examples: {16, 2, 7} has a count of 2 but carries one identifier, and drive_info_with(40, 20,
// 16) claims 40 bytes while sending 20.
INSTANTIATE_TEST_SUITE_P(
    Answers, BadAnswerTest,
    ::testing::Values(
        BadAnswerCase{"ListRefused", IOCTL_VDRIVE_LIST, answer_with(STATUS_INVALID_PARAMETER)},
        BadAnswerCase{"ListOf11Bytes", IOCTL_VDRIVE_LIST, answer_with(STATUS_SUCCESS, [] {
                        // Twelve bytes cut to 11, ending partway through the third word.
                        std::vector<uint8_t> b = u32_bytes({16, 1, 1});
                        b.resize(11);
                        return b;
                      }())},
        BadAnswerCase{"ListCountBeyondBytes", IOCTL_VDRIVE_LIST, answer_with(STATUS_SUCCESS, u32_bytes({16, 2, 7}))},
        BadAnswerCase{"CountRefused", IOCTL_VDRIVE_SET_COUNT, answer_with(STATUS_INVALID_PARAMETER)},
        BadAnswerCase{"CountOf3Bytes", IOCTL_VDRIVE_SET_COUNT, answer_with(STATUS_SUCCESS, {2, 0, 0})},
        BadAnswerCase{"QueryRefused", IOCTL_VDRIVE_QUERY, answer_with(STATUS_INVALID_PARAMETER)},
        BadAnswerCase{"QueryOf15Bytes", IOCTL_VDRIVE_QUERY, answer_with(STATUS_SUCCESS, drive_info_with(15, 15, 0))},
        BadAnswerCase{"QueryLengthBeyondBytes", IOCTL_VDRIVE_QUERY,
                      answer_with(STATUS_SUCCESS, drive_info_with(40, 20, 16))},
        BadAnswerCase{"QueryPathWithoutNul", IOCTL_VDRIVE_QUERY,
                      answer_with(STATUS_SUCCESS, [] {
                        // The path starts at 16 and fills bytes 16..19 with 'x', so no NUL appears
                        // within the 20-byte length.
                        std::vector<uint8_t> b = drive_info_with(20, 20, 16);
                        std::fill(b.begin() + 16, b.end(), 'x');
                        return b;
                      }())},
        BadAnswerCase{"UnmountRefused", IOCTL_VDRIVE_UNMOUNT, answer_with(STATUS_INVALID_PARAMETER)},
        BadAnswerCase{"MountOpenFailed", IOCTL_VDRIVE_MOUNT, answer_with(STATUS_OPEN_FAILED)}),
    [](const ::testing::TestParamInfo<BadAnswerCase>& param_info) { return param_info.param.name; });

// 2000 bytes exceed the 1024 that list_drives asks for, so the answer is refused and nothing is
// appended.
TEST_F(ClientTest, AnswerLongerThanAskedForIsRefused) {
  server_->add_drive();
  std::vector<uint8_t> long_answer = u32_bytes({16, 1, 1});
  long_answer.resize(2000);
  server_->script_always(IOCTL_VDRIVE_LIST, answer_with(STATUS_SUCCESS, long_answer));
  std::vector<uint32_t> ids;
  EXPECT_FALSE(client_.list_drives(&ids));
  EXPECT_TRUE(ids.empty());
}

// After the server hangs up, the client closes itself. The later list fails without sending, so
// the server saw only the unmount.
TEST_F(ClientTest, BrokenConnectionClosesTheClientForGood) {
  server_->add_drive();
  server_->script(IOCTL_VDRIVE_UNMOUNT, [](const host::RequestFrame&) { return std::optional(hang_up()); });
  EXPECT_FALSE(client_.unmount_drive(1));
  EXPECT_FALSE(client_.is_open());
  std::vector<uint32_t> ids;
  EXPECT_FALSE(client_.list_drives(&ids)) << "not reopened";
  EXPECT_THAT(server_->codes(), ElementsAre(IOCTL_VDRIVE_UNMOUNT));
}

// Unlike a well-formed refusal, a frame whose fields contradict its length closes the client.
TEST_F(ClientTest, MalformedAnswerFrameClosesTheClient) {
  server_->add_drive();
  // Frame length 16 but an output length of 8 that is not there.
  std::vector<uint8_t> bad = u32_bytes({16, 0, 8, 8, 0});
  server_->script_always(IOCTL_VDRIVE_QUERY, ScriptedAnswer{bad, false});
  DriveRecord record;
  EXPECT_FALSE(client_.query_drive(1, &record));
  EXPECT_FALSE(client_.is_open());
}

// The input is a total-length word, the drive id, a 0 byte for the path form, the path, a NUL and
// then the password. Its size is path + password + 14, for example path + 20 for "secret".
TEST_F(ClientTest, MountProtectedSendsPathAndPasswordAfterItsNul) {
  const uint32_t id = server_->add_drive();
  const std::string image = dir_.file("x.uif");
  ASSERT_TRUE(corv::testing::write_file(image, {1, 2, 3}));

  for (const std::string password : {"secret", ""}) {
    SCOPED_TRACE("password '" + password + "'");
    ASSERT_TRUE(client_.mount_protected(id, image, password));
    const std::vector<uint8_t> sent = server_->requests().back().input;
    ASSERT_EQ(sent.size(), image.size() + password.size() + 14);
    EXPECT_EQ(load_le32(sent.data()), sent.size());
    EXPECT_EQ(load_le32(sent.data() + 4), id);
    EXPECT_EQ(sent[8], 0) << "path form";
    EXPECT_EQ(std::string(sent.begin() + 9, sent.begin() + 9 + image.size()), image);
    EXPECT_EQ(sent[9 + image.size()], 0);
    EXPECT_EQ(std::string(sent.begin() + 10 + image.size(), sent.begin() + 10 + image.size() + password.size()),
              password);
    EXPECT_EQ(server_->drive(id)->password, password) << "the driver sees a password, even an empty one";
  }
}

// The second drive is used so the identifier sent is 2, not the first drive's. The path form
// without a password is the path plus 13 bytes, and parse_mount_request reads back no password.
TEST_F(ClientTest, MountImageSendsThePathFormWithTheDriveIdentifier) {
  server_->add_drive();
  const uint32_t id = server_->add_drive();
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 1, 4096);
  ASSERT_FALSE(iso.empty());
  ASSERT_TRUE(client_.mount_image(id, iso));
  const std::vector<uint8_t> sent = server_->requests().back().input;
  ASSERT_EQ(sent.size(), iso.size() + 13);
  EXPECT_EQ(load_le32(sent.data() + 4), id);
  MountRequestView view;
  ASSERT_EQ(parse_mount_request(sent.data(), sent.size(), &view), STATUS_SUCCESS);
  EXPECT_EQ(view.path, iso);
  EXPECT_FALSE(view.password.has_value());
  EXPECT_EQ(server_->drive(id)->image, iso);
}

// For a missing .iso or .cue no request is built, so the server records nothing.
TEST_F(ClientTest, MountImageWithoutARequestSendsNothing) {
  server_->add_drive();
  EXPECT_FALSE(client_.mount_image(1, dir_.file("missing.iso")));
  EXPECT_FALSE(client_.mount_image(1, dir_.file("missing.cue")));
  EXPECT_TRUE(server_->requests().empty());
}

// In the first round, three mounted drives all end unmounted. In the second, the script refuses
// only drive 2, identified by the first input word, while returning nullopt lets the fake server
// answer the others normally.
TEST_F(ClientTest, UnmountAllTriesEveryDriveAndReportsAnyRefusal) {
  const std::string image = dir_.file("a.iso");
  ASSERT_TRUE(corv::testing::write_file(image, {0}));
  for (int i = 0; i < 3; ++i) server_->add_drive(0, image);
  ASSERT_TRUE(client_.unmount_all());
  for (const FakeDrive& drive : server_->drives()) EXPECT_FALSE(drive.image) << drive.id;

  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(client_.mount_protected(i, image, ""));
  server_->script(IOCTL_VDRIVE_UNMOUNT, [](const host::RequestFrame& request) -> std::optional<ScriptedAnswer> {
    if (load_le32(request.input.data()) == 2) return answer_with(STATUS_INVALID_PARAMETER);
    return std::nullopt;
  });
  EXPECT_FALSE(client_.unmount_all());
  EXPECT_FALSE(server_->drive(1)->image);
  EXPECT_TRUE(server_->drive(2)->image);
  EXPECT_FALSE(server_->drive(3)->image) << "the drive after the refusal is still unmounted";
}

// The record is sent cut to its own length word rather than its 1024 capacity, with only byte 9,
// the letter, changed. A refusal of the same request then makes the wrapper return false.
TEST_F(ClientTest, SetDriveLetterSendsTheQueriedRecordWithTheNewLetter) {
  const uint32_t id = server_->add_drive('E', "/images/a.iso");
  DriveRecord record;
  ASSERT_TRUE(client_.query_drive(id, &record));
  const std::vector<uint8_t> received = record.bytes();
  record.set_letter('G');
  ASSERT_TRUE(client_.set_drive_letter(record));
  const host::RequestFrame sent = server_->requests().back();
  EXPECT_EQ(sent.control_code, IOCTL_VDRIVE_SET_LETTER);
  const uint32_t length = load_le32(received.data());
  ASSERT_EQ(sent.input.size(), length);
  std::vector<uint8_t> expected(received.begin(), received.begin() + length);
  expected[9] = 'G';
  EXPECT_EQ(sent.input, expected);
  EXPECT_EQ(server_->drive(id)->letter, 'G');

  server_->script_always(IOCTL_VDRIVE_SET_LETTER, answer_with(STATUS_INVALID_PARAMETER));
  EXPECT_FALSE(client_.set_drive_letter(record));
}

}  // namespace
}  // namespace corv::app::testing
