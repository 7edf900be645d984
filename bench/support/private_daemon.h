#pragma once
// An ondrel of its own for one bench run: a private folder under /tmp (or
// wherever the bench's template says) holding the daemon's runtime folder
// (run/, with the control socket run/ondrel), its state folder (state/) and
// its log (ondrel.log, standard output and error), beside whatever the bench
// writes there itself.
//
// The daemon is the ondrel program of the bench's build folder
// (<build>/driver/host/ondrel, found from this program's own path);
// $ONDREL_BINARY names another one. The destructor stops the daemon and
// removes the folder with everything in it, unless keep_folder() was called.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "shared/control_client/control_client.h"

namespace corv::bench {

class PrivateDaemon {
 public:
  // Makes the folder from `folder_template`, which ends in "XXXXXX"
  // (mkdtemp); ok() says whether it was made.
  explicit PrivateDaemon(std::string folder_template);
  bool ok() const { return !folder_.empty(); }
  const std::string& folder() const { return folder_; }
  ~PrivateDaemon();
  PrivateDaemon(const PrivateDaemon&) = delete;
  PrivateDaemon& operator=(const PrivateDaemon&) = delete;

  std::string socket() const { return folder_ + "/run/ondrel"; }
  std::string log_path() const { return folder_ + "/ondrel.log"; }
  std::string binary() const;
  pid_t pid() const { return pid_; }

  // Starts the daemon (with `extra_args` after the folder options) and waits
  // until its control socket answers a drive list, 30 s at the most. False
  // when it did not start, ended at start (said on standard error, with the
  // log's path) or never answered.
  bool start(const std::vector<std::string>& extra_args = {});

  // Mounts `image` by path into the first drive the daemon lists (the
  // daemon must be started). True once the mount answered STATUS_SUCCESS.
  bool mount_first_drive(const std::string& image,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  // Sends SIGTERM and waits for the daemon, killing it after 30 s. Its exit
  // status, or -1 when it was not running, ended by a signal or had to be
  // killed. Safe to call twice.
  int stop();

  // The folder is left in place by the destructor (a failed run's logs).
  void keep_folder() { keep_ = true; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  bool keep_ = false;
};

// The drive ids the daemon behind `client` lists (IOCTL_VDRIVE_LIST); empty
// when it did not answer with success within `timeout`.
std::vector<uint32_t> list_drive_ids(host::ControlClient& client,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Removes `folder` and everything in it (links are removed, not followed).
void remove_tree(const std::string& folder);

}  // namespace corv::bench
