#pragma once
// A stand-in for the daemon's control sockets in the client and flow tests.
// It listens on "ondrel" and/or "ondrel0" in a folder, decodes the request
// frames and answers them from a small model of the driver's control
// protocol (drives with identifiers, letters and mounted images), unless a
// test scripted another answer for a request. Every request is recorded.
//
// The model: list (output >= 8 + 4n, else STATUS_INVALID_PARAMETER), set
// count (below 16; new drives get the next identifiers, the last ones go),
// query (unknown drive: STATUS_INVALID_PARAMETER; output too small:
// STATUS_BUFFER_TOO_SMALL), mount (the request checked with the shared
// parser; the drive is emptied first; an image "opens" when its path, or a
// table's data path, names an existing regular file, else
// STATUS_OPEN_FAILED), unmount, set letter (0 or A..Z after upper-casing).
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/control_client/control_frame.h"

namespace corv::app::testing {

struct FakeDrive {
  uint32_t id = 0;
  char letter = 0;
  std::optional<std::string> image;
  std::optional<std::string> password;  // of the last protected mount
};

// A scripted answer: bytes sent as they are (a well-formed frame from
// encode_answer, or anything else), or a hang-up without answer.
struct ScriptedAnswer {
  std::vector<uint8_t> bytes;
  bool hang_up = false;
};
ScriptedAnswer answer_with(NTSTATUS status, std::vector<uint8_t> output = {});
ScriptedAnswer hang_up();

// Decides the answer to a request; nothing lets the model answer.
using Script = std::function<std::optional<ScriptedAnswer>(const host::RequestFrame& request)>;

class FakeDriverServer {
 public:
  struct Sockets {
    bool ondrel = true;
    bool ondrel0 = true;
  };
  FakeDriverServer(const std::string& folder, Sockets sockets);
  explicit FakeDriverServer(const std::string& folder) : FakeDriverServer(folder, Sockets{}) {}
  ~FakeDriverServer();
  FakeDriverServer(const FakeDriverServer&) = delete;
  FakeDriverServer& operator=(const FakeDriverServer&) = delete;

  bool listening() const { return !listeners_.empty(); }

  // The model.
  uint32_t add_drive(char letter = 0, std::optional<std::string> image = std::nullopt);
  std::vector<FakeDrive> drives();
  std::optional<FakeDrive> drive(uint32_t id);

  // Requests with `control_code` are first offered to `script`.
  void script(uint32_t control_code, Script script);
  // Every later request with `control_code` gets this answer.
  void script_always(uint32_t control_code, ScriptedAnswer answer);

  // Requests received so far, in order; and their codes.
  std::vector<host::RequestFrame> requests();
  std::vector<uint32_t> codes();
  // Which socket each accepted connection came through ("ondrel" / "ondrel0").
  std::vector<std::string> connections();

 private:
  struct Listener {
    int fd = -1;
    std::string name;
  };
  void serve();
  // False when the connection must be closed.
  bool serve_one(int fd);
  host::AnswerFrame model_answer(const host::RequestFrame& request);

  std::vector<Listener> listeners_;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<FakeDrive> drives_;
  uint32_t next_id_ = 1;
  std::vector<std::pair<uint32_t, Script>> scripts_;
  std::vector<host::RequestFrame> requests_;
  std::vector<std::string> connections_;
};

}  // namespace corv::app::testing
