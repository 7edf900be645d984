/*
 * Runs a poll loop on a background thread that accepts connections on the listening sockets, reads
 * one length-prefixed request frame from each readable connection, records it, and answers it
 * either from a test's script or from an in-memory drive model. The test thread's accessors and
 * the serve thread share drives_, scripts_, requests_ and connections_ under mutex_, and the
 * accessors return copies. A byte written to stop_pipe_ ends the loop, and because the pipe's read
 * end is handed to every read_exact and write_exact, it also cuts short any frame being read or
 * written. The destructor sends that byte, joins the thread, then closes the descriptors.
 */
#include "tests/tray_app/fake_driver_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "shared/control_client/socket_io.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"

namespace corv::app::testing {
namespace {

// One deadline per request, set before its length field is read, covers reading the whole frame
// and writing the answer.
constexpr auto kFramePatience = std::chrono::seconds(5);
// Set-count refuses any count of 16 or more, so the largest count the model accepts is 15.
constexpr uint32_t kMaxDrives = 16;

// Returns a listening Unix stream socket bound at `path`, or -1. A path that would not fit in
// sun_path together with its terminator is refused instead of truncated; the memcpy copies size +
// 1 bytes to include that terminator. bind fails when a file already exists at the path, which is
// why each server needs a fresh folder.
int listen_on(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    ::close(fd);
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// stat follows symbolic links, so a link to a regular file also counts as an image that opens.
bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Leaves information at zero-length defaults and output empty; only the status is set.
host::AnswerFrame status_only(NTSTATUS status) {
  host::AnswerFrame answer;
  answer.status = status;
  return answer;
}

// Leaves status at the AnswerFrame default and reports the byte count of the output in
// information.
host::AnswerFrame with_output(std::vector<uint8_t> output) {
  host::AnswerFrame answer;
  answer.information = static_cast<uint32_t>(output.size());
  answer.output = std::move(output);
  return answer;
}

}  // namespace

// The frame is encoded here, so a script using this answer sends these exact bytes and the model's
// capacity trimming never applies to them.
ScriptedAnswer answer_with(NTSTATUS status, std::vector<uint8_t> output) {
  host::AnswerFrame answer;
  answer.status = status;
  answer.information = static_cast<uint32_t>(output.size());
  answer.output = std::move(output);
  return ScriptedAnswer{host::encode_answer(answer), false};
}

ScriptedAnswer hang_up() { return ScriptedAnswer{{}, true}; }

// All or nothing: if the pipe or either wanted listener fails, every socket opened so far is
// closed and no thread starts, so listening() is false and the destructor finds nothing to stop.
FakeDriverServer::FakeDriverServer(const std::string& folder, Sockets sockets) {
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
  for (const char* name : {"ondrel", "ondrel0"}) {
    const bool wanted = std::string_view(name) == "ondrel" ? sockets.ondrel : sockets.ondrel0;
    if (!wanted) continue;
    const int fd = listen_on(folder + "/" + name);
    if (fd < 0) {
      for (Listener& listener : listeners_) ::close(listener.fd);
      listeners_.clear();
      return;
    }
    listeners_.push_back({fd, name});
  }
  thread_ = std::thread([this] { serve(); });
}

// The byte makes poll report the stop pipe, and serve breaks out; the listeners are closed only
// after the join because the thread polls them until then.
FakeDriverServer::~FakeDriverServer() {
  if (stop_pipe_[1] >= 0) {
    const char stop = 1;
    [[maybe_unused]] ssize_t ignored = ::write(stop_pipe_[1], &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (Listener& listener : listeners_) ::close(listener.fd);
  for (int fd : stop_pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

// Identifiers start at 1 and are never reused, and set-count draws from the same counter, so 0
// never names a drive.
uint32_t FakeDriverServer::add_drive(char letter, std::optional<std::string> image) {
  std::lock_guard<std::mutex> lock(mutex_);
  drives_.push_back({next_id_, letter, std::move(image), std::nullopt});
  return next_id_++;
}

std::vector<FakeDrive> FakeDriverServer::drives() {
  std::lock_guard<std::mutex> lock(mutex_);
  return drives_;
}

std::optional<FakeDrive> FakeDriverServer::drive(uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const FakeDrive& d : drives_) {
    if (d.id == id) return d;
  }
  return std::nullopt;
}

// Scripts accumulate; serve_one tries the newest matching one first, and one that returns nothing
// passes the request to older scripts, then to the model.
void FakeDriverServer::script(uint32_t control_code, Script script) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.emplace_back(control_code, std::move(script));
}

// The answer is captured by value and returned for every later request with that code, never
// falling through.
void FakeDriverServer::script_always(uint32_t control_code, ScriptedAnswer answer) {
  script(control_code, [answer](const host::RequestFrame&) { return std::optional<ScriptedAnswer>(answer); });
}

std::vector<host::RequestFrame> FakeDriverServer::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<uint32_t> FakeDriverServer::codes() {
  std::vector<uint32_t> codes;
  for (const host::RequestFrame& request : requests()) codes.push_back(request.control_code);
  return codes;
}

std::vector<std::string> FakeDriverServer::connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

// The pollfd list is rebuilt each round in a fixed layout: index 0 is the stop pipe, then one
// entry per listener, then the connections; a failed poll, such as one interrupted by a signal,
// just retries.
void FakeDriverServer::serve() {
  struct Connection {
    int fd;
  };
  std::vector<Connection> connections;
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({stop_pipe_[0], POLLIN, 0});
    for (const Listener& listener : listeners_) fds.push_back({listener.fd, POLLIN, 0});
    for (const Connection& connection : connections) fds.push_back({connection.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) break;
    // Connections accepted below were not polled yet: they wait for the next round.
    const std::size_t polled = connections.size();
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
      if (fds[1 + i].revents == 0) continue;
      const int fd = ::accept4(listeners_[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 || !host::set_nonblocking(fd)) {
        if (fd >= 0) ::close(fd);
        continue;
      }
      connections.push_back({fd});
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.push_back(listeners_[i].name);
    }
    // Only connections that were polled and reported readable are served, one request each; a
    // false result closes and drops the connection, and all others, including those just accepted,
    // are kept in order.
    std::vector<Connection> kept;
    const std::size_t first = 1 + listeners_.size();
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (i < polled && fds[first + i].revents != 0 && !serve_one(connections[i].fd)) {
        ::close(connections[i].fd);
      } else {
        kept.push_back(connections[i]);
      }
    }
    connections = std::move(kept);
  }
  // Connections still open when the stop byte arrives are closed here; the listeners stay open for
  // the destructor.
  for (const Connection& connection : connections) ::close(connection.fd);
}

// The frame is a 4-byte little-endian length followed by that many body bytes; the length is
// checked before the body buffer is allocated. A body that does not decode gets an
// invalid-parameter answer, and the connection is closed whether or not that write succeeds.
bool FakeDriverServer::serve_one(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kFramePatience;
  uint8_t length_field[4];
  if (host::read_exact(fd, length_field, sizeof length_field, stop_pipe_[0], deadline) != host::IoResult::kOk) {
    return false;
  }
  const uint32_t frame_length = load_le32(length_field);
  if (!host::request_length_acceptable(frame_length)) return false;
  std::vector<uint8_t> body(frame_length);
  if (host::read_exact(fd, body.data(), body.size(), stop_pipe_[0], deadline) != host::IoResult::kOk) return false;
  host::RequestFrame request;
  if (host::decode_request_body(body, &request) != STATUS_SUCCESS) {
    const std::vector<uint8_t> refusal = host::encode_answer(status_only(STATUS_INVALID_PARAMETER));
    host::write_exact(fd, refusal.data(), refusal.size(), stop_pipe_[0], deadline);
    return false;
  }

  // Matching scripts are copied under the lock and called after it is released, so a script may
  // call requests() or drive() without locking mutex_ a second time.
  std::vector<Script> scripts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    for (const auto& [code, script] : scripts_) {
      if (code == request.control_code) scripts.push_back(script);
    }
  }
  std::optional<ScriptedAnswer> scripted;
  // Newest first; the first script that returns an answer ends the search.
  for (auto it = scripts.rbegin(); it != scripts.rend() && !scripted; ++it) scripted = (*it)(request);
  std::vector<uint8_t> bytes;
  if (scripted) {
    // A hang-up writes nothing and closes the connection, leaving the client with no answer.
    if (scripted->hang_up) return false;
    bytes = scripted->bytes;
  } else {
    host::AnswerFrame answer = model_answer(request);
    // The model's output is cut to the caller's capacity before encoding, so no answer carries
    // more output bytes than the request allowed.
    if (answer.output.size() > request.output_capacity) answer.output.resize(request.output_capacity);
    bytes = host::encode_answer(answer);
  }
  return host::write_exact(fd, bytes.data(), bytes.size(), stop_pipe_[0], deadline) == host::IoResult::kOk;
}

// The lock is held for the whole switch, so the pointers returned by find stay valid while the
// drive is changed. input_drive reads the identifier from the first four input bytes and gives
// null when fewer are present.
host::AnswerFrame FakeDriverServer::model_answer(const host::RequestFrame& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<uint8_t>& in = request.input;
  auto find = [&](uint32_t id) -> FakeDrive* {
    for (FakeDrive& d : drives_) {
      if (d.id == id) return &d;
    }
    return nullptr;
  };
  auto input_drive = [&]() -> FakeDrive* { return in.size() >= 4 ? find(load_le32(in.data())) : nullptr; };

  switch (request.control_code) {
    case IOCTL_VDRIVE_LIST: {
      // The list needs 8 bytes plus 4 per drive: with three drives, a capacity of 19 is refused
      // and 20 is enough.
      if (request.output_capacity < 8 + 4 * drives_.size()) return status_only(STATUS_INVALID_PARAMETER);
      std::vector<uint32_t> ids;
      for (const FakeDrive& d : drives_) ids.push_back(d.id);
      return with_output(encode_drive_list(ids));
    }
    // The input is checked before the capacity. Growing adds letterless, empty drives with fresh
    // identifiers, and shrinking removes from the end: with drives 1 to 3 and next_id_ at 4, a
    // count of 7 adds 4 to 7, and a count of 1 keeps only drive 1.
    case IOCTL_VDRIVE_SET_COUNT: {
      if (in.size() < 4) return status_only(STATUS_INVALID_PARAMETER);
      if (request.output_capacity < 4) return status_only(STATUS_BUFFER_TOO_SMALL);
      const uint32_t wanted = load_le32(in.data());
      if (wanted >= kMaxDrives) return status_only(STATUS_INVALID_PARAMETER);
      while (drives_.size() < wanted) drives_.push_back({next_id_++, 0, std::nullopt, std::nullopt});
      while (drives_.size() > wanted) drives_.pop_back();
      std::vector<uint8_t> out(4);
      store_le32(out.data(), static_cast<uint32_t>(drives_.size()));
      return with_output(std::move(out));
    }
    case IOCTL_VDRIVE_QUERY: {
      FakeDrive* d = input_drive();
      if (d == nullptr) return status_only(STATUS_INVALID_PARAMETER);
      // The record is encoded first so its actual size can be compared with the capacity.
      std::vector<uint8_t> record = encode_drive_info(DRIVE_INFO{d->id, 0, d->letter, d->image});
      if (request.output_capacity < record.size()) return status_only(STATUS_BUFFER_TOO_SMALL);
      return with_output(std::move(record));
    }
    // The drive is emptied before the file check, so a mount that fails with STATUS_OPEN_FAILED
    // leaves no image and no password. The table form checks only the data path but records the
    // descriptor path when one is given, and a password is kept only in the plain form.
    case IOCTL_VDRIVE_MOUNT: {
      if (in.size() < 12) return status_only(STATUS_INVALID_PARAMETER);
      MountRequestView view;
      if (parse_mount_request(in.data(), in.size(), &view) != STATUS_SUCCESS) {
        return status_only(STATUS_INVALID_PARAMETER);
      }
      FakeDrive* d = find(view.drive_id);
      if (d == nullptr) return status_only(STATUS_INVALID_PARAMETER);
      d->image.reset();
      d->password.reset();
      if (view.is_table_form()) {
        if (!regular_file(std::string(view.table.data_path))) return status_only(STATUS_OPEN_FAILED);
        d->image = std::string(view.table.descriptor_path.empty() ? view.table.data_path
                                                                   : view.table.descriptor_path);
      } else {
        if (!regular_file(std::string(view.path))) return status_only(STATUS_OPEN_FAILED);
        d->image = std::string(view.path);
        if (view.password) d->password = std::string(*view.password);
      }
      return status_only(STATUS_SUCCESS);
    }
    case IOCTL_VDRIVE_UNMOUNT: {
      FakeDrive* d = input_drive();
      if (d == nullptr) return status_only(STATUS_INVALID_PARAMETER);
      d->image.reset();
      d->password.reset();
      return status_only(STATUS_SUCCESS);
    }
    // The identifier and letter are read at the offsets defined by letter_request. Upper-casing
    // makes 'g' become 'G', and 0 clears the letter.
    case IOCTL_VDRIVE_SET_LETTER: {
      if (in.size() < letter_request::kMinSize) return status_only(STATUS_INVALID_PARAMETER);
      FakeDrive* d = find(load_le32(in.data() + letter_request::kDriveId.offset));
      if (d == nullptr) return status_only(STATUS_INVALID_PARAMETER);
      const char letter = static_cast<char>(std::toupper(in[letter_request::kLetter.offset]));
      if (letter != 0 && (letter < 'A' || letter > 'Z')) return status_only(STATUS_INVALID_PARAMETER);
      d->letter = letter;
      return status_only(STATUS_SUCCESS);
    }
    // Any control code the model does not know gets STATUS_INVALID_DEVICE_REQUEST.
    default:
      return status_only(STATUS_INVALID_DEVICE_REQUEST);
  }
}

}  // namespace corv::app::testing
