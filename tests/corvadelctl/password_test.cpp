// Passwords of protected UIF images: from --password-file or from the
// terminal without echo, never from the command line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "shared/uif/key_derivation.h"
#include "shared/uif/trailer.h"
#include "tests/corvadelctl/ctl_fixture.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace corv::cli::testing {
namespace {

// The phrase the image is protected with in SetUp; tests that expect a mount answer with it, and
// tests that expect refusal answer with other text.
constexpr char kPassword[] = "open sesame";

// Feeds the writer 131072 bytes of a pattern derived from the byte offset; at_ carries the offset
// between calls, so chunked reads continue the same sequence.
class ZeroSource final : public UifWriteSource {
 public:
  bool total_size(uint64_t* out) override {
    *out = kBytes;
    return true;
  }
  bool read_next(uint8_t* out, size_t length) override {
    // Byte value is offset*13/7 cut to 8 bits: offset 7 gives 13, offset 140 gives 1820/7 = 260,
    // stored as 4.
    for (size_t i = 0; i < length; ++i) out[i] = uint8_t((at_ + i) * 13 / 7);
    at_ += length;
    return true;
  }

 private:
  // 64 blocks of 2048 bytes.
  static constexpr uint64_t kBytes = 64 * 2048;
  uint64_t at_ = 0;
};

class PasswordTest : public CtlTest {
 protected:
  // The protected image is written before the daemon starts, so every test begins with it on disk
  // and a running daemon.
  void SetUp() override {
    CtlTest::SetUp();
    image_ = dir_.file("protected.uif");
    std::unique_ptr<FileWriteTarget> target = FileWriteTarget::create(image_);
    ASSERT_TRUE(target);
    ZeroSource source;
    UifFormatWriteParams params;
    params.threads = 1;
    params.flags = kUifFlagPassword;
    // The key is derived from kPassword here, and kUifFlagPassword marks the image as needing it,
    // so only that phrase opens it.
    params.password_key = des_schedules_for_phrase(kPassword);
    ASSERT_EQ(write_uif_container(source, *target, params), UifWriteResult::kOk);
    start_daemon();
  }
  // Always writes to the same path "password", so a second call in one test replaces the first
  // file's content.
  std::string password_file(const std::string& content) {
    const std::string path = dir_.file("password");
    EXPECT_TRUE(corv::testing::write_file(path, std::vector<uint8_t>(content.begin(), content.end())));
    return path;
  }
  std::string image_;
};

TEST_F(PasswordTest, WrongPasswordFromAFileIsReported) {
  const RunResult result = ctl({"mount", "--password-file", password_file("not it\n"), "1", image_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Fail to mount CD/DVD image!\nThe password is wrong.\n");
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));
}

TEST_F(PasswordTest, RightPasswordFromAFileMounts) {
  // The file ends in "\r\n" and still mounts, so the line end is not taken as part of the
  // password; the option also comes after the positional arguments here.
  const RunResult result = ctl({"mount", "1", image_, "--password-file", password_file(std::string(kPassword) + "\r\n")});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\t" + image_}));
}

TEST_F(PasswordTest, UnreadablePasswordFileOrNoTerminal) {
  RunResult result = ctl({"mount", "--password-file", dir_.file("absent"), "1", image_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "The password file cannot be read.\n");

  result = ctl({"mount", "1", image_});  // run without a controlling terminal
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("use --password-file FILE"), std::string::npos) << result.err;
}

// Runs corvadelctl on a pseudo terminal, answering every "Password: " prompt
// with `answer`; returns what the terminal showed and the exit code.
std::pair<std::string, int> mount_on_terminal(const std::vector<std::string>& args,
                                              const std::string& answer, const std::string& config) {
  // kCtlPath becomes argv[0]; argv points into texts, which is left unchanged until execv.
  std::vector<std::string> texts = {kCtlPath};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::string config_env = "XDG_CONFIG_HOME=" + config;
  int master = -1;
  // forkpty gives the child a new pseudo terminal as its controlling terminal and standard
  // streams; the parent talks to it through master.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::putenv(config_env.data());
    ::execv(kCtlPath, argv.data());
    ::_exit(127);
  }
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::size_t answered = 0;
  // Reads for at most 60 seconds, polling in 100 ms steps, until the child closes its side of the
  // terminal.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // the child closed the terminal (EIO)
    shown.append(buffer, static_cast<std::size_t>(got));
    std::size_t prompts = 0;
    // Prompts are counted again over everything shown so far, since one prompt can arrive split
    // across two reads; answered keeps each prompt from being answered twice.
    for (std::size_t at = shown.find("Password: "); at != std::string::npos; at = shown.find("Password: ", at + 1)) {
      ++prompts;
    }
    while (answered < prompts) {
      const std::string line = answer + "\n";
      EXPECT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      ++answered;
    }
  }
  // Gives the child 10 more seconds to end after the terminal closed; -1 if it had to be killed.
  const int code = wait_or_kill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ::close(master);
  return {shown, code};
}

// With a wrong answer the program asks three times and then gives up with exit code 1.
TEST_F(PasswordTest, TerminalPromptDoesNotEchoAndComesBackThreeTimes) {
  const auto [shown, code] = mount_on_terminal(
      {"--runtime-dir", runtime_, "--state-dir", state_, "mount", "1", image_}, "typed-secret", config_);
  EXPECT_EQ(code, 1);
  std::size_t prompts = 0;
  for (std::size_t at = shown.find("Password: "); at != std::string::npos; at = shown.find("Password: ", at + 1)) {
    ++prompts;
  }
  EXPECT_EQ(prompts, 3u) << shown;
  // Each wrong password is said so before the next prompt, and at the end.
  const std::size_t second_prompt = shown.find("Password: ", shown.find("Password: ") + 1);
  const std::size_t first_wrong = shown.find("The password is wrong.");
  EXPECT_LT(first_wrong, second_prompt) << shown;
  // The terminal turns each "\n" into "\r\n" on output, so the message is matched with "\r\n".
  EXPECT_NE(shown.find("Fail to mount CD/DVD image!\r\nThe password is wrong."), std::string::npos) << shown;
  // The typed answer must never appear in the terminal's output, which holds only if echo was off.
  EXPECT_EQ(shown.find("typed-secret"), std::string::npos) << "echoed: " << shown;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));
}

TEST_F(PasswordTest, RightPasswordFromTheTerminalMounts) {
  const auto [shown, code] = mount_on_terminal(
      {"--runtime-dir", runtime_, "--state-dir", state_, "mount", "1", image_}, kPassword, config_);
  EXPECT_EQ(code, 0) << shown;
  EXPECT_EQ(shown.find(kPassword), std::string::npos) << "echoed: " << shown;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\t" + image_}));
}

}  // namespace
}  // namespace corv::cli::testing
