#pragma once
// A test with the driver freshly loaded on a private state folder, and one ISO
// image (made once per test program by xorriso) to mount.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/control/loaded_driver.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::control_test {

class ControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    images_ = new corv::testing::TempDir();
    iso_path_ = corv::testing::make_iso9660_image(*images_, "disc.iso");
  }
  static void TearDownTestSuite() {
    delete images_;
    images_ = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(iso_path_.empty()) << "xorriso could not make the fixture image";
    driver_ = std::make_unique<LoadedDriver>(state_.path());
    ASSERT_TRUE(driver_->ok());
  }
  void TearDown() override { driver_.reset(); }

  LoadedDriver& driver() { return *driver_; }
  // Identifier of the drive in slot 0 (the default drive of a first start).
  uint32_t first_drive_id() {
    DriveRef drive = driver_->drive_in_slot(0);
    return drive ? drive->drive_id() : 0;
  }

  static const std::string& iso_path() { return iso_path_; }
  static corv::testing::TempDir& images() { return *images_; }

  corv::testing::TempDir state_;
  std::unique_ptr<LoadedDriver> driver_;

 private:
  static inline corv::testing::TempDir* images_ = nullptr;
  static inline std::string iso_path_;
};

}  // namespace ondrel::control_test
