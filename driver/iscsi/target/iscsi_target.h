#pragma once
// The iSCSI target of the daemon: listens on one portal, and serves each
// accepted connection on a thread of its own (session/connection.h), so a
// slow or misbehaving initiator holds up nobody else.
//
// start() binds and listens; when the address cannot be had (for example it
// is in use) it returns false with the reason, and the daemon goes on
// without iSCSI. stop() ends the listening and every connection (their
// queued commands are cancelled through the request queue) and waits for
// them. The destructor stops.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/host/server/connection_threads.h"
#include "driver/iscsi/session/connection.h"
#include "driver/iscsi/session/session_board.h"
#include "driver/iscsi/target/target_config.h"
#include "driver/platform/kernel.h"

namespace corv::iscsi {

class IscsiTarget {
 public:
  // `runtime_directory`: where the portal file goes while the target listens.
  IscsiTarget(platform::Kernel& kernel, TargetConfig config, std::string runtime_directory);
  ~IscsiTarget();
  IscsiTarget(const IscsiTarget&) = delete;
  IscsiTarget& operator=(const IscsiTarget&) = delete;

  bool start(std::string* message);
  void stop();
  // "ADDR:PORT" as listened on (the port the system chose for port 0).
  std::string portal() const { return portal_; }

 private:
  void accept_loop();

  TargetConfig config_;
  SessionBoard sessions_;
  TargetContext context_;
  std::string portal_;
  std::string portal_file_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<uint16_t> tsih_{0};
  std::thread accept_thread_;
  host::ConnectionThreads workers_;
};

}  // namespace corv::iscsi
