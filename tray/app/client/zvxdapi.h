#pragma once
// Zvxdapi: the tray program's client of the driver's control device. Every
// other part of the program reaches the driver through it; none talks to the
// control socket directly.
//
// The control device is the daemon's socket "ondrel" in its runtime folder,
// or "ondrel0" there when "ondrel" cannot be reached. One connection is opened
// by open_driver() and kept until close_driver(); every wrapper sends one
// request on it and waits for its answer. A wrapper fails at once, without
// sending, while the client is closed. A connection that breaks (no answer in
// time, a malformed answer, the daemon gone) is closed for good, so that a
// late answer can never be taken for the answer of a later request; the
// wrappers never reopen it.
//
// Every answer is checked against the bytes actually received before use.
// No wrapper shows a message; the callers decide what the user sees.
//
// Not safe for concurrent use: the tray program calls it from its main
// thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/control_client/control_client.h"
#include "tray/app/client/drive_record.h"

namespace corv::app {

// The socket names standing for "\\.\ondrel" and "\\.\ondrel0", tried in this order.
inline constexpr std::string_view kControlSocketNames[] = {"ondrel", "ondrel0"};
// Output size of a drive list request [bytes].
inline constexpr uint32_t kDriveListCapacity = 1024;
// How long a request may take before the connection is given up.
inline constexpr std::chrono::seconds kRequestTimeout{60};

class Zvxdapi {
 public:
  Zvxdapi();
  ~Zvxdapi();
  Zvxdapi(const Zvxdapi&) = delete;
  Zvxdapi& operator=(const Zvxdapi&) = delete;

  // Connects to `runtime_directory`/ondrel, else `runtime_directory`/ondrel0.
  // Whether the client is open afterwards. An open client is closed first.
  bool open_driver(const std::string& runtime_directory);
  // The same in the daemon's default runtime folder ($ONDREL_RUNTIME_DIR,
  // else $XDG_RUNTIME_DIR/ondrel, else /run/ondrel).
  bool open_driver();
  void close_driver();
  bool is_open() const { return client_ != nullptr; }
  // The errno of the last failed open_driver (of the "ondrel" attempt), and
  // the socket that attempt tried.
  int open_error() const { return open_error_; }
  const std::string& socket_tried() const { return socket_tried_; }

  // The status and Information of the last answer, for telling the user why
  // a wrapper failed. kNoAnswer when the last wrapper sent nothing or got no
  // answer.
  static constexpr uint32_t kNoAnswer = 0xFFFFFFFF;
  uint32_t last_status() const { return last_status_; }
  uint32_t last_information() const { return last_information_; }

  // IOCTL_VDRIVE_LIST with a 1024-byte output. Succeeds when more than 11
  // bytes come back (so a driver without drives, which answers 8, fails) and
  // they hold the count of identifiers they announce. Appends the identifiers
  // to *ids in the driver's order; *first_value (optional) gets the record's
  // first value (16).
  bool list_drives(std::vector<uint32_t>* ids, uint32_t* first_value = nullptr);

  // IOCTL_VDRIVE_SET_COUNT: *count is the requested count on entry and the
  // driver's resulting count after success (at least 4 bytes back).
  bool set_drive_count(uint32_t* count);

  // IOCTL_VDRIVE_QUERY with the record's announced capacity as output size.
  // Succeeds when more than 15 bytes come back and they form a DRIVE_INFO
  // that fits the record.
  bool query_drive(uint32_t drive_id, DriveRecord* record);

  // IOCTL_VDRIVE_MOUNT with the request build_mount_request makes for `path`;
  // fails without sending when none can be built.
  bool mount_image(uint32_t drive_id, const std::string& path);

  // IOCTL_VDRIVE_MOUNT with a path-form request carrying `password` after
  // the path's NUL (strlen(path) + strlen(password) + 14 bytes); an empty
  // password is still sent.
  bool mount_protected(uint32_t drive_id, const std::string& path, std::string_view password);

  // IOCTL_VDRIVE_UNMOUNT.
  bool unmount_drive(uint32_t drive_id);

  // list_drives, then unmount_drive for each drive (all are tried). True when
  // the list came and every unmount succeeded.
  bool unmount_all();

  // IOCTL_VDRIVE_SET_LETTER with the record's first (length) bytes; the caller
  // filled it with query_drive and then wrote the new letter (set_letter).
  bool set_drive_letter(const DriveRecord& record);

 private:
  // Sends one request and receives its answer; false on a transport failure
  // (the connection is then closed), a failure status, or output beyond the
  // capacity asked for.
  bool call(uint32_t control_code, std::vector<uint8_t> input, uint32_t output_capacity,
            std::vector<uint8_t>* output);
  bool send_mount(uint32_t drive_id, std::vector<uint8_t> request);

  std::unique_ptr<host::ControlClient> client_;
  int open_error_ = 0;
  std::string socket_tried_;
  uint32_t last_status_ = kNoAnswer;
  uint32_t last_information_ = 0;
};

}  // namespace corv::app
