// The persistent hive under a writer that dies at any moment, and under two
// processes writing at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shared/hive/registry.h"
#include "tests/platform/temp_folder.h"

namespace corv::platform {
namespace {

// The key path every writer opens. SetUp creates it once in the parent, so a forked child only
// opens it, and a failed open makes the child exit with code 2.
constexpr const char* kKeyPath = "\\Registry\\Machine\\System\\Services\\ondrel\\parameters";

// Forks a child that runs `body` with its own registry on `folder` and exits;
// the child never returns into the test.
template <class Body>
pid_t fork_writer(const std::string& folder, Body body) {
  // After the fork, the child builds its own Registry on the same folder instead of using the
  // parent's objects, so the two processes share only the files on disk. _exit leaves the child
  // without running gtest teardown or atexit handlers. It exits with 0 once body returns.
  pid_t pid = ::fork();
  if (pid == 0) {
    std::unique_ptr<Registry> registry;
    std::unique_ptr<RegistryKey> key;
    if (!nt_success(Registry::create(folder, &registry)) || !nt_success(registry->open_key(kKeyPath, &key))) {
      ::_exit(2);
    }
    body(*key);
    ::_exit(0);
  }
  return pid;
}

// Waits for the child for at most `limit`; kills it when it takes longer.
int reap(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls with WNOHANG every 2 ms instead of blocking, so a child that hangs past the deadline can
  // be killed. In that case the caller gets -1 instead of the wait status.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status;
}

class HiveUnderStress : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    hive_ = folder_.path() + "/registry";
    ASSERT_EQ(Registry::create(hive_, &registry_), STATUS_SUCCESS);
    ASSERT_EQ(registry_->create_key_path(kKeyPath), STATUS_SUCCESS);
    ASSERT_EQ(registry_->open_key(kKeyPath, &key_), STATUS_SUCCESS);
  }
  testing::TempFolder folder_;
  std::string hive_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<RegistryKey> key_;
};

TEST_F(HiveUnderStress, AValueRewrittenByAKilledWriterIsAlwaysTheOldOrTheNew) {
  // Different sizes and bytes, so that any mix of the two shows.
  const std::vector<uint8_t> old_value(3000, 'A');
  const std::vector<uint8_t> new_value(5003, 'B');
  ASSERT_EQ(key_->set_value("0", REG_BINARY, old_value), STATUS_SUCCESS);
  // A fixed seed gives the same kill delays, from 0 to 14999 microseconds, on every run.
  std::mt19937 random(12345);
  for (int round = 0; round < 25; ++round) {
    pid_t pid = fork_writer(hive_, [&](RegistryKey& key) {
      for (uint32_t i = 0;; ++i) {
        // Even i writes the 5003 'B' bytes as REG_BINARY. Odd i writes the 3000 'A' bytes as
        // REG_DWORD. The loop never ends, so the child stops only when it gets SIGKILL.
        key.set_value("0", i % 2 == 0 ? REG_BINARY : REG_DWORD, i % 2 == 0 ? new_value : old_value);
      }
    });
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
    ::kill(pid, SIGKILL);
    int status = reap(pid, std::chrono::seconds(10));
    // The child must have died from the signal. An exit code here, such as 2 for a failed open,
    // means no write was ever interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    StoredValue value;
    ASSERT_EQ(key_->read_value("0", &value), STATUS_SUCCESS) << "round " << round;
    // The type is checked only for the new bytes: the old bytes are stored both as REG_BINARY (the
    // first write) and as REG_DWORD (odd rounds).
    if (value.data == new_value) {
      EXPECT_EQ(value.type, REG_BINARY);
    } else {
      ASSERT_EQ(value.data, old_value) << "round " << round << ": a torn value of " << value.data.size() << " bytes";
    }
    // Whatever the writer left half done is never listed.
    std::vector<uint8_t> buffer(64);
    uint32_t needed = 0;
    // Only value "0" exists, so index 1 must be past the end. A leftover half-written entry would
    // show up here as a second value.
    EXPECT_EQ(key_->enumerate_value(1, KeyValueInformationClass::kBasic, buffer, &needed), STATUS_NO_MORE_ENTRIES);
  }
}

TEST_F(HiveUnderStress, TwoProcessesWritingTheSameKeyKeepEachOthersValues) {
  constexpr int kEach = 60;
  pid_t pid = fork_writer(hive_, [](RegistryKey& key) {
    for (int i = 0; i < kEach; ++i) {
      const uint8_t byte = uint8_t(i);
      // A failed write makes the child exit with code 3, which fails the WEXITSTATUS check after
      // reaping.
      if (!nt_success(key.set_value("child " + std::to_string(i), REG_BINARY, {&byte, 1}))) ::_exit(3);
    }
  });
  ASSERT_GT(pid, 0);
  for (int i = 0; i < kEach; ++i) {
    const uint8_t byte = uint8_t(i);
    ASSERT_EQ(key_->set_value("parent " + std::to_string(i), REG_BINARY, {&byte, 1}), STATUS_SUCCESS);
  }
  int status = reap(pid, std::chrono::seconds(30));
  // The child is reaped before any read, so all 60 of its writes are finished when the parent's
  // own registry object reads them back from disk.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (const char* who : {"child ", "parent "}) {
    for (int i = 0; i < kEach; ++i) {
      StoredValue value;
      ASSERT_EQ(key_->read_value(who + std::to_string(i), &value), STATUS_SUCCESS) << who << i;
      EXPECT_EQ(value.data, std::vector<uint8_t>{uint8_t(i)});
    }
  }
}

}  // namespace
}  // namespace corv::platform
