// What one client can make the daemon hold: connections beyond the limit are
// refused with a reason, a started frame must finish in time, an announced
// length is not allocated before its bytes arrive, and a mount record's
// password does not stay in the daemon's memory.
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "shared/control_client/control_frame.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/daemon/daemon_fixture.h"

namespace ondrel::daemon_test {
namespace {

using namespace std::chrono_literals;
constexpr std::size_t kMaxConnections = 3;

class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daemon_.set_extra_args({"--max-connections", std::to_string(kMaxConnections), "--frame-timeout", "1"});
    ASSERT_TRUE(daemon_.start()) << daemon_.log();
  }
  void TearDown() override { EXPECT_EQ(daemon_.stop(SIGTERM), 0) << daemon_.log(); }

  bool served(ControlClient& client) {
    RequestFrame list;
    list.control_code = corv::IOCTL_VDRIVE_LIST;
    list.output_capacity = 64;
    AnswerFrame answer;
    return client.call(list, &answer, 5s) && answer.status == corv::STATUS_SUCCESS;
  }
  // A client that the daemon serves, retried while a closed one is still
  // counted (its thread ends a moment after the close).
  std::unique_ptr<ControlClient> served_client() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto client = daemon_.connect();
      if (client && served(*client)) return client;
      std::this_thread::sleep_for(50ms);
    }
    return nullptr;
  }

  corv::testing::TempDir dir_;
  DaemonProcess daemon_{dir_.file("run"), dir_.file("state"), dir_.file("ondrel.log")};
};

TEST_F(LimitsTest, ConnectionsBeyondTheLimitAreToldWhyAndClosed) {
  std::vector<std::unique_ptr<ControlClient>> clients;
  for (std::size_t i = 0; i < kMaxConnections; ++i) {
    clients.push_back(served_client());
    ASSERT_NE(clients.back(), nullptr);
  }
  auto extra = daemon_.connect();
  ASSERT_NE(extra, nullptr);
  RequestFrame list;
  list.control_code = corv::IOCTL_VDRIVE_LIST;
  list.output_capacity = 64;
  AnswerFrame answer;
  ASSERT_TRUE(extra->call(list, &answer, 5s));
  EXPECT_EQ(answer.status, corv::STATUS_TOO_MANY_SESSIONS);
  EXPECT_TRUE(extra->closed_by_peer(5s));
  EXPECT_NE(daemon_.log().find("refused 1 connection(s) on " + daemon_.socket_path() + ": 3 are served already"),
            std::string::npos)
      << daemon_.log();

  for (auto& client : clients) EXPECT_TRUE(served(*client)) << "those within the limit go on";
  clients.pop_back();
  EXPECT_NE(served_client(), nullptr) << "a freed place is taken again";
}

TEST_F(LimitsTest, StartedFrameThatIsNotFinishedInTimeEndsItsConnectionOnly) {
  auto idle = served_client();  // idle between frames: never timed out
  ASSERT_NE(idle, nullptr);
  auto slow = daemon_.connect();
  ASSERT_NE(slow, nullptr);
  std::vector<uint8_t> half(10, 0);
  corv::store_le32(half.data(), 100);
  ASSERT_TRUE(slow->send_bytes(half));
  EXPECT_TRUE(slow->closed_by_peer(10s));
  EXPECT_NE(daemon_.log().find("a started request frame was not completed in time"), std::string::npos)
      << daemon_.log();
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(served(*idle));
}

long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST_F(LimitsTest, AnnouncedLengthIsNotAllocatedBeforeItsBytesArrive) {
  const long before = resident_kib(daemon_.pid());
  ASSERT_GT(before, 0);
  // Each announces a 16 MiB input and sends only the header.
  std::vector<std::unique_ptr<ControlClient>> clients;
  const uint32_t input = (16u << 20) - 64;
  for (std::size_t i = 0; i < kMaxConnections; ++i) {
    auto client = daemon_.connect();
    ASSERT_NE(client, nullptr);
    std::vector<uint8_t> header(corv::host::request_frame::kHeaderSize, 0);
    corv::store_le32(header.data(), corv::host::request_frame::kCountedHeader + input);
    corv::store_le32(header.data() + 4, corv::IOCTL_VDRIVE_LIST);
    corv::store_le32(header.data() + 16, input);
    ASSERT_TRUE(client->send_bytes(header));
    clients.push_back(std::move(client));
  }
  std::this_thread::sleep_for(300ms);  // well within the frame timeout
  const long after = resident_kib(daemon_.pid());
  // Allocating what was announced would add 16 MiB per connection.
  EXPECT_LT(after - before, 8 * 1024) << before << " KiB before, " << after << " KiB after";
}

// Whether `needle` occurs in the writable memory of process `pid`. Regions
// above 1 GiB are skipped: they are reservations (a sanitizer's shadow), not
// where buffers live.
bool memory_holds(pid_t pid, const std::string& needle) {
  constexpr uint64_t kLargestRegion = 1ull << 30;
  constexpr std::size_t kChunk = 1u << 20;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  std::string line;
  std::vector<char> chunk(kChunk + needle.size());
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
    const uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (end - start > kLargestRegion) continue;
    // Chunks overlap by the needle's length, so no occurrence falls between two.
    for (uint64_t at = start; at < end; at += kChunk) {
      const std::size_t size = std::size_t(std::min<uint64_t>(end - at, kChunk + needle.size()));
      mem.clear();
      mem.seekg(std::streamoff(at));
      if (!mem.read(chunk.data(), std::streamsize(size))) continue;
      if (std::search(chunk.begin(), chunk.begin() + std::ptrdiff_t(size), needle.begin(), needle.end()) !=
          chunk.begin() + std::ptrdiff_t(size)) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(LimitsTest, MountPasswordIsWipedAfterTheRequestAndAtTheEnd) {
  if (::geteuid() != 0) GTEST_SKIP() << "reads the daemon's memory through /proc (root)";
  corv::testing::TempDir images;
  const std::string iso = corv::testing::make_iso9660_image(images, "disc.iso");
  ASSERT_FALSE(iso.empty());
  // Built piecewise so that this process's own copy is not a constant the
  // test could also find elsewhere.
  std::string password = "pw-";
  password += "Zebra-Quartz-";
  password += std::to_string(::getpid());
  {
    auto client = served_client();
    ASSERT_NE(client, nullptr);
    const uint32_t id = list_drives(*client).front();
    RequestFrame mount;
    mount.control_code = corv::IOCTL_VDRIVE_MOUNT;
    mount.input = corv::build_path_mount_request(id, iso, password);
    AnswerFrame answer;
    ASSERT_TRUE(client->call(mount, &answer, 10s));
    ASSERT_EQ(answer.status, corv::STATUS_SUCCESS);  // an ISO: the password is not kept
    EXPECT_FALSE(memory_holds(daemon_.pid(), password)) << "after the mount, connection still open";
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(memory_holds(daemon_.pid(), password)) << "after the connection ended";
}

}  // namespace
}  // namespace ondrel::daemon_test
