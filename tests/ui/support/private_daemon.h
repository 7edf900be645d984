#pragma once
// A real ondrel on private folders for the window tests: runtime, state,
// settings and scratch folders inside one fresh temporary folder, the
// environment pointed at them (so that the program's own folder lookups find
// them), and a driver client connected to the daemon.
#include <chrono>
#include <memory>
#include <string>

#include "tests/corvadelctl/processes.h"
#include "tests/support/disc_fixtures.h"
#include "tray/app/client/settings_store.h"
#include "tray/app/client/zvxdapi.h"
#include "tray/app/flows/reader_uif_mount_steps.h"
#include "tray/ui/tray/main_form.h"

namespace corv::ui::testing {

inline constexpr char kCorvadelPath[] = CORVADEL_BINARY_DIR "/tray/ui/corvadel";

class PrivateDaemon {
 public:
  PrivateDaemon();
  ~PrivateDaemon();

  // Whether the daemon runs and the client is connected.
  bool ready() const { return ready_; }
  std::string log() const { return daemon_->log(); }

  // Sets the drive count and waits until the daemon lists that many drives,
  // each with a letter. False when it did not within 30 s.
  bool set_drives(uint32_t count);
  // The drives' identifiers in list order.
  std::vector<uint32_t> drive_ids();
  // The drive's mounted image, or nothing (also when the query fails).
  std::optional<std::string> image_of(uint32_t drive_id);
  char letter_of(uint32_t drive_id);

  // An ISO 9660 image in the scratch folder (made by xorriso).
  std::string iso_image(const std::string& name);
  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& runtime_directory() const { return runtime_; }

  app::Zvxdapi& driver() { return driver_; }
  const app::SettingsStore& settings() const { return settings_; }
  app::UifMountSteps& uif() { return uif_; }
  MainFormServices services() { return {driver_, settings_, uif_}; }

 private:
  corv::testing::TempDir dir_;
  std::string runtime_;
  std::string state_;
  std::string config_;
  std::unique_ptr<cli::testing::Daemon> daemon_;
  app::Zvxdapi driver_;
  app::SettingsStore settings_;
  app::ReaderUifMountSteps uif_;
  bool ready_ = false;
};

}  // namespace corv::ui::testing
