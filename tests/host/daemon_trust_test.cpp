// Whom a client trusts besides root and itself: the user that owns a socket
// shared with one of the client's groups (ondrel --socket-group). Each case
// runs a listener as one throwaway uid and a client as another (both forked
// from the root test); the listener counts the bytes it is sent.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "shared/control_client/control_client.h"
#include "tests/platform/temp_folder.h"

namespace corv::host {
namespace {

constexpr uid_t kDaemonUid = 64501;  // no passwd entries needed for these
constexpr uid_t kClientUid = 64502;
constexpr gid_t kSharedGid = 64503;
constexpr gid_t kOtherGid = 64504;

int exit_code(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(DaemonTrust, OwnerOfASocketSharedWithTheCallersGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run listener and client as other users";
  const struct {
    const char* what;
    mode_t socket_mode;
    gid_t client_group;
    int expected;  // the client's result: 0 connected, else the errno
  } cases[] = {
      {"member of the socket's group", 0660, kSharedGid, 0},
      {"socket writable by others", 0666, kSharedGid, EPERM},
      {"not a member (the socket's mode refuses)", 0660, kOtherGid, EACCES},
      {"not a member of a socket open to all", 0666, kOtherGid, EPERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    corv::testing::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string home = folder.path() + "/srv";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), kDaemonUid, kSharedGid), 0);
    const std::string path = home + "/ondrel";

    // The listener: binds and listens as the daemon's uid, so it owns the
    // socket file; exits with the number of bytes received (99 on a failure).
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t listener = ::fork();
    if (listener == 0) {
      ::close(ready[0]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(kSharedGid) != 0 || ::setuid(kDaemonUid) != 0) ::_exit(99);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
          ::chmod(path.c_str(), c.socket_mode) != 0) {
        ::_exit(99);
      }
      (void)!::write(ready[1], "r", 1);
      const int peer = ::accept(fd, nullptr, nullptr);
      if (peer < 0) ::_exit(99);
      std::size_t got = 0;
      char buffer[256];
      for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;) got += std::size_t(n);
      ::_exit(int(std::min<std::size_t>(got, 98)));
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    // The client: connects and, when it trusts the listener, sends a byte.
    const pid_t client = ::fork();
    if (client == 0) {
      const gid_t groups[] = {c.client_group};
      if (::setgroups(1, groups) != 0 || ::setgid(c.client_group) != 0 || ::setuid(kClientUid) != 0) ::_exit(99);
      int error = 0;
      std::unique_ptr<ControlClient> connected = ControlClient::connect(path, &error);
      if (!connected) ::_exit(error);
      const uint8_t one = 1;
      ::_exit(connected->send_bytes({&one, 1}) ? 0 : 98);
    }
    EXPECT_EQ(exit_code(client), c.expected);
    // A refused client never connected, or connected and sent nothing.
    if (c.expected != 0) {
      // Wake the listener's accept when the client never reached it.
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (c.expected == EACCES) (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      ::close(fd);
      EXPECT_EQ(exit_code(listener), 0) << "bytes the untrusted listener received";
    } else {
      EXPECT_EQ(exit_code(listener), 1);
    }
  }
}

}  // namespace
}  // namespace corv::host
