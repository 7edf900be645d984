/*
 * Exercises ControlServer end to end over its Unix sockets, with EchoDriver supplying the devices
 * behind them. ServerTest starts one server in a temporary runtime folder for each test and talks
 * to it through ControlClient. Its tests cover socket modes, pipelining, target routing, device
 * open and close lifetimes, frame validation, a byte budget shared across connections, isolation
 * from slow clients, and cancellation on hang-up and on stop. StartTest leaves starting to each
 * test, to check refusals when another server or listener holds a socket, stale-socket
 * replacement, and the peer check against a client run as nobody in a forked child.
 * ClientPeerCheck turns this around: the client must refuse a listener owned by another user.
 */
#include "driver/host/server/control_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "shared/control_client/control_client.h"
#include "shared/records/endian.h"
#include "tests/host/echo_driver.h"
#include "tests/platform/temp_folder.h"

namespace corv::host {
namespace {

using testing::EchoDriver;

class ServerTest : public ::testing::Test {
 protected:
  // Order matters: the kernel must exist before EchoDriver makes its devices in it, and those
  // devices must exist before the server starts routing to them. A failing start prints the
  // server's message.
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_EQ(platform::Kernel::create(platform::KernelConfig{folder_.path() + "/state"}, &kernel_), STATUS_SUCCESS);
    driver_ = std::make_unique<EchoDriver>(*kernel_);
    runtime_ = folder_.path() + "/run";
    server_ = std::make_unique<ControlServer>(*kernel_, runtime_);
    std::string message;
    ASSERT_EQ(server_->start(&message), ServerStart::kStarted) << message;
  }
  // Destroys in reverse order of creation, server first, so no connection can reach a driver or
  // kernel that is already gone; EchoDriver requires the kernel to outlive it.
  void TearDown() override {
    server_.reset();
    driver_.reset();
    kernel_.reset();
  }
  // Connects to one of the server's named sockets, the bus socket by default. On failure it
  // records a test failure with the errno as text and returns null.
  std::unique_ptr<ControlClient> connect(std::string_view socket = "ondrel") {
    int error = 0;
    auto client = ControlClient::connect(server_->socket_path(socket), &error);
    EXPECT_NE(client, nullptr) << std::strerror(error);
    return client;
  }
  // Builds a frame with empty input and direct bytes; the default target is the device of the
  // socket the frame is sent on.
  static RequestFrame request(uint32_t code, uint32_t target = kTargetOwnDevice, uint32_t capacity = 64) {
    RequestFrame frame;
    frame.control_code = code;
    frame.target = target;
    frame.output_capacity = capacity;
    return frame;
  }
  // The label of the device a target reaches, or the status as text.
  std::string who(ControlClient& client, uint32_t target) {
    AnswerFrame answer;
    // A failed call and a failing status are both turned into text, so each case compares a single
    // string.
    if (!client.call(request(testing::kWhoAmI, target), &answer)) return "no answer";
    if (answer.status != STATUS_SUCCESS) return "status " + std::to_string(answer.status);
    return std::string(answer.output.begin(), answer.output.end());
  }

  // Holds the state and run folders; declared first, so it is destroyed last, after everything
  // that uses paths inside it.
  corv::testing::TempFolder folder_;
  std::unique_ptr<platform::Kernel> kernel_;
  std::unique_ptr<EchoDriver> driver_;
  std::string runtime_;
  std::unique_ptr<ControlServer> server_;
};

// Every socket the server binds must carry the user's read and write bits and no bits for group or
// others, and stop must remove the socket files.
TEST_F(ServerTest, SocketsAreTheUsersOnly) {
  for (const SocketBinding& binding : kSocketBindings) {
    struct stat st;
    ASSERT_EQ(::stat(server_->socket_path(binding.socket_name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0600, 0600u);
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may connect";
  }
  server_->stop();
  struct stat st;
  EXPECT_NE(::stat(server_->socket_path("ondrel").c_str(), &st), 0) << "removed at stop";
}

// Sends twenty frames before reading any answer, so each answer must match its request by
// position. For i = 4 the input is five bytes of 4 and direct is {4, 2, 3}, so the answer has
// information 5, output of five 4s, and direct {3, 2, 4}.
TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder) {
  auto client = connect();
  constexpr int kCount = 20;
  for (int i = 0; i < kCount; ++i) {
    RequestFrame frame = request(testing::kEcho);
    frame.input.assign(static_cast<std::size_t>(i + 1), static_cast<uint8_t>(i));
    frame.direct = {uint8_t(i), 2, 3};
    ASSERT_TRUE(client->send(frame));
  }
  for (int i = 0; i < kCount; ++i) {
    AnswerFrame answer;
    ASSERT_TRUE(client->receive(&answer)) << i;
    EXPECT_EQ(answer.status, STATUS_SUCCESS);
    EXPECT_EQ(answer.information, uint32_t(i + 1));
    EXPECT_EQ(answer.output, std::vector<uint8_t>(static_cast<std::size_t>(i + 1), static_cast<uint8_t>(i)));
    EXPECT_EQ(answer.direct, (std::vector<uint8_t>{3, 2, uint8_t(i)})) << "the caller's buffer after the command";
  }
}

// The bus cases cover the socket's own device, the E: link, the CD-ROM index, a letter without a
// link, and values beyond any link or CD-ROM the driver made. The control socket shows that target
// 0 depends on the socket, while E: reaches the same drive from either socket.
TEST_F(ServerTest, TargetsNameDevicesAsAProgramWouldOpenThem) {
  auto bus = connect("ondrel");
  auto control = connect("ondrel0");
  struct Case {
    uint32_t target;
    std::string expected;
  } cases[] = {
      {0, "bus"},
      {5, "drive"},  // E: -> \Device\CdRom3 -> the drive below it
      {kTargetCdromBase + 3, "drive"},
      {4, "status " + std::to_string(STATUS_OBJECT_NAME_NOT_FOUND)},  // D: has no link
      {27, "status " + std::to_string(STATUS_OBJECT_NAME_NOT_FOUND)},
      {kTargetCdromBase + 4, "status " + std::to_string(STATUS_OBJECT_NAME_NOT_FOUND)},
      {0xFFFF, "status " + std::to_string(STATUS_OBJECT_NAME_NOT_FOUND)},
  };
  // std::hex makes a failing case print its target in hexadecimal.
  for (const Case& c : cases) EXPECT_EQ(who(*bus, c.target), c.expected) << std::hex << c.target;
  EXPECT_EQ(who(*control, 0), "control");
  EXPECT_EQ(who(*control, 5), "drive");
}

// Repeated targets on one connection reuse the opened device, so each device logs one create. When
// the client goes out of scope, the expected log shows cleanup and close for the bus, then for the
// drive.
TEST_F(ServerTest, DevicesAreOpenedOnceAndCleanedUpWhenTheConnectionEnds) {
  {
    auto client = connect();
    EXPECT_EQ(who(*client, 0), "bus");
    EXPECT_EQ(who(*client, 5), "drive");
    EXPECT_EQ(who(*client, kTargetCdromBase + 3), "drive");
    EXPECT_EQ(who(*client, 0), "bus");
    EXPECT_EQ(driver_->events(), (std::vector<std::string>{"bus create", "drive create"}));
  }
  // Cleanup runs on the server's side after the hang-up, so the test waits for the last expected
  // event before reading the log.
  ASSERT_TRUE(driver_->wait_event("drive close"));
  EXPECT_EQ(driver_->events(), (std::vector<std::string>{"bus create", "drive create", "bus cleanup", "bus close",
                                                         "drive cleanup", "drive close"}));
}

// Information is passed through as the driver reported it, while output is capped at the capacity:
// 1000 reported with a capacity of 16 gives 16 bytes.
TEST_F(ServerTest, AnswersCarryStatusInformationAndTheOutputCopiedBack) {
  auto client = connect();
  AnswerFrame answer;
  ASSERT_TRUE(client->call(request(testing::kBigInfo, 0, 16), &answer));
  EXPECT_EQ(answer.status, STATUS_SUCCESS);
  EXPECT_EQ(answer.information, 1000u);
  EXPECT_EQ(answer.output.size(), 16u) << "min(information, capacity)";

  ASSERT_TRUE(client->call(request(testing::kFail, 0, 16), &answer));
  EXPECT_EQ(answer.status, STATUS_INVALID_DEVICE_STATE);
  EXPECT_EQ(answer.information, 4u);
  EXPECT_TRUE(answer.output.empty()) << "nothing is copied back for an error";

  // A capacity of 2 is the least kCaller accepts; anything smaller gives STATUS_BUFFER_TOO_SMALL.
  RequestFrame caller = request(testing::kCaller, 0, 2);
  caller.flags = request_frame::kFlag32BitCaller;
  ASSERT_TRUE(client->call(caller, &answer));
  EXPECT_EQ(answer.output, (std::vector<uint8_t>{1, 0})) << "32-bit caller, passive level";

  // A code EchoDriver has no case for falls to its default branch.
  ASSERT_TRUE(client->call(request(0x22FFFC), &answer));
  EXPECT_EQ(answer.status, STATUS_INVALID_DEVICE_REQUEST);
}

// Each malformed frame is a valid encoded echo request with one little-endian header field
// overwritten. The server must answer STATUS_INVALID_PARAMETER with information 0 and close only
// that connection, while a bystander opened first keeps being served.
TEST_F(ServerTest, MalformedFramesAreRefusedAndOnlyTheirConnectionCloses) {
  RequestFrame echo = request(testing::kEcho);
  echo.input = {1, 2, 3, 4};
  const std::vector<uint8_t> good = encode_request(echo);
  // Copies the good frame and overwrites the 32-bit field at the given byte offset.
  auto with = [&](std::size_t field, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    store_le32(bytes.data() + field, value);
    return bytes;
  };
  // A header alone suffices: its first field, the frame length, already exceeds the limit on its
  // own.
  std::vector<uint8_t> oversized(request_frame::kHeaderSize, 0);
  store_le32(oversized.data(), 17u << 20);  // refused before its body is read
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"frame shorter than its header", with(0, 10)},
      {"input length beyond the frame", with(request_frame::kInputLength.offset, 5)},
      {"direct length beyond the frame", with(request_frame::kDirectLength.offset, 9)},
      {"output capacity of 16 MiB", with(request_frame::kOutputCapacity.offset, 16u << 20)},
      {"frame of 17 MiB", oversized},
  };
  // Opened before the cases, so it must survive every refused connection.
  auto bystander = connect();
  for (const Case& c : cases) {
    auto client = connect();
    ASSERT_TRUE(client->send_bytes(c.bytes)) << c.what;
    AnswerFrame answer;
    ASSERT_TRUE(client->receive(&answer)) << c.what;
    EXPECT_EQ(answer.status, STATUS_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(answer.information, 0u);
    EXPECT_TRUE(client->closed_by_peer()) << c.what;
    AnswerFrame fine;
    ASSERT_TRUE(bystander->call(echo, &fine)) << "others are still served after: " << c.what;
    EXPECT_EQ(fine.output, echo.input);
  }
}

// The bytes of requests being read are counted across connections: one that
// would pass the budget is refused with a reason, small ones still go through,
// and the bytes come back when a request is done.
TEST_F(ServerTest, RequestBytesAcrossConnectionsStayWithinTheBudget) {
  // A second server with a 256 KiB budget shared by all its connections. It uses its own run
  // folder so it does not clash with the fixture's server.
  ConnectionLimits limits;
  limits.max_buffered_bytes = 256u << 10;
  ControlServer small(*kernel_, folder_.path() + "/run2", limits);
  std::string message;
  ASSERT_EQ(small.start(&message), ServerStart::kStarted) << message;
  auto open = [&] { return ControlClient::connect(small.socket_path("ondrel")); };

  // A holds 192 KiB: three 64 KiB steps of a 200 KiB input, 150 KiB sent.
  auto a = open();
  ASSERT_NE(a, nullptr);
  RequestFrame big = request(testing::kWhoAmI);
  big.input.assign(200u << 10, 0x5A);
  std::vector<uint8_t> bytes = encode_request(big);
  ASSERT_TRUE(a->send_bytes(std::span<const uint8_t>(bytes).first(request_frame::kHeaderSize + (150u << 10))));
  // Gives the server time to read A's partial input and count its bytes before B connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // B needs 128 KiB more: refused. C needs 64 bytes: served.
  auto b = open();
  ASSERT_NE(b, nullptr);
  RequestFrame medium = request(testing::kWhoAmI);
  medium.input.assign(100u << 10, 0x33);
  AnswerFrame answer;
  // Only 64 KiB of the 256 KiB budget remain after A's 192 KiB. B's 100 KiB input, read in 64 KiB
  // steps, needs 128 KiB, so B gets STATUS_INSUFFICIENT_RESOURCES and its connection is closed.
  ASSERT_TRUE(b->call(medium, &answer, std::chrono::seconds(5)));
  EXPECT_EQ(answer.status, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_TRUE(b->closed_by_peer(std::chrono::seconds(5)));
  auto c = open();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(who(*c, kTargetOwnDevice), "bus");

  // A finishes; its bytes are released and B's request now fits.
  ASSERT_TRUE(a->send_bytes(std::span<const uint8_t>(bytes).subspan(request_frame::kHeaderSize + (150u << 10))));
  ASSERT_TRUE(a->receive(&answer));
  EXPECT_EQ(answer.status, STATUS_SUCCESS);
  // B's connection was closed, so a fresh connection retries the same medium request.
  auto again = open();
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->call(medium, &answer, std::chrono::seconds(5)));
  EXPECT_EQ(answer.status, STATUS_SUCCESS);
}

// Neither a client stuck mid-frame nor one whose request is pending in the driver may delay a
// third connection's requests to either device.
TEST_F(ServerTest, ASlowOrStalledClientHoldsUpNobodyElse) {
  auto stalled = connect();
  const std::vector<uint8_t> half = encode_request(request(testing::kEcho));
  ASSERT_TRUE(stalled->send_bytes(std::span(half).first(10)));  // and nothing more

  auto waiting = connect();
  ASSERT_TRUE(waiting->send(request(testing::kBlock)));
  // Makes sure the kBlock request really sits in the driver before the third client is tried.
  ASSERT_TRUE(driver_->wait_blocked(1));

  auto other = connect();
  EXPECT_EQ(who(*other, 0), "bus");
  EXPECT_EQ(who(*other, 5), "drive");

  // Completes the pending kBlock through the driver, so its answer arrives with success.
  driver_->release_blocked();
  AnswerFrame answer;
  ASSERT_TRUE(waiting->receive(&answer));
  EXPECT_EQ(answer.status, STATUS_SUCCESS);
}

// Leaving the scope closes the client while a kBlock on the drive is pending. The server must
// cancel that request, which runs EchoDriver::cancel, before the drive's cleanup and close.
TEST_F(ServerTest, AClientThatHangsUpHasItsPendingRequestCancelled) {
  {
    auto client = connect();
    ASSERT_TRUE(client->send(request(testing::kBlock, 5)));
    ASSERT_TRUE(driver_->wait_blocked(1));
  }
  ASSERT_TRUE(driver_->wait_event("drive close"));
  const std::vector<std::string> events = driver_->events();
  const std::vector<std::string> expected = {"drive create", "drive cancelled", "drive cleanup", "drive close"};
  EXPECT_EQ(events, expected);
}

// stop must answer the pending request with STATUS_CANCELLED, close both connections and remove
// the socket, so a later connect fails.
TEST_F(ServerTest, StoppingCancelsWhatIsPendingAndEndsEveryConnection) {
  auto client = connect();
  ASSERT_TRUE(client->send(request(testing::kBlock)));
  ASSERT_TRUE(driver_->wait_blocked(1));
  auto idle = connect();
  EXPECT_EQ(who(*idle, 0), "bus");
  server_->stop();
  AnswerFrame answer;
  ASSERT_TRUE(client->receive(&answer));
  EXPECT_EQ(answer.status, STATUS_CANCELLED);
  EXPECT_TRUE(client->closed_by_peer());
  EXPECT_TRUE(idle->closed_by_peer());
  int error = 0;
  EXPECT_EQ(ControlClient::connect(server_->socket_path("ondrel"), &error), nullptr);
}

// Unlike ServerTest, it starts no server. It creates the runtime folder itself with mode 0700, so
// tests can put sockets or files there first.
class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_EQ(platform::Kernel::create(platform::KernelConfig{folder_.path() + "/state"}, &kernel_), STATUS_SUCCESS);
    driver_ = std::make_unique<EchoDriver>(*kernel_);
    runtime_ = folder_.path() + "/run";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
  }
  // A socket bound at `path`; listening or not.
  static int bound_socket(const std::string& path, bool listening) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than sun_path, into a zeroed address, keeps the path
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (listening) {
      EXPECT_EQ(::listen(fd, 4), 0);
    }
    return fd;
  }
  // True only when a fresh bus connection gets a successful kWhoAmI answer; false on connect
  // failure, no answer, or a failing status.
  bool serves(ControlServer& server) {
    auto client = ControlClient::connect(server.socket_path("ondrel"));
    AnswerFrame answer;
    RequestFrame frame;
    frame.control_code = testing::kWhoAmI;
    frame.output_capacity = 8;
    return client && client->call(frame, &answer) && answer.status == STATUS_SUCCESS;
  }

  corv::testing::TempFolder folder_;
  std::unique_ptr<platform::Kernel> kernel_;
  std::unique_ptr<EchoDriver> driver_;
  std::string runtime_;
};

// The refused second server must leave the first server's sockets working, even after its own
// stop.
TEST_F(StartTest, ASecondServerRefusesToStartWhileTheFirstRuns) {
  ControlServer first(*kernel_, runtime_);
  std::string message;
  ASSERT_EQ(first.start(&message), ServerStart::kStarted) << message;
  ControlServer second(*kernel_, runtime_);
  EXPECT_EQ(second.start(&message), ServerStart::kAlreadyRunning);
  EXPECT_FALSE(message.empty());
  second.stop();
  EXPECT_TRUE(serves(first)) << "the refused one touched nothing of the first";
}

// Only a listener is placed at the control socket path, and no server lock is held. Start must
// detect the listener and name it in the message.
TEST_F(StartTest, RefusesWhenSomethingAnswersOnTheSocketEvenWithoutTheLock) {
  int listening = bound_socket(runtime_ + "/ondrel0", true);
  ControlServer server(*kernel_, runtime_);
  std::string message;
  EXPECT_EQ(server.start(&message), ServerStart::kAlreadyRunning);
  EXPECT_NE(message.find("ondrel0"), std::string::npos) << message;
  ::close(listening);
}

// A bound, closed socket that nobody listens on counts as stale and is replaced. A regular file at
// a socket path makes start fail and is kept.
TEST_F(StartTest, AStaleSocketIsReplacedAndAnythingElseIsLeftAlone) {
  ::close(bound_socket(runtime_ + "/ondrel", false));  // a daemon that died without cleaning up
  {
    ControlServer server(*kernel_, runtime_);
    std::string message;
    ASSERT_EQ(server.start(&message), ServerStart::kStarted) << message;
    EXPECT_TRUE(serves(server));
  }
  const std::string plain = runtime_ + "/ondrel0";
  FILE* file = std::fopen(plain.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  ControlServer server(*kernel_, runtime_);
  std::string message;
  EXPECT_EQ(server.start(&message), ServerStart::kFailed);
  struct stat st;
  EXPECT_EQ(::stat(plain.c_str(), &st), 0) << "not removed";
}

// The other user's side, in a forked child: connect, send one frame, read.
// Exit codes: 10 connect refused by the file system, 11 connected but closed
// without an answer, 12 answered, 13 could not become the other user.
int other_user_tries(const std::string& socket_path) {
  constexpr uid_t kNobody = 65534;
  // setgid comes before setuid, because once the uid is nobody the process can no longer change
  // its group.
  if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 13;
  int error = 0;
  auto client = ControlClient::connect(socket_path, &error);
  // EACCES means the socket's file mode stopped the connect; any other errno gives 14.
  if (!client) return error == EACCES ? 10 : 14;
  RequestFrame frame;
  frame.control_code = testing::kWhoAmI;
  frame.output_capacity = 8;
  AnswerFrame answer;
  // Getting any answer means the server served nobody. No answer within 5 seconds gives 11.
  if (client->call(frame, &answer, std::chrono::seconds(5))) return 12;
  return 11;
}

// Returns the child's exit code, or -1 when it was signalled or killed. It polls every 5 ms with
// WNOHANG and kills the child after 20 seconds, so a hung child cannot stall the run.
int run_as_other_user(const std::string& socket_path) {
  pid_t pid = ::fork();
  // _exit leaves the child without running the parent's exit handlers or gtest teardown.
  if (pid == 0) ::_exit(other_user_tries(socket_path));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// First, the 0600 socket mode stops nobody at connect. Then, with the folders and the socket
// opened to all, the connect succeeds, but the server's peer check closes it unanswered and counts
// one refusal.
TEST_F(StartTest, AnotherUserCannotConnect) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user (nobody)";
  ControlServer server(*kernel_, runtime_);
  std::string message;
  ASSERT_EQ(server.start(&message), ServerStart::kStarted) << message;
  const std::string socket_path = server.socket_path("ondrel");
  EXPECT_EQ(run_as_other_user(socket_path), 10) << "the socket's mode keeps others out";

  // With the file system opened up, the peer check still refuses.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(runtime_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(socket_path.c_str(), 0666), 0);
  EXPECT_EQ(run_as_other_user(socket_path), 11);
  EXPECT_EQ(server.refused_connections(), 1u);
  EXPECT_TRUE(serves(server)) << "root and the daemon's user are still served";
}

}  // namespace
}  // namespace corv::host

namespace corv::host {
namespace {

// A listener of another user at the socket path (someone who took over the
// runtime folder): the client must not send it a byte. The listener's side
// runs in a child as nobody; its exit code is the number of bytes it got
// (capped at 100), 99 when it could not become nobody or accept.
TEST(ClientPeerCheck, ListenerOfAnotherUserGetsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user (nobody)";
  corv::testing::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string path = folder.path() + "/ondrel";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The peer credentials a client sees are those of the listen() call.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(listener, 4) != 0) ::_exit(99);
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) ::_exit(99);
    std::size_t got = 0;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got += std::size_t(n);
    ::_exit(int(std::min<std::size_t>(got, 100)));
  }
  ::close(listener);
  // Wait for the child's listen: until then a connect is refused.
  int error = 0;
  std::unique_ptr<ControlClient> client;
  for (int i = 0; i < 200; ++i) {
    client = ControlClient::connect(path, &error);
    if (client || error != ECONNREFUSED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The socket connect succeeds but the client rejects the peer's user and reports EPERM; the
  // child's exit code 0 then shows nothing was written.
  EXPECT_EQ(client, nullptr);
  EXPECT_EQ(error, EPERM);
  client.reset();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bytes the other user's listener received";
}

}  // namespace
}  // namespace corv::host
