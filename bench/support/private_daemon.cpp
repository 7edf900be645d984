/*
 * Runs a private ondrel daemon for one bench. The constructor makes the temporary folder. start()
 * forks and execs the program with its runtime and state folders inside that folder, then polls
 * until a drive list comes back over the control socket. mount_first_drive() then mounts an image
 * into the first listed drive. The destructor calls stop() before removing the folder, so the
 * daemon has exited before its files go.
 */
#include "bench/support/private_daemon.h"

#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/mount_request.h"
#include "shared/records/ntstatus.h"

namespace corv::bench {

namespace {

using namespace std::chrono_literals;
using host::AnswerFrame;
using host::ControlClient;
using host::RequestFrame;

// How often and how long start() and stop() look at the daemon.
constexpr auto kPoll = 10ms;
constexpr int kPolls = 3000;  // 30 s

}  // namespace

std::vector<uint32_t> list_drive_ids(ControlClient& client, std::chrono::milliseconds timeout) {
  RequestFrame list;
  list.control_code = IOCTL_VDRIVE_LIST;
  // Room for 8 bytes plus sixteen 4-byte identifiers.
  list.output_capacity = 8 + 4 * 16;
  AnswerFrame answer;
  if (!client.call(list, &answer, timeout) || answer.status != STATUS_SUCCESS) return {};
  // A failed call and a reply that does not decode both give an empty list.
  return decode_drive_list(answer.output.data(), answer.output.size()).value_or(std::vector<uint32_t>{});
}

// FTW_DEPTH visits a folder's contents before the folder itself, so remove() finds each folder
// empty; FTW_PHYS removes links instead of following them.
void remove_tree(const std::string& folder) {
  ::nftw(
      folder.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

PrivateDaemon::PrivateDaemon(std::string folder_template) {
  // mkdtemp rewrites the Xs in place, so the edited template is the folder's path; on failure
  // folder_ stays empty and ok() is false.
  if (::mkdtemp(folder_template.data()) != nullptr) folder_ = std::move(folder_template);
}

PrivateDaemon::~PrivateDaemon() {
  stop();
  if (ok() && !keep_) remove_tree(folder_);
}

std::string PrivateDaemon::binary() const {
  if (const char* given = std::getenv("ONDREL_BINARY")) return given;
  char self[PATH_MAX] = {};
  // readlink adds no terminator, so the returned length is used to build the string.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string path(self, std::size_t(n));
  // For example, /b/bench/prog gives /b/bench/../driver/host/ondrel.
  return path.substr(0, path.rfind('/')) + "/../driver/host/ondrel";  // from <build>/bench
}

bool PrivateDaemon::start(const std::vector<std::string>& extra_args) {
  if (!ok() || pid_ > 0) return false;
  const std::string program = binary(), run = folder_ + "/run", state = folder_ + "/state", log = log_path();
  std::vector<std::string> args = {program, "--runtime-dir", run, "--state-dir", state};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which stay alive and unchanged until execv.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return false;
  pid_ = pid;
  // Polls up to 3000 times, 10 ms apart. A child that has exited is reaped and reported; otherwise
  // the socket is tried. A daemon whose drive list comes back empty is still waited for.
  for (int i = 0; i < kPolls; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::fprintf(stderr, "ondrel (%s) ended at start; see %s\n", program.c_str(), log.c_str());
      return false;
    }
    if (auto client = ControlClient::connect(socket())) {
      if (!list_drive_ids(*client).empty()) return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  // On timeout pid_ stays set, so stop() or the destructor still ends the process.
  return false;
}

bool PrivateDaemon::mount_first_drive(const std::string& image, std::chrono::milliseconds timeout) const {
  auto client = ControlClient::connect(socket());
  if (!client) return false;
  const std::vector<uint32_t> ids = list_drive_ids(*client);
  if (ids.empty()) return false;
  RequestFrame mount;
  mount.control_code = IOCTL_VDRIVE_MOUNT;
  mount.input = build_path_mount_request(ids.front(), image);
  AnswerFrame answer;
  return client->call(mount, &answer, timeout) && answer.status == STATUS_SUCCESS;
}

int PrivateDaemon::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < kPolls; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(kPoll);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

}  // namespace corv::bench
