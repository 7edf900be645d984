// Logins against a target that requires CHAP.
#include <sys/stat.h>

#include <fstream>

#include "tests/iscsi/target_fixture.h"

namespace corv::iscsi::testing {
namespace {

// Starts a target that requires CHAP and checks which credentials log in. The right ones log in
// one-way, mutually and in a discovery session. A wrong secret, an unknown user, no CHAP at all
// and a mismatched target secret are each refused. chap_file() writes the secrets file that
// ChapTarget's constructor passes to the daemon, so the file exists before SetUp starts it. After
// the refusals the daemon log must name the failed user, must not contain any of the secrets, and
// the right initiator must still get in.
constexpr char kSecret[] = "initiator-secret-1";
constexpr char kTargetSecret[] = "target-secret-22";

std::string chap_file() {
  // The folder is static, so the file outlives every daemon given its path; each call rewrites the
  // same file with the same contents.
  static corv::testing::TempDir dir;
  const std::string path = dir.file("chap");
  std::ofstream(path) << "user=alice\nsecret=" << kSecret << "\ntarget-user=corvadel\ntarget-secret="
                      << kTargetSecret << "\n";
  ::chmod(path.c_str(), 0600);
  return path;
}

class ChapTarget : public TargetTest {
 protected:
  ChapTarget() : daemon_with_chap_({"--iscsi-chap", chap_file()}) {}
  void SetUp() override { ASSERT_TRUE(daemon_with_chap_.start()) << daemon_with_chap_.log(); }
  void TearDown() override { EXPECT_EQ(daemon_with_chap_.stop(), 0) << daemon_with_chap_.log(); }

  bool login(const Credentials& credentials, const std::string& target) {
    Initiator initiator;
    // An empty user means the initiator offers no CHAP at all, which is how the "no CHAP at all"
    // case is sent.
    if (!credentials.user.empty()) initiator.use_chap(credentials);
    return initiator.login(daemon_with_chap_.portal(), target);
  }

  TargetDaemon daemon_with_chap_;
};

TEST_F(ChapTarget, RightCredentialsLogInOneWayAndMutually) {
  EXPECT_TRUE(login({"alice", kSecret, "", ""}, target_of(1))) << daemon_with_chap_.log();
  EXPECT_TRUE(login({"alice", kSecret, "corvadel", kTargetSecret}, target_of(1))) << daemon_with_chap_.log();
  // An empty target name makes Initiator::login open a discovery session, so discovery is held to
  // the same credentials.
  EXPECT_TRUE(login({"alice", kSecret, "", ""}, "")) << "discovery too";
}

TEST_F(ChapTarget, WrongCredentialsAreRefusedAndLoggedWithoutTheSecret) {
  struct Case {
    const char* what;
    Credentials credentials;
  };
  const Case cases[] = {
      {"wrong secret", {"alice", "guessed-secret-9", "", ""}},
      {"unknown user", {"mallory", kSecret, "", ""}},
      {"no CHAP at all", {"", "", "", ""}},
      // The target proves itself with its own secret; an initiator that
      // expects another one gives up.
      {"target secret differs", {"alice", kSecret, "corvadel", "not-the-target-secret"}},
  };
  for (const Case& c : cases) {
    // Each refusal runs in its own Initiator, so a failed login leaves nothing behind for the next
    // case.
    EXPECT_FALSE(login(c.credentials, target_of(1))) << c.what;
  }
  const std::string log = daemon_with_chap_.log();
  EXPECT_NE(log.find("CHAP authentication of user 'alice' failed"), std::string::npos) << log;
  for (const char* secret : {kSecret, kTargetSecret, "guessed-secret-9"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "the log shows a secret: " << log;
  }
  // The target still serves the right initiator.
  EXPECT_TRUE(login({"alice", kSecret, "", ""}, target_of(1)));
}

}  // namespace
}  // namespace corv::iscsi::testing
