// The CD control driver and ASPI transports against stand-in ports: the
// records they build, the list enlarging and the retries; loading and
// enumerating ASPI with its messages, and setting up the control driver's
// service.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "shared/records/endian.h"
#include "tray/app/device/aspi_loading.h"
#include "tray/app/device/aspi_transport.h"
#include "tray/app/device/cdc_service.h"
#include "tray/app/device/control_driver_transport.h"

namespace corv::app {
namespace {

class StandInControlDriver : public ControlDriverPort {
 public:
  // call hands its own arguments to this. The function may write into the buffer and must set
  // *returned, and its result is what call returns.
  std::function<bool(uint32_t, std::vector<uint8_t>&, uint32_t, uint32_t, uint32_t*)> answer;
  std::vector<std::vector<uint8_t>> inputs;
  bool is_open() const override { return true; }
  bool call(uint32_t code, std::vector<uint8_t>& buffer, uint32_t input_length, uint32_t output_length,
            uint32_t* returned) override {
    // The copy is taken before `answer` runs, so `inputs` holds what was sent and not what came
    // back.
    inputs.emplace_back(buffer.begin(), buffer.begin() + input_length);
    return answer(code, buffer, input_length, output_length, returned);
  }
};

// A list answer with `returned_when_small` of `available` records in the
// first buffer, and all of them in a larger one.
std::function<bool(uint32_t, std::vector<uint8_t>&, uint32_t, uint32_t, uint32_t*)> list_answer(
    uint32_t available, uint32_t returned_when_small) {
  // The reply is an 8-byte header holding the count returned and then the count available. After
  // it come 72-byte records, each with its id at offset 0 and a name of up to 64 bytes at offset
  // 8.
  return [=](uint32_t code, std::vector<uint8_t>& b, uint32_t, uint32_t out, uint32_t* returned) {
    EXPECT_EQ(code, kCdcDriveListCode);
    // Records that fit the output buffer. For 10240 bytes this is (10240 - 8) / 72 = 142, and for
    // 14408 bytes it is exactly 200.
    const uint32_t fits = uint32_t((out - 8) / 72);
    // Only the first buffer size is held to returned_when_small. For available 200 and out 10240,
    // n = min(200, 142, 142) = 142. Once the buffer grows to 14408, n = min(200, 200, 200) = 200.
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

// Each case gives the available count, how many records the first reply carries, whether listing
// succeeds, and the output buffer sizes control_driver_drives asks for, in order.
TEST(ControlDriver, DriveListIsEnlargedOnceWhenMoreAreAvailable) {
  struct Case {
    uint32_t available, returned_when_small;
    bool ok;
    std::vector<uint32_t> sizes;
  };
  // With {3, 3}, all three come back in the first 10240 bytes, so one call is made. With {5, 3},
  // the listing fails with no second call. With {200, 142}, the list grows once to 14408 = 8 + 72
  // * 200, which holds every record.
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
      // Ids are 100 + index, so with 200 available the last one is 299.
      EXPECT_EQ(drives.back().id, 100 + c.available - 1);
      EXPECT_EQ(drives.front().name, "Drive 0");
    }
  }
}

TEST(ControlDriver, CommandBufferAndWhatComesBack) {
  StandInControlDriver port;
  // The reply writes a status at offset 8, a sense key at byte 2 of the area starting at 56, and a
  // data byte at 56 + 18. It then reports the whole input length as returned.
  port.answer = [](uint32_t code, std::vector<uint8_t>& b, uint32_t in, uint32_t, uint32_t* returned) {
    EXPECT_EQ(code, kCdcExecuteCode);
    store_le32(b.data() + 8, 0x41);  // status with a high bit
    b[56 + 2] = 0x02;                // sense key
    b[56 + 18] = 0xAB;               // first data byte
    *returned = in;
    return true;
  };
  bool ready = true, mode = true;
  // `ready` and `mode` are read by the transport at each execute, so the refusal checks below
  // change them after construction.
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
  // What is sent is a 56-byte header, then an 18-byte sense area, then the 8 data bytes. That
  // makes 56 + 18 + 8 = 82, the total the header carries at offset 4.
  ASSERT_EQ(in.size(), 56u + 18 + 8);
  EXPECT_EQ(load_le32(in.data()), 7u);
  EXPECT_EQ(load_le32(in.data() + 4), 82u);
  EXPECT_EQ(load_le32(in.data() + 12), 7200u);
  EXPECT_EQ(load_le32(in.data() + 20), 8u);
  // Data starts at offset 74 = 56 + 18, right after the sense area, whose offset 56 is stored at
  // 32.
  EXPECT_EQ(load_le32(in.data() + 24), 74u);
  EXPECT_EQ(load_le32(in.data() + 28), 18u);
  EXPECT_EQ(load_le32(in.data() + 32), 56u);
  EXPECT_EQ(load_le32(in.data() + 36), 10u);
  EXPECT_EQ(in[40], 0x28);
  EXPECT_EQ(in[74], 1) << "the caller's data is copied in";
  EXPECT_EQ(r.status, 0x41u);
  EXPECT_TRUE(cdc_status_ok(r.status));
  EXPECT_EQ(sense[2], 2);
  // Both the sense key and the data byte come back into the caller's own buffers, from the reply's
  // sense and data areas.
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
    // Sends are counted from 1, so a `succeed_on` of 0 is never reached.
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
  // Sense key 3 is retried until 12 sends have failed. Sense key 6 (unit attention) stops after
  // the first send. Success on the third send stops the retries at 3.
  for (const Case& c : {Case{"keeps failing", 0, 3, false, 12}, Case{"unit attention", 0, 6, false, 1},
                        Case{"third time", 3, 3, true, 3}}) {
    SCOPED_TRACE(c.name);
    StandInAspi port;
    port.succeed_on = c.succeed_on;
    port.sense_key = c.sense_key;
    AspiTransport transport(port);
    CDC_SCSI_REQUEST r;
    r.cdb_length = 6;
    // The address carries the adapter in its high 16 bits and the target in its low 16, so
    // 0x00020005 is adapter 2, target 5.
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

// An ASPI manager with adapters of chosen targets: `devices[adapter][target]`
// is the device type SC_GET_DEV_TYPE reports (0xFF: no device), and INQUIRY
// answers with `inquiry_type` as peripheral type.
class StandInAspiManager : public AspiManager, public AspiPort {
 public:
  // load succeeds once the running load count exceeds this. With 1, the first load fails and the
  // second passes.
  int loads_failing = 0;     // the first loads that fail
  bool carries_files = false;
  // The cases read the high byte as the status and the low byte as the adapter count. 0x0102 is
  // status 1 with two adapters, and 0xE800 is status 0xE8, shown as 232(E8).
  uint32_t support = 0x0100;  // SS_COMP, no adapter
  std::vector<std::vector<uint8_t>> devices;
  std::vector<uint8_t> unique_target_count;  // byte 3 of each adapter's unique bytes
  uint8_t inquiry_type = 5;

  int loads = 0, installs = 0;
  std::vector<std::array<uint32_t, 4>> timeouts;  // adapter, target, lun, value
  std::vector<uint32_t> inquired;                 // addresses INQUIRY went to

  bool load() override { return ++loads > loads_failing; }
  bool install_carried_files() override {
    ++installs;
    return carries_files;
  }
  uint32_t support_info() override { return support; }
  uint8_t set_timeouts(uint8_t adapter, uint8_t target, uint8_t lun, uint32_t timeout) override {
    timeouts.push_back({adapter, target, lun, timeout});
    return kAspiStatusComplete;
  }
  uint8_t adapter_inquiry(uint8_t adapter, std::array<uint8_t, 16>* unique) override {
    // Adapters beyond the `devices` table fail with status 4.
    if (adapter >= devices.size()) return 4;
    unique->fill(0);
    (*unique)[3] = unique_target_count.at(adapter);
    return kAspiStatusComplete;
  }
  uint8_t device_type(uint8_t adapter, uint8_t target, uint8_t, uint8_t* type) override {
    // Unknown adapters or targets, and targets marked 0xFF, fail with status 4, so no type is
    // reported for them.
    if (adapter >= devices.size() || target >= devices[adapter].size() || devices[adapter][target] == 0xFF) return 4;
    *type = devices[adapter][target];
    return kAspiStatusComplete;
  }
  AspiPort& port() override { return *this; }
  // Each INQUIRY is logged as (adapter << 16 | target). It answers with the peripheral type in
  // byte 0 and a 24-byte vendor and product text at offset 8.
  void send_and_wait(AspiExecRequest& r) override {
    inquired.push_back(uint32_t(r.adapter) << 16 | r.target);
    EXPECT_EQ(r.cdb[0], 0x12);
    std::memset(r.data, 0, r.data_length);
    r.data[0] = inquiry_type;
    std::memcpy(r.data + 8, "VENDOR  PRODUCT OF TEST ", 24);
    r.status = kAspiStatusComplete;
  }
};

TEST(Aspi, LoadingShowsItsMessagesAndSetsTheTimeouts) {
  struct Case {
    const char* name;
    int loads_failing;
    bool carries_files;
    uint32_t support;
    bool ok;
    std::vector<std::pair<std::string, std::string>> messages;
  };
  // Carried files are written only after a failed load. If a load fails and no files are carried,
  // the missing text is shown. If the load still fails after writing them, the same text is shown.
  // A bad support status shows the start-failed text with the status in decimal and hex.
  const Case cases[] = {
      {"loads at once", 0, false, 0x0102, true, {}},
      {"loads after the carried files are written", 1, true, 0x0101, true, {}},
      {"missing, no files carried", 1, false, 0x0101, false, {{kAspiMissingText, "ERROR"}}},
      {"missing even after writing the files", 2, true, 0x0101, false, {{kAspiMissingText, "ERROR"}}},
      {"no adapter", 0, false, 0x0100, false, {{kAspiStartFailedText, "1(01)"}}},
      {"no adapters status", 0, false, 0xE800, false, {{kAspiStartFailedText, "232(E8)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInAspiManager manager;
    manager.loads_failing = c.loads_failing;
    manager.carries_files = c.carries_files;
    manager.support = c.support;
    std::vector<std::pair<std::string, std::string>> shown;
    const bool ok = load_aspi(manager, [&](const std::string& text, const std::string& caption) {
      shown.emplace_back(text, caption);
    });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(shown, c.messages);
    // A failed load leads to exactly one install, and a load that works at once leads to none.
    EXPECT_EQ(manager.installs, c.loads_failing > 0 ? 1 : 0) << "the files are written once, after a failed load";
    if (c.ok) {
      EXPECT_EQ(manager.timeouts, (std::vector<std::array<uint32_t, 4>>{{255, 255, 255, 14400}}));
    } else {
      EXPECT_TRUE(manager.timeouts.empty());
    }
  }
}

TEST(Aspi, EnumerationAddsTheCdromTargetsOfEveryAdapter) {
  StandInAspiManager manager;
  manager.support = 0x0102;  // two adapters
  // Adapter 0 reports 16 targets: a disk at 1, CD-ROMs at 3 and 12.
  // Adapter 1 reports 5 (read as 8): a CD-ROM at 7, one at 9 that is never asked for.
  manager.devices = {std::vector<uint8_t>(16, 0xFF), std::vector<uint8_t>(10, 0xFF)};
  manager.devices[0][1] = 0;
  manager.devices[0][3] = 5;
  manager.devices[0][12] = 5;
  manager.devices[1][7] = 5;
  manager.devices[1][9] = 5;
  // Adapter 1 has 10 target slots, but its reported 5 is taken as 8, so target 9 is never probed.
  manager.unique_target_count = {16, 5};
  std::vector<AspiDrive> drives;
  ASSERT_TRUE(enumerate_aspi_drives(manager, &drives));
  ASSERT_EQ(drives.size(), 3u);
  // Addresses are adapter << 16 | target. 0x0000000C is adapter 0, target 12, and 0x00010007 is
  // adapter 1, target 7.
  EXPECT_EQ(drives[0].address, 0x00000003u);
  EXPECT_EQ(drives[1].address, 0x0000000Cu);
  EXPECT_EQ(drives[2].address, 0x00010007u);
  EXPECT_EQ(drives[0].name, "VENDOR  PRODUCT OF TEST ");
  EXPECT_EQ(manager.inquired, (std::vector<uint32_t>{0x3, 0xC, 0x10007})) << "INQUIRY only for type 5";

  // A target whose INQUIRY says it is no CD-ROM after all is left out.
  manager.inquiry_type = 0;
  ASSERT_TRUE(enumerate_aspi_drives(manager, &drives));
  EXPECT_TRUE(drives.empty());

  // Status SS_NO_ADAPTERS is an empty list; any other failure status fails.
  manager.support = 0xE800;
  EXPECT_TRUE(enumerate_aspi_drives(manager, &drives));
  EXPECT_TRUE(drives.empty());
  // Status 4 with two adapters counts as a failure, unlike the 0xE8 status just above.
  manager.support = 0x0402;
  EXPECT_FALSE(enumerate_aspi_drives(manager, &drives));
}

class StandInServices : public ServiceManager {
 public:
  bool found = true, manager_opens = true, exists = true, creatable = true, starts = true;
  ServiceState state = ServiceState::kStopped;
  // The system folder, which the cases use both with and without a trailing backslash.
  std::string folder = "C:\\WINNT\\system32";
  std::vector<std::string> calls;

  bool functions_found() override { return found; }
  bool open_manager() override {
    calls.push_back("open manager");
    return manager_opens;
  }
  bool open_service(const std::string& name) override {
    calls.push_back("open " + name);
    return exists;
  }
  bool create_service(const std::string& name, const std::string& display, const std::string& path) override {
    calls.push_back("create " + name + "|" + display + "|" + path);
    return creatable;
  }
  ServiceState query_state() override { return state; }
  bool start_service() override {
    calls.push_back("start");
    return starts;
  }
  void close_service() override { calls.push_back("close service"); }
  void close_manager() override { calls.push_back("close manager"); }
  std::string system_folder() override { return folder; }
  bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) override {
    calls.push_back("write " + path + " " + std::to_string(bytes.size()));
    return true;
  }
  void delete_file(const std::string& path) override { calls.push_back("delete " + path); }
};

TEST(ControlDriverService, IsCreatedStartedAndItsCarriedFileRemovedAgain) {
  using Calls = std::vector<std::string>;
  const std::vector<uint8_t> driver(3, 0xCD);
  struct Case {
    const char* name;
    std::function<void(StandInServices&)> set_up;
    bool carried;
    bool ok;
    Calls calls;
  };
  // A running service is only opened and closed. A missing service is created, the carried driver
  // is written under the system folder, and after starting, that written file is deleted. When
  // creation fails, only the manager is closed. Without the service functions, nothing is called
  // at all.
  const Case cases[] = {
      {"already running", [](StandInServices& s) { s.state = ServiceState::kRunning; }, true, true,
       {"open manager", "open cdc", "close service", "close manager"}},
      {"created, started with the carried driver", [](StandInServices& s) { s.exists = false; }, true, true,
       {"open manager", "open cdc", "create cdc|CDRom Control|System32\\DRIVERS\\cdc.sys",
        "write C:\\WINNT\\system32\\Drivers\\cdc.sys 3", "start", "close service",
        "delete C:\\WINNT\\system32\\Drivers\\cdc.sys", "close manager"}},
      {"a driver file already in place stays", [](StandInServices& s) { s.folder = "C:\\WINNT\\system32\\"; },
       false, true, {"open manager", "open cdc", "start", "close service", "close manager"}},
      {"start fails", [](StandInServices& s) { s.starts = false; }, false, false,
       {"open manager", "open cdc", "start", "close service", "close manager"}},
      {"cannot be created", [](StandInServices& s) { s.exists = s.creatable = false; }, true, false,
       {"open manager", "open cdc", "create cdc|CDRom Control|System32\\DRIVERS\\cdc.sys", "close manager"}},
      {"no service functions", [](StandInServices& s) { s.found = false; }, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInServices services;
    c.set_up(services);
    // The carried driver is the 3-byte `driver` buffer. When no driver is carried, no file is
    // written or deleted.
    EXPECT_EQ(install_and_start_cdc(services, c.carried ? std::optional(driver) : std::nullopt), c.ok);
    EXPECT_EQ(services.calls, c.calls);
  }
  // A trailing backslash on the folder gives the same path, with no doubled separator.
  EXPECT_EQ(cdc_driver_path("C:\\WIN"), "C:\\WIN\\Drivers\\cdc.sys");
  EXPECT_EQ(cdc_driver_path("C:\\WIN\\"), "C:\\WIN\\Drivers\\cdc.sys");
}

}  // namespace
}  // namespace corv::app
