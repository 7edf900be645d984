#pragma once
// A driver client connected to a fake control socket in a fresh folder.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/disc_fixtures.h"
#include "tests/tray_app/fake_driver_server.h"
#include "tray/app/client/zvxdapi.h"

namespace corv::app::testing {

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<FakeDriverServer>(dir_.path());
    ASSERT_TRUE(server_->listening());
    ASSERT_TRUE(client_.open_driver(dir_.path()));
  }

  corv::testing::TempDir dir_;
  std::unique_ptr<FakeDriverServer> server_;
  Zvxdapi client_;
};

}  // namespace corv::app::testing
