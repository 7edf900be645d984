// ondrel: the virtual drive daemon. It loads the driver core into the kernel
// stand-in (driver entry, then the root device: AddDevice, start, restore of
// the saved drives) and serves the control sockets "ondrel" and "ondrel0"
// until SIGTERM, SIGINT or SIGHUP; then it stops in order: the sockets close (requests
// still pending are cancelled, devices opened get cleanup and close), what is
// left in the request queue is cancelled, the worker stops, and the kernel
// stand-in goes. The drives' saved records stay for the next start.
//
//   ondrel [--runtime-dir DIR] [--state-dir DIR] [--record-key-file FILE]
//          [--pid-file FILE] [--max-connections N] [--frame-timeout SECONDS]
//          [--socket-group NAME] [--version]
//
// Both folders must be the daemon user's own (private_folder.h) and each is
// locked for as long as the daemon runs, so two daemons never share either.
// Messages go to standard error (shared/log/log_line.h: with syslog priority
// prefixes when that is the journal). Started by systemd (Type=notify), it
// reports READY=1 once its sockets listen and STOPPING=1 on a stop signal.
// Exit status: 0 after an orderly stop, 1 when the daemon cannot start
// (another one answers, a folder cannot be made or is not private, the driver
// fails to load; the message names the folder and the reason), 2 for a bad
// command line.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "driver/core/bus/bus_context.h"
#include "driver/core/bus/bus_names.h"
#include "driver/core/bus/driver_config.h"
#include "driver/core/bus/driver_entry.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/core/queue/request_queue.h"
#include "driver/host/access/socket_group.h"
#include "driver/host/folder_lock.h"
#include "driver/host/pid_file.h"
#include "driver/host/private_folder.h"
#include "driver/host/service_notify.h"
#include "shared/folders/runtime_directory.h"
#include "driver/host/server/control_server.h"
#include "shared/control_client/socket_io.h"
#include "driver/host/stop_signals.h"
#include "driver/iscsi/target/iscsi_target.h"
#include "driver/platform/kernel.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "shared/folders/state_directory.h"
#include "shared/log/log_line.h"
#include "shared/version/version.h"

namespace {

constexpr std::string_view kServiceName = "ondrel";
constexpr char kUsage[] =
    "usage: ondrel [--runtime-dir DIR] [--state-dir DIR] [--record-key-file FILE]\n"
    "  --runtime-dir DIR      folder of the control sockets (default: $ONDREL_RUNTIME_DIR,\n"
    "                         else $XDG_RUNTIME_DIR/ondrel, else /run/ondrel)\n"
    "  --state-dir DIR        folder of the saved drives (default: $ONDREL_STATE_DIR,\n"
    "                         else $XDG_STATE_HOME/ondrel, else ~/.local/state/ondrel)\n"
    "  --record-key-file FILE 16 hex digits: the key the saved drive records are\n"
    "                         enciphered with (default: the driver's built-in key)\n"
    "  --pid-file FILE        write the daemon's process id to FILE; removed at the end\n"
    "  --max-connections N    clients served at once (default 64); more are refused\n"
    "  --frame-timeout S      seconds a client has to finish a request it started\n"
    "                         (default 30); then its connection is closed\n"
    "  --socket-group NAME    share the control sockets (mode 0660) and the runtime\n"
    "                         folder (0750) with the group NAME, whose members may\n"
    "                         then use the daemon (default: owner only)\n"
    "  --version              print the version and exit\n";

void log(const std::string& text) { corv::log::line(corv::log::Priority::kInfo, text); }
void log_error(const std::string& text) { corv::log::line(corv::log::Priority::kError, text); }

struct Options {
  std::string runtime_directory;
  std::string state_directory;
  std::string record_key_file;
  std::string pid_file;
  std::string max_connections;
  std::string frame_timeout;
  std::string socket_group;
  corv::iscsi::TargetOptions iscsi;
};

// Nullopt (after printing why) for a bad command line.
std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string* value = nullptr;
    if (arg == "--runtime-dir") {
      value = &options.runtime_directory;
    } else if (arg == "--state-dir") {
      value = &options.state_directory;
    } else if (arg == "--record-key-file") {
      value = &options.record_key_file;
    } else if (arg == "--pid-file") {
      value = &options.pid_file;
    } else if (arg == "--max-connections") {
      value = &options.max_connections;
    } else if (arg == "--frame-timeout") {
      value = &options.frame_timeout;
    } else if (arg == "--socket-group") {
      value = &options.socket_group;
    } else if (std::string* iscsi_value = options.iscsi.slot(arg)) {
      value = iscsi_value;
    } else if (arg == "--version") {
      std::printf("ondrel %s\n", corv::kVersion);
      std::exit(0);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(corv::iscsi::kTargetUsage, stdout);
      std::exit(0);
    } else {
      std::fprintf(stderr, "ondrel: unknown argument '%s'\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      std::fprintf(stderr, "ondrel: %s needs a value\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    *value = argv[++i];
  }
  if (options.runtime_directory.empty()) options.runtime_directory = corv::host::resolve_runtime_directory();
  if (options.state_directory.empty()) options.state_directory = corv::platform::resolve_state_directory();
  return options;
}

// Reads the record key: 16 hex digits, surrounding white space ignored.
bool read_record_key(const std::string& path, std::array<uint8_t, 8>* key) {
  std::ifstream in(path);
  std::string text;
  if (!in || !(in >> text) || text.size() != 16) return false;
  for (std::size_t i = 0; i < key->size(); ++i) {
    const char pair[3] = {text[2 * i], text[2 * i + 1], 0};
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1]))) {
      return false;
    }
    (*key)[i] = uint8_t(std::strtoul(pair, nullptr, 16));
  }
  return true;
}

// Whether another daemon already serves `runtime_directory`: it holds the lock
// file, or answers on one of the sockets. Checked before the driver loads, so
// that a second daemon never touches the saved drives; the server's own start
// checks again and is the one that decides.
std::optional<std::string> live_daemon(const std::string& runtime_directory) {
  if (corv::host::FolderLock::held_by_other(runtime_directory)) return "another ondrel runs on " + runtime_directory;
  for (const auto& binding : corv::host::kSocketBindings) {
    const std::string path = runtime_directory + "/" + std::string(binding.socket_name);
    const int probe = corv::host::connect_unix(path);
    if (probe >= 0) {
      ::close(probe);
      return "a daemon answers on " + path;
    }
  }
  return std::nullopt;
}

// The loaded driver in its kernel stand-in. Unloading (the destructor) leaves
// the bus in place, so the drives' saved records stay for the next start.
class LoadedDriver {
 public:
  corv::NTSTATUS load(const std::string& state_directory, const ondrel::DriverConfig& config, std::string* step) {
    corv::platform::KernelConfig kernel_config;
    kernel_config.state_directory = state_directory;
    *step = "kernel";
    corv::NTSTATUS status = corv::platform::Kernel::create(kernel_config, &kernel_);
    if (status != corv::STATUS_SUCCESS) return status;
    *step = "driver load";
    status = kernel_->load_driver(driver_, kServiceName);
    if (status != corv::STATUS_SUCCESS) return status;
    *step = "driver entry";
    status = ondrel::driver_entry(driver_, driver_.registry_path, config);
    if (status != corv::STATUS_SUCCESS) return status;
    entered_ = true;
    *step = "bus start";
    status = kernel_->pnp().add_root_device(driver_, kServiceName, &physical_);
    if (status != corv::STATUS_SUCCESS) return status;
    // The restored drives get their CD-ROM devices and letters before the
    // first client can ask.
    kernel_->pnp().wait_until_idle();
    return corv::STATUS_SUCCESS;
  }

  ~LoadedDriver() { unload(); }

  void unload() {
    if (!kernel_) return;
    // Drives a count change marked absent are removed (and their saved values
    // deleted) before the stop, so the next start finds the count the client
    // was answered; then the PnP manager ends, and nothing may stay queued for
    // the worker.
    kernel_->pnp().wait_until_idle();
    kernel_->pnp().stop();
    if (entered_) {
      corv::platform::DeviceRef bus_device;
      if (kernel_->names().lookup_device(ondrel::kBusDeviceName, &bus_device) == corv::STATUS_SUCCESS) {
        if (ondrel::BusContext* bus = ondrel::bus_of_device(*bus_device)) {
          ondrel::cancel_drive_requests(bus->driver->queue, nullptr);
        }
      }
      if (driver_.unload) driver_.unload(driver_);
      entered_ = false;
    }
    physical_.reset();
    kernel_.reset();
  }

  corv::platform::Kernel& kernel() { return *kernel_; }

 private:
  // Declared before the kernel, which drops the driver's devices first.
  corv::platform::DriverObject driver_;
  std::unique_ptr<corv::platform::Kernel> kernel_;
  corv::platform::DeviceRef physical_;
  bool entered_ = false;
};

const char* signal_name(int number) {
  switch (number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a stop request";
  }
}

// Why the driver did not load, in words; the status number follows in the message.
const char* load_failure_reason(corv::NTSTATUS status) {
  switch (status) {
    case corv::STATUS_ACCESS_DENIED:
      return "permission denied";
    case corv::STATUS_OBJECT_NAME_NOT_FOUND:
      return "a folder of it is missing or is not a folder";
    case corv::STATUS_DISK_FULL:
      return "no space left";
    case corv::STATUS_MEDIA_WRITE_PROTECTED:
      return "read-only";
    case corv::STATUS_REGISTRY_CORRUPT:
      return "a saved value is damaged";
    case corv::STATUS_INSUFFICIENT_RESOURCES:
      return "out of memory or file descriptors";
    default:
      return "it could not be read or written";
  }
}

// A whole number from 1 to 100000; nullopt otherwise.
std::optional<std::size_t> parse_count(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  if (value < 1 || value > 100000) return std::nullopt;
  return value;
}

// The connection settings from the options; false (after saying why) for a bad value.
bool parse_limits(const Options& options, corv::host::ConnectionLimits* limits) {
  if (!options.max_connections.empty()) {
    std::optional<std::size_t> count = parse_count(options.max_connections);
    if (!count) {
      log_error("--max-connections needs a number from 1 to 100000, not '" + options.max_connections + "'");
      return false;
    }
    limits->max_connections = *count;
  }
  if (!options.frame_timeout.empty()) {
    std::optional<std::size_t> seconds = parse_count(options.frame_timeout);
    if (!seconds) {
      log_error("--frame-timeout needs a number of seconds from 1 to 100000, not '" + options.frame_timeout + "'");
      return false;
    }
    limits->frame_deadline = std::chrono::seconds(*seconds);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parse_options(argc, argv);
  if (!options) return 2;

  corv::host::ConnectionLimits limits;
  if (!parse_limits(*options, &limits)) return 2;

  ondrel::DriverConfig config;
  if (!options->record_key_file.empty() && !read_record_key(options->record_key_file, &config.record_key)) {
    log_error("cannot read a key of 16 hex digits from " + options->record_key_file);
    return 2;
  }

  corv::iscsi::TargetConfig iscsi_config;
  std::string iscsi_error;
  if (!corv::iscsi::resolve_target_config(options->iscsi, &iscsi_config, &iscsi_error)) {
    log_error(iscsi_error);
    return 2;
  }

  // A peer that hangs up must not end the daemon in the middle of an answer.
  ::signal(SIGPIPE, SIG_IGN);
  // From here a stop signal waits for the orderly stop instead of killing.
  std::unique_ptr<corv::host::StopSignals> stop = corv::host::StopSignals::install();
  if (!stop) {
    log_error("cannot install the stop signal handlers");
    return 1;
  }

  std::string message;
  std::optional<corv::host::SocketGroup> socket_group;
  if (!options->socket_group.empty()) {
    socket_group = corv::host::find_socket_group(options->socket_group, &message);
    if (!socket_group) {
      log_error("--socket-group: " + message);
      return 2;
    }
  }

  if (!corv::host::prepare_private_folder(options->runtime_directory, &message)) {
    log_error("not started: runtime folder: " + message);
    return 1;
  }
  if (std::optional<std::string> running = live_daemon(options->runtime_directory)) {
    log_error("not started: " + *running);
    return 1;
  }
  // Members of the socket group reach the sockets through the folder; it stays
  // writable by the daemon alone.
  if (socket_group && !corv::host::share_with_group(options->runtime_directory, *socket_group, 0750, &message)) {
    log_error("not started: runtime folder: " + message);
    return 1;
  }

  // The state folder is ours alone before the driver reads a saved drive.
  const std::string& state = options->state_directory;
  std::unique_ptr<corv::host::FolderLock> state_lock;
  if (!corv::host::prepare_private_folder(state, &message)) {
    log_error("not started: state folder: " + message);
    return 1;
  }
  switch (corv::host::FolderLock::take(state, &state_lock, &message)) {
    case corv::host::LockResult::kTaken:
      break;
    case corv::host::LockResult::kHeldByOther:
      log_error("not started: another ondrel uses the state folder " + state);
      return 1;
    case corv::host::LockResult::kFailed:
      log_error("not started: state folder: " + message);
      return 1;
  }

  LoadedDriver driver;
  std::string step;
  const corv::NTSTATUS loaded = driver.load(state, config, &step);
  if (loaded != corv::STATUS_SUCCESS) {
    char status[16];
    std::snprintf(status, sizeof status, "0x%08X", unsigned(loaded));
    log_error("not started: the saved state in " + corv::platform::registry_folder(state) + " cannot be used (" + step +
        "): " + load_failure_reason(loaded) + " (status " + status + ")");
    return 1;
  }

  corv::host::ControlServer server(driver.kernel(), options->runtime_directory, limits);
  server.set_socket_group(socket_group);
  switch (server.start(&message)) {
    case corv::host::ServerStart::kStarted:
      break;
    case corv::host::ServerStart::kAlreadyRunning:
    case corv::host::ServerStart::kFailed:
      log_error("not started: " + message);
      return 1;
  }

  std::unique_ptr<corv::host::PidFile> pid_file;
  if (!options->pid_file.empty()) {
    pid_file = corv::host::PidFile::write(options->pid_file, &message);
    if (!pid_file) {
      log_error("not started: " + message);
      return 1;
    }
  }
  log("serving on " + options->runtime_directory + " (state in " + state + ")" +
      (socket_group ? ", shared with the group " + socket_group->name : std::string()));
  corv::iscsi::IscsiTarget iscsi(driver.kernel(), iscsi_config, options->runtime_directory);
  if (iscsi_config.enabled) {
    log(iscsi.start(&message) ? "iSCSI target on " + iscsi.portal() : "iSCSI target not started: " + message);
  }
  corv::host::notify_ready();

  const int signal_number = stop->wait();
  corv::host::notify_stopping();
  log(std::string("stopping on ") + signal_name(signal_number));
  iscsi.stop();
  server.stop();
  driver.unload();
  pid_file.reset();
  log("stopped");
  return 0;
}
