// The CD control driver and ASPI transports against stand-in ports: the
// records they build, the list enlarging and the retries.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "shared/records/endian.h"
#include "tray/app/device/aspi_transport.h"
#include "tray/app/device/control_driver_transport.h"

namespace corv::app {
namespace {

class StandInControlDriver : public ControlDriverPort {
 public:
  std::function<bool(uint32_t, std::vector<uint8_t>&, uint32_t, uint32_t, uint32_t*)> answer;
  std::vector<std::vector<uint8_t>> inputs;
  bool is_open() const override { return true; }
  bool call(uint32_t code, std::vector<uint8_t>& buffer, uint32_t input_length, uint32_t output_length,
            uint32_t* returned) override {
    inputs.emplace_back(buffer.begin(), buffer.begin() + input_length);
    return answer(code, buffer, input_length, output_length, returned);
  }
};

// A list answer with `returned_when_small` of `available` records in the
// first buffer, and all of them in a larger one.
std::function<bool(uint32_t, std::vector<uint8_t>&, uint32_t, uint32_t, uint32_t*)> list_answer(
    uint32_t available, uint32_t returned_when_small) {
  return [=](uint32_t code, std::vector<uint8_t>& b, uint32_t, uint32_t out, uint32_t* returned) {
    EXPECT_EQ(code, kCdcDriveListCode);
    const uint32_t fits = uint32_t((out - 8) / 72);
    const uint32_t n = std::min({available, fits, out == kCdcFirstListBuffer ? returned_when_small : available});
    store_le32(b.data(), n);
    store_le32(b.data() + 4, available);
    for (uint32_t i = 0; i < n; ++i) {
      store_le32(b.data() + 8 + 72 * i, 100 + i);
      std::snprintf(reinterpret_cast<char*>(b.data() + 16 + 72 * i), 64, "Drive %u", i);
    }
    *returned = 8 + 72 * n;
    return true;
  };
}

TEST(ControlDriver, DriveListIsEnlargedOnceWhenMoreAreAvailable) {
  struct Case {
    uint32_t available, returned_when_small;
    bool ok;
    std::vector<uint32_t> sizes;
  };
  const Case cases[] = {
      {3, 3, true, {10240}},
      {5, 3, false, {10240}},  // 368 bytes would have fitted: an inconsistent answer
      {200, 142, true, {10240, 14408}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    StandInControlDriver port;
    port.answer = list_answer(c.available, c.returned_when_small);
    std::vector<ControlDriverDrive> drives;
    std::vector<uint32_t> sizes;
    EXPECT_EQ(control_driver_drives(port, &drives, &sizes), c.ok);
    EXPECT_EQ(sizes, c.sizes);
    if (c.ok) {
      ASSERT_EQ(drives.size(), c.available);
      EXPECT_EQ(drives.back().id, 100 + c.available - 1);
      EXPECT_EQ(drives.front().name, "Drive 0");
    }
  }
}

TEST(ControlDriver, CommandBufferAndWhatComesBack) {
  StandInControlDriver port;
  port.answer = [](uint32_t code, std::vector<uint8_t>& b, uint32_t in, uint32_t, uint32_t* returned) {
    EXPECT_EQ(code, kCdcExecuteCode);
    store_le32(b.data() + 8, 0x41);  // status with a high bit
    b[56 + 2] = 0x02;                // sense key
    b[56 + 18] = 0xAB;               // first data byte
    *returned = in;
    return true;
  };
  bool ready = true, mode = true;
  ControlDriverTransport transport(port, ready, mode);
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t sense[18] = {};
  CDC_SCSI_REQUEST r;
  r.data = data;
  r.data_length = sizeof data;
  r.sense = sense;
  r.sense_length = 18;
  r.cdb_length = 10;
  r.cdb[0] = 0x28;
  ASSERT_TRUE(transport.execute(7, r));
  const std::vector<uint8_t>& in = port.inputs.back();
  ASSERT_EQ(in.size(), 56u + 18 + 8);
  EXPECT_EQ(load_le32(in.data()), 7u);
  EXPECT_EQ(load_le32(in.data() + 4), 82u);
  EXPECT_EQ(load_le32(in.data() + 12), 7200u);
  EXPECT_EQ(load_le32(in.data() + 20), 8u);
  EXPECT_EQ(load_le32(in.data() + 24), 74u);
  EXPECT_EQ(load_le32(in.data() + 28), 18u);
  EXPECT_EQ(load_le32(in.data() + 32), 56u);
  EXPECT_EQ(load_le32(in.data() + 36), 10u);
  EXPECT_EQ(in[40], 0x28);
  EXPECT_EQ(in[74], 1) << "the caller's data is copied in";
  EXPECT_EQ(r.status, 0x41u);
  EXPECT_TRUE(cdc_status_ok(r.status));
  EXPECT_EQ(sense[2], 2);
  EXPECT_EQ(data[0], 0xAB);

  // Refused without sending: not ready, not in control-driver mode, a wrong
  // record size, drive 0.
  const std::size_t sent = port.inputs.size();
  ready = false;
  EXPECT_FALSE(transport.execute(7, r));
  ready = true;
  mode = false;
  EXPECT_FALSE(transport.execute(7, r));
  mode = true;
  EXPECT_FALSE(transport.execute(0, r));
  r.size = 48;
  EXPECT_FALSE(transport.execute(7, r));
  EXPECT_EQ(port.inputs.size(), sent);
}

class StandInAspi : public AspiPort {
 public:
  int sends = 0;
  int succeed_on = 0;  // 0: never
  uint8_t sense_key = 3;
  AspiExecRequest last;
  void send_and_wait(AspiExecRequest& r) override {
    ++sends;
    last = r;
    if (sends == succeed_on) {
      r.status = kAspiStatusComplete;
      r.sense[2] = 0;
      return;
    }
    r.status = 4;  // SS_ERR
    r.target_status = kTargetStatusCheckCondition;
    r.sense[2] = sense_key;
  }
};

TEST(Aspi, RetriesUpToTwelveTimesButNotAfterUnitAttention) {
  struct Case {
    const char* name;
    int succeed_on;
    uint8_t sense_key;
    bool ok;
    int sends;
  };
  for (const Case& c : {Case{"keeps failing", 0, 3, false, 12}, Case{"unit attention", 0, 6, false, 1},
                        Case{"third time", 3, 3, true, 3}}) {
    SCOPED_TRACE(c.name);
    StandInAspi port;
    port.succeed_on = c.succeed_on;
    port.sense_key = c.sense_key;
    AspiTransport transport(port);
    CDC_SCSI_REQUEST r;
    r.cdb_length = 6;
    EXPECT_EQ(transport.execute(0x00020005, r), c.ok);
    EXPECT_EQ(port.sends, c.sends);
    EXPECT_EQ(port.last.adapter, 2);
    EXPECT_EQ(port.last.target, 5);
    EXPECT_EQ(port.last.flags, kAspiDirectionIn | kAspiEventNotify);
    if (c.ok) {
      EXPECT_EQ(r.status, 1u);
    }
  }
}

}  // namespace
}  // namespace corv::app
