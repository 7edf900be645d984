// ondrel: the virtual drive daemon. It loads the driver core into the kernel
// stand-in (driver entry, then the root device: AddDevice, start, restore of
// the saved drives) and serves the control sockets "ondrel" and "ondrel0"
// until SIGTERM or SIGINT; then it stops in order: the sockets close (requests
// still pending are cancelled, devices opened get cleanup and close), what is
// left in the request queue is cancelled, the worker stops, and the kernel
// stand-in goes. The drives' saved records stay for the next start.
//
//   ondrel [--runtime-dir DIR] [--state-dir DIR] [--record-key-file FILE]
//
// Messages go to standard error. Exit status: 0 after an orderly stop, 1 when
// the daemon cannot start (another one answers, a folder cannot be made, the
// driver fails to load), 2 for a bad command line.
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
#include "driver/host/runtime_directory.h"
#include "driver/host/server/control_server.h"
#include "driver/host/socket/socket_io.h"
#include "driver/host/stop_signals.h"
#include "driver/iscsi/target/iscsi_target.h"
#include "driver/platform/kernel.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "driver/platform/state_directory.h"

namespace {

constexpr std::string_view kServiceName = "ondrel";
constexpr char kUsage[] =
    "usage: ondrel [--runtime-dir DIR] [--state-dir DIR] [--record-key-file FILE]\n"
    "  --runtime-dir DIR      folder of the control sockets (default: $ONDREL_RUNTIME_DIR,\n"
    "                         else $XDG_RUNTIME_DIR/ondrel, else /run/ondrel)\n"
    "  --state-dir DIR        folder of the saved drives (default: $ONDREL_STATE_DIR,\n"
    "                         else $XDG_STATE_HOME/ondrel, else ~/.local/state/ondrel)\n"
    "  --record-key-file FILE 16 hex digits: the key the saved drive records are\n"
    "                         enciphered with (default: the driver's built-in key)\n";

void log(const std::string& text) { std::fprintf(stderr, "ondrel: %s\n", text.c_str()); }

struct Options {
  std::string runtime_directory;
  std::string state_directory;
  std::string record_key_file;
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
    } else if (std::string* iscsi_value = options.iscsi.slot(arg)) {
      value = iscsi_value;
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
  const std::string lock_path = runtime_directory + "/" + std::string(corv::host::kLockFileName);
  const int fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (held) return "another ondrel runs on " + runtime_directory;
  }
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
    default:
      return "a stop request";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parse_options(argc, argv);
  if (!options) return 2;

  ondrel::DriverConfig config;
  if (!options->record_key_file.empty() && !read_record_key(options->record_key_file, &config.record_key)) {
    log("cannot read a key of 16 hex digits from " + options->record_key_file);
    return 2;
  }

  corv::iscsi::TargetConfig iscsi_config;
  std::string iscsi_error;
  if (!corv::iscsi::resolve_target_config(options->iscsi, &iscsi_config, &iscsi_error)) {
    log(iscsi_error);
    return 2;
  }

  // A peer that hangs up must not end the daemon in the middle of an answer.
  ::signal(SIGPIPE, SIG_IGN);
  // From here a stop signal waits for the orderly stop instead of killing.
  std::unique_ptr<corv::host::StopSignals> stop = corv::host::StopSignals::install();
  if (!stop) {
    log("cannot install the stop signal handlers");
    return 1;
  }

  if (std::optional<std::string> running = live_daemon(options->runtime_directory)) {
    log("not started: " + *running);
    return 1;
  }

  LoadedDriver driver;
  std::string step;
  const corv::NTSTATUS loaded = driver.load(options->state_directory, config, &step);
  if (loaded != corv::STATUS_SUCCESS) {
    char status[16];
    std::snprintf(status, sizeof status, "0x%08X", unsigned(loaded));
    log("not started: " + step + " failed with status " + status + " (state in " + options->state_directory + ")");
    return 1;
  }

  corv::host::ControlServer server(driver.kernel(), options->runtime_directory);
  std::string message;
  switch (server.start(&message)) {
    case corv::host::ServerStart::kStarted:
      break;
    case corv::host::ServerStart::kAlreadyRunning:
      log("not started: " + message);
      return 1;
    case corv::host::ServerStart::kFailed:
      log("not started: " + message);
      return 1;
  }
  log("serving on " + options->runtime_directory + " (state in " + options->state_directory + ")");
  corv::iscsi::IscsiTarget iscsi(driver.kernel(), iscsi_config, options->runtime_directory);
  if (iscsi_config.enabled) {
    log(iscsi.start(&message) ? "iSCSI target on " + iscsi.portal() : "iSCSI target not started: " + message);
  }

  const int signal_number = stop->wait();
  log(std::string("stopping on ") + signal_name(signal_number));
  iscsi.stop();
  server.stop();
  driver.unload();
  log("stopped");
  return 0;
}
