#pragma once
// A test with its own ondrel daemon on private runtime and state folders,
// started before the test and stopped with SIGTERM after it (an orderly stop
// must end with status 0), and one ISO image made once per test program.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/daemon/daemon_client.h"
#include "tests/daemon/daemon_process.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::daemon_test {

class DaemonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    images_ = new corv::testing::TempDir();
    iso_path_ = corv::testing::make_iso9660_image(*images_, "disc.iso");
    iso_bytes_ = new std::vector<uint8_t>(corv::testing::read_file(iso_path_));
  }
  static void TearDownTestSuite() {
    delete iso_bytes_;
    delete images_;
    iso_bytes_ = nullptr;
    images_ = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(iso_path_.empty()) << "xorriso could not make the fixture image";
    daemon_ = std::make_unique<DaemonProcess>(dir_.file("run"), dir_.file("state"), dir_.file("ondrel.log"));
    ASSERT_TRUE(daemon_->start()) << daemon_->log();
    client_ = daemon_->connect();
    ASSERT_NE(client_, nullptr);
  }

  void TearDown() override {
    client_.reset();
    if (daemon_->running()) {
      EXPECT_EQ(daemon_->stop(SIGTERM), 0) << daemon_->log();
    }
  }

  // Stops the daemon in order and starts it again on the same folders.
  void restart() {
    client_.reset();
    ASSERT_EQ(daemon_->stop(SIGTERM), 0) << daemon_->log();
    ASSERT_TRUE(daemon_->start()) << daemon_->log();
    client_ = daemon_->connect();
    ASSERT_NE(client_, nullptr);
  }

  DaemonProcess& daemon() { return *daemon_; }
  ControlClient& client() { return *client_; }
  uint32_t first_drive_id() {
    const std::vector<uint32_t> ids = list_drives(client());
    return ids.empty() ? 0 : ids.front();
  }

  static const std::string& iso_path() { return iso_path_; }
  static const std::vector<uint8_t>& iso_bytes() { return *iso_bytes_; }
  static corv::testing::TempDir& images() { return *images_; }
  std::vector<uint8_t> iso_sectors(uint32_t lba, uint32_t count) const {
    return {iso_bytes_->begin() + lba * 2048, iso_bytes_->begin() + (lba + count) * 2048};
  }

  corv::testing::TempDir dir_;
  std::unique_ptr<DaemonProcess> daemon_;
  std::unique_ptr<ControlClient> client_;

 private:
  static inline corv::testing::TempDir* images_ = nullptr;
  static inline std::string iso_path_;
  static inline std::vector<uint8_t>* iso_bytes_ = nullptr;
};

}  // namespace ondrel::daemon_test
