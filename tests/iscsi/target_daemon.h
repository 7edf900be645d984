#pragma once
// ondrel started as a process for the iSCSI tests: private runtime and state
// folders, the iSCSI target on a port the system picks on loopback (so tests
// running side by side never collide), standard error kept in a log file.
// corvadelctl runs against it for mounting and the drive count.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/disc_fixtures.h"

namespace corv::iscsi::testing {

class TargetDaemon {
 public:
  // `extra_args` are added to the command line (CHAP file, ping settings).
  explicit TargetDaemon(std::vector<std::string> extra_args = {});
  ~TargetDaemon();
  TargetDaemon(const TargetDaemon&) = delete;
  TargetDaemon& operator=(const TargetDaemon&) = delete;

  // Starts the daemon and waits for its iSCSI portal (or, when
  // `expect_portal` is false, for its word that the target did not start).
  // False when that did not come (the log tells why).
  bool start(bool expect_portal = true);
  // SIGTERM and a bounded wait; the exit code.
  int stop();

  bool running() const { return pid_ > 0; }
  uint16_t port() const { return port_; }
  std::string portal() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string log() const;
  // corvadelctl with the daemon's folders; true when it exits with 0.
  bool ctl(const std::vector<std::string>& args, std::string* output = nullptr);
  const corv::testing::TempDir& dir() const { return dir_; }

 private:
  corv::testing::TempDir dir_;
  std::vector<std::string> extra_args_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// "iqn.2026-12.org.corvadel:drive<N>".
std::string target_of(uint32_t drive_id);

}  // namespace corv::iscsi::testing
