#pragma once
// A client of the control sockets that speaks the frames (control_frame.h):
// used by tests and by anything else that talks to the daemon.
//
// Not safe for concurrent use; one request at a time per client, or several
// sent before their answers are read (answers come back in order).
#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "shared/control_client/control_frame.h"

namespace corv::host {

class ControlClient {
 public:
  // Null with *error set to the errno when the socket cannot be reached:
  // ENOENT no socket at the path, ECONNREFUSED nothing listens there, EACCES
  // the socket's mode refuses the caller, EPERM the listener is not a daemon
  // the caller trusts (trusted_daemon in peer_credentials.h; checked before
  // anything is sent).
  static std::unique_ptr<ControlClient> connect(const std::string& socket_path, int* error = nullptr);
  ~ControlClient();
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  bool send(const RequestFrame& frame);
  // Raw bytes, for frames a well-behaved client would never send.
  bool send_bytes(std::span<const uint8_t> bytes);
  // False when no whole, consistent answer arrived in time (or the daemon
  // closed the connection).
  bool receive(AnswerFrame* answer, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool call(const RequestFrame& frame, AnswerFrame* answer,
            std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Whether the daemon closed the connection (waits at most `timeout`).
  bool closed_by_peer(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  int fd() const { return fd_; }

 private:
  explicit ControlClient(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace corv::host
