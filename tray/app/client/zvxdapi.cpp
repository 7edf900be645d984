/*
 * Implements the driver client. open_driver connects to the first reachable control socket. Each
 * wrapper builds its little-endian input and passes it through call, which frames the request,
 * sends it, waits for the answer and records its status. The wrapper then checks the returned
 * bytes before decoding them. The connection in client_ is the only shared state: call drops it on
 * any transport failure, and every wrapper then fails until open_driver runs again. Input buffers
 * are wiped with secure_clear once they are encoded or no longer needed.
 */
#include "tray/app/client/zvxdapi.h"

#include <cerrno>

#include "shared/folders/runtime_directory.h"
#include "shared/crypto/secure_clear.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tray/app/client/mount_request_builder.h"

namespace corv::app {
namespace {

// Drive identifiers and counts travel as a single 32-bit little-endian word.
constexpr std::size_t kDriveIdBytes = 4;
// Below these sizes an answer does not count as one (a driver without
// drives answers the list with its 8-byte header only).
constexpr std::size_t kListMinimumAnswer = 12;
constexpr std::size_t kQueryMinimumAnswer = 16;
constexpr std::size_t kCountAnswer = 4;

// Builds the 4-byte input of every identifier or count request; e.g. 3 becomes 03 00 00 00.
std::vector<uint8_t> u32_input(uint32_t value) {
  std::vector<uint8_t> input(kDriveIdBytes);
  store_le32(input.data(), value);
  return input;
}

// The clear is skipped on an empty vector, whose data() may be null.
void clear_bytes(std::vector<uint8_t>* bytes) {
  if (!bytes->empty()) secure_clear(bytes->data(), bytes->size());
}

}  // namespace

Zvxdapi::Zvxdapi() = default;
Zvxdapi::~Zvxdapi() = default;

// Closing first means a failed open leaves the client closed. Names are tried in order, and the
// loop stops at the first that connects. Only the first failure is recorded, because the
// open_error_ == 0 test keeps later attempts from overwriting it. A connect failure that reports
// no errno is recorded as ENOENT.
bool Zvxdapi::open_driver(const std::string& runtime_directory) {
  close_driver();
  open_error_ = 0;
  socket_tried_.clear();
  for (std::string_view name : kControlSocketNames) {
    int error = 0;
    const std::string socket_path = runtime_directory + "/" + std::string(name);
    client_ = host::ControlClient::connect(socket_path, &error);
    if (client_) return true;
    if (open_error_ == 0) {
      open_error_ = error != 0 ? error : ENOENT;
      socket_tried_ = socket_path;
    }
  }
  return false;
}

bool Zvxdapi::open_driver() { return open_driver(host::resolve_runtime_directory()); }

void Zvxdapi::close_driver() { client_.reset(); }

bool Zvxdapi::call(uint32_t control_code, std::vector<uint8_t> input, uint32_t output_capacity,
                   std::vector<uint8_t>* output) {
  // Reset before anything else, so a wrapper that sends nothing reports kNoAnswer rather than an
  // earlier request's status.
  last_status_ = kNoAnswer;
  last_information_ = 0;
  if (!client_) {
    // The input is wiped even when nothing is sent, since it may carry a password.
    clear_bytes(&input);
    return false;
  }
  host::RequestFrame frame;
  frame.control_code = control_code;
  frame.output_capacity = output_capacity;
  frame.input = std::move(input);
  std::vector<uint8_t> encoded = host::encode_request(frame);
  // Requests may carry a password: no copy outlives the call.
  clear_bytes(&frame.input);
  const bool sent = client_->send_bytes(encoded);
  clear_bytes(&encoded);
  host::AnswerFrame answer;
  // Dropping the client here means a late answer can never be read as the answer to a later
  // request. Every later call fails at the null check until open_driver runs again.
  if (!sent || !client_->receive(&answer, kRequestTimeout)) {
    client_.reset();
    return false;
  }
  last_status_ = answer.status;
  last_information_ = answer.information;
  // Status and Information are stored before these checks, so callers can read them even when the
  // wrapper fails. An answer longer than the capacity asked for is refused.
  if (answer.status != STATUS_SUCCESS || answer.output.size() > output_capacity) return false;
  if (output != nullptr) *output = std::move(answer.output);
  return true;
}

bool Zvxdapi::list_drives(std::vector<uint32_t>* ids, uint32_t* first_value) {
  std::vector<uint8_t> output;
  if (!call(IOCTL_VDRIVE_LIST, {}, kDriveListCapacity, &output)) return false;
  // A driver without drives answers only its 8-byte header, so having no drives fails here instead
  // of yielding an empty list.
  if (output.size() < kListMinimumAnswer) return false;
  std::optional<std::vector<uint32_t>> listed = decode_drive_list(output.data(), output.size());
  if (!listed) return false;
  ids->insert(ids->end(), listed->begin(), listed->end());
  // The first value is read straight from the raw answer at the record's magic offset.
  if (first_value != nullptr) *first_value = load_le32(output.data() + drive_list::kMagic.offset);
  return true;
}

bool Zvxdapi::set_drive_count(uint32_t* count) {
  std::vector<uint8_t> output;
  // *count is sent as input and, on success, replaced by the first word of the answer.
  if (!call(IOCTL_VDRIVE_SET_COUNT, u32_input(*count), kCountAnswer, &output)) return false;
  if (output.size() < kCountAnswer) return false;
  *count = load_le32(output.data());
  return true;
}

bool Zvxdapi::query_drive(uint32_t drive_id, DriveRecord* record) {
  std::vector<uint8_t> output;
  // The output size asked for is what the record announces, so call refuses a larger answer. adopt
  // then checks the DRIVE_INFO against the record.
  if (!call(IOCTL_VDRIVE_QUERY, u32_input(drive_id), record->announced_capacity(), &output)) return false;
  if (output.size() < kQueryMinimumAnswer) return false;
  return record->adopt(output);
}

bool Zvxdapi::send_mount(uint32_t drive_id, std::vector<uint8_t> request) {
  // The drive identifier is written into the built request at its fixed offset, so the request
  // must reach past that field.
  store_le32(request.data() + mount_request::kDriveId.offset, drive_id);
  return call(IOCTL_VDRIVE_MOUNT, std::move(request), 0, nullptr);
}

bool Zvxdapi::mount_image(uint32_t drive_id, const std::string& path) {
  // Set here because a failed build returns without reaching call.
  last_status_ = kNoAnswer;
  if (!client_) return false;
  std::optional<std::vector<uint8_t>> request = build_mount_request(path);
  if (!request) return false;
  return send_mount(drive_id, std::move(*request));
}

bool Zvxdapi::mount_protected(uint32_t drive_id, const std::string& path, std::string_view password) {
  if (!client_) return false;
  // strlen semantics: the request carries the texts up to their first NUL.
  const std::string_view path_text(path.c_str());
  // The password is cut at its first NUL, e.g. a view holding "ab\0cd" sends only "ab". A view
  // without NUL is sent whole, since find returns npos.
  const std::string_view password_text = password.substr(0, password.find('\0'));
  return send_mount(drive_id, build_path_mount_request(0, path_text, password_text));
}

bool Zvxdapi::unmount_drive(uint32_t drive_id) {
  return call(IOCTL_VDRIVE_UNMOUNT, u32_input(drive_id), 0, nullptr);
}

bool Zvxdapi::unmount_all() {
  std::vector<uint32_t> ids;
  if (!list_drives(&ids)) return false;
  bool all = true;
  // unmount_drive is evaluated before the &&, so one failure does not stop the remaining drives
  // from being tried.
  for (uint32_t id : ids) all = unmount_drive(id) && all;
  return all;
}

bool Zvxdapi::set_drive_letter(const DriveRecord& record) {
  const std::vector<uint8_t>& bytes = record.bytes();
  // The record's own length field decides how many bytes are sent. It must cover a letter request
  // and stay within the record's bytes.
  const uint32_t length = load_le32(bytes.data() + drive_info::kLength.offset);
  if (length < letter_request::kMinSize || length > bytes.size()) return false;
  return call(IOCTL_VDRIVE_SET_LETTER, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), 0, nullptr);
}

}  // namespace corv::app
