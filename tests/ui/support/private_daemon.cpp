/*
 * A real ondrel on folders inside one temporary folder, plus a driver client connected to it. The
 * constructor sets the environment first, then starts the daemon, then opens the client. `ready_`
 * records whether both of the last two worked. The query methods read drive state through
 * app::list_drive_summaries and app::query_drive_summary on that one client. The destructor closes
 * the client before it stops the daemon.
 */
#include "tests/ui/support/private_daemon.h"

#include <QtGlobal>

#include <thread>

#include "tray/app/flows/drive_summary.h"

namespace corv::ui::testing {
namespace {

constexpr auto kSettlePatience = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

}  // namespace

// This relies on `dir_` being declared first, so it exists before the folder paths are taken from
// it.
PrivateDaemon::PrivateDaemon()
    : runtime_(dir_.file("run")),
      state_(dir_.file("state")),
      config_(dir_.file("config")),
      settings_(app::SettingsLocations{dir_.file("config/Corvadel"), dir_.file("state")}) {
  // The program under test finds its folders the way it does in use.
  qputenv("ONDREL_RUNTIME_DIR", QByteArray::fromStdString(runtime_));
  qputenv("ONDREL_STATE_DIR", QByteArray::fromStdString(state_));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_));
  daemon_ = std::make_unique<cli::testing::Daemon>(runtime_, state_, dir_.file("ondrel.log"));
  // When the daemon fails to start, open_driver is never called and `ready_` stays false.
  ready_ = daemon_->start() && driver_.open_driver(runtime_);
}

PrivateDaemon::~PrivateDaemon() {
  driver_.close_driver();
  daemon_->stop();
}

bool PrivateDaemon::set_drives(uint32_t count) {
  uint32_t wanted = count;
  // Asking for the count is not enough. The daemon is then polled until the listing matches.
  if (!driver_.set_drive_count(&wanted)) return false;
  const auto deadline = std::chrono::steady_clock::now() + kSettlePatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<app::DriveSummary> drives = app::list_drive_summaries(driver_);
    // The listing counts only when it has exactly `count` drives and every drive has a nonzero
    // letter. With a count of 0, an empty list passes on the first poll.
    bool lettered = drives.size() == count;
    for (const app::DriveSummary& drive : drives) lettered = lettered && drive.letter != 0;
    if (lettered) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

std::vector<uint32_t> PrivateDaemon::drive_ids() {
  std::vector<uint32_t> ids;
  // The result of list_drives is ignored, so a failed call gives an empty list.
  driver_.list_drives(&ids);
  return ids;
}

std::optional<std::string> PrivateDaemon::image_of(uint32_t drive_id) {
  const std::optional<app::DriveSummary> drive = app::query_drive_summary(driver_, drive_id);
  return drive ? drive->image : std::nullopt;
}

char PrivateDaemon::letter_of(uint32_t drive_id) {
  const std::optional<app::DriveSummary> drive = app::query_drive_summary(driver_, drive_id);
  // 0 stands for both "no letter" and "query failed".
  return drive ? drive->letter : 0;
}

std::string PrivateDaemon::iso_image(const std::string& name) {
  return corv::testing::make_iso9660_image(dir_, name, 1, 8192);
}

}  // namespace corv::ui::testing
