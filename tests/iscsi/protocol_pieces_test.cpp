// The target's protocol pieces on their own: the digest, key=value text,
// operational negotiation, CHAP values, target names and the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "driver/iscsi/login/chap_authenticator.h"
#include "driver/iscsi/login/chap_credentials.h"
#include "driver/iscsi/login/session_parameters.h"
#include "driver/iscsi/pdu/crc32c.h"
#include "driver/iscsi/target/target_config.h"
#include "shared/target_names/target_names.h"
#include "tests/support/disc_fixtures.h"

namespace corv::iscsi {
namespace {

// Unit tests for the target's protocol helpers, called directly with no daemon or socket. They
// cover the CRC32C digest against fixed vectors and split updates, parsing of NUL-separated
// key=value text, operational key negotiation one key at a time and as a batch, CHAP value
// decoding and the authenticator's two-way exchange, and parsing of drive target names. They also
// cover the settings resolver and the CHAP file loader. text_of renders each NUL as '|' so
// expected answers can be written as plain strings. The TargetSettings fixture writes numbered
// CHAP files with a chosen mode so each permission case gets its own file.
std::vector<uint8_t> bytes_of(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Each NUL becomes '|', so the bytes A=1 NUL B=2 NUL print and compare as "A=1|B=2|". A real '|'
// in an answer would look the same.
std::string text_of(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  for (char& c : text) {
    if (c == '\0') c = '|';
  }
  return text;
}

TEST(Crc32c, KnownVectors) {
  const std::string digits = "123456789";
  // 0xE3069283 is the standard CRC32C check value over the ASCII digits 1 to 9.
  EXPECT_EQ(crc32c(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xE3069283u);
  // 32 zero bytes and 32 bytes of 0xFF, as the iSCSI RFC lists them.
  std::vector<uint8_t> zeros(32, 0);
  EXPECT_EQ(crc32c(zeros.data(), zeros.size()), 0x8A9136AAu);
  std::vector<uint8_t> ones(32, 0xFF);
  EXPECT_EQ(crc32c(ones.data(), ones.size()), 0x62A8AB43u);
  // Pieces of any size give the digest of the whole.
  std::vector<uint8_t> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 7);
  // Splitting the ramp into 13 and 87 bytes checks that crc32c_update carries its state from
  // kCrc32cInit across calls. Only after crc32c_finish must the result equal the one-shot crc32c.
  uint32_t crc = crc32c_update(kCrc32cInit, ramp.data(), 13);
  crc = crc32c_update(crc, ramp.data() + 13, 87);
  EXPECT_EQ(crc32c_finish(crc), crc32c(ramp.data(), ramp.size()));
}

TEST(TextKeys, ParsesPairsAndRefusesMalformedText) {
  // The length 24 counts every byte, including the literal's own terminating NUL, so three NULs
  // follow the last pair. Key.x=v=w shows that only the first '=' splits key from value. The
  // trailing NULs add no pairs, so the size stays 3.
  const auto good = parse_text(bytes_of(std::string_view("A=1\0Key.x=v=w\0Empty=\0\0\0", 24)));
  ASSERT_TRUE(good);
  ASSERT_EQ(good->size(), 3u);
  EXPECT_EQ((*good)[1], (TextPair{"Key.x", "v=w"}));
  EXPECT_EQ((*good)[2], (TextPair{"Empty", ""}));

  // Refused in turn: no '=', an empty key, a final pair with no NUL after it, and a space inside
  // the key.
  const std::string_view bad[] = {
      std::string_view("NoEquals\0", 9),
      std::string_view("=value\0", 7),
      std::string_view("A=1", 3),  // no NUL after the last pair
      std::string_view("Bad key=1\0", 10),
  };
  for (std::string_view text : bad) EXPECT_FALSE(parse_text(bytes_of(text))) << text_of(bytes_of(text));
  // The key is one character over kMaxKeyLength and correctly terminated, so only its length can
  // cause the refusal.
  const std::string long_key(kMaxKeyLength + 1, 'K');
  EXPECT_FALSE(parse_text(bytes_of(long_key + "=1" + std::string(1, '\0'))));
}

TEST(OperationalNegotiation, AnswersEveryKeyInitiatorsSend) {
  struct Case {
    std::string key;
    std::string offered;
    std::string answered;
  };
  // Lists take the first value the target supports. Numbers above the target's maximum are clamped
  // (16776192 becomes 262144) and smaller ones are kept (1024). Booleans end at the target's fixed
  // choice whatever is offered. A non-number or a value below the minimum gets Reject, and unknown
  // keys, X- extensions included, get NotUnderstood.
  const Case cases[] = {
      {"HeaderDigest", "CRC32C,None", "CRC32C"},
      {"DataDigest", "None,CRC32C", "None"},
      {"HeaderDigest", "MD5", "Reject"},
      {"MaxBurstLength", "16776192", "262144"},
      {"MaxBurstLength", "1024", "1024"},
      {"FirstBurstLength", "262144", "65536"},
      {"InitialR2T", "No", "Yes"},
      {"ImmediateData", "No", "No"},
      {"ImmediateData", "Yes", "Yes"},
      {"MaxOutstandingR2T", "8", "1"},
      {"DataPDUInOrder", "No", "Yes"},
      {"DataSequenceInOrder", "Yes", "Yes"},
      {"ErrorRecoveryLevel", "2", "0"},
      {"MaxConnections", "4", "1"},
      {"DefaultTime2Wait", "0", "2"},
      {"DefaultTime2Retain", "20", "0"},
      {"IFMarker", "Yes", "No"},
      {"OFMarkInt", "2048~8192", "Irrelevant"},
      {"MaxBurstLength", "12x", "Reject"},
      {"MaxBurstLength", "100", "Reject"},  // below 512
      {"X-com.example.Feature", "1", "NotUnderstood"},
      {"UnknownKey", "1", "NotUnderstood"},
  };
  // Each case uses a fresh negotiation, so no key counts as repeated. negotiate returns true even
  // when the answer is Reject or NotUnderstood; those are answers, not failures.
  for (const Case& c : cases) {
    OperationalNegotiation negotiation;
    std::vector<uint8_t> answer;
    ASSERT_TRUE(negotiation.negotiate({{c.key, c.offered}}, &answer));
    EXPECT_EQ(text_of(answer), c.key + "=" + c.answered + "|") << c.key << "=" << c.offered;
  }
}

TEST(OperationalNegotiation, KeepsTheInitiatorsLimitsAndRefusesRepeatedKeys) {
  OperationalNegotiation negotiation;
  std::vector<uint8_t> answer;
  // The initiator's 4096 is stored as its receive limit, and the target states its own 65536 in
  // the answer. FirstBurstLength 65536 is cut to the agreed MaxBurstLength of 8192.
  ASSERT_TRUE(negotiation.negotiate({{"MaxRecvDataSegmentLength", "4096"}, {"HeaderDigest", "CRC32C"},
                                     {"MaxBurstLength", "8192"}, {"FirstBurstLength", "65536"}},
                                    &answer));
  // The declaration is answered with the target's own limit, once.
  EXPECT_EQ(text_of(answer),
            "MaxRecvDataSegmentLength=65536|HeaderDigest=CRC32C|MaxBurstLength=8192|FirstBurstLength=8192|");
  negotiation.finish(&answer);
  // Searching from offset 10 passes over the occurrence at the very start of the buffer, so the
  // check is that finish adds no second MaxRecvDataSegmentLength.
  EXPECT_EQ(text_of(answer).find("MaxRecvDataSegmentLength", 10), std::string::npos);
  EXPECT_EQ(negotiation.parameters().initiator_max_recv_segment, 4096u);
  EXPECT_TRUE(negotiation.parameters().header_digest);
  // FirstBurstLength never exceeds MaxBurstLength.
  EXPECT_EQ(negotiation.parameters().first_burst, 8192u);
  // HeaderDigest was already negotiated in this exchange, so offering it again makes negotiate
  // return false instead of producing an answer.
  EXPECT_FALSE(negotiation.negotiate({{"HeaderDigest", "None"}}, &answer));
}

TEST(Chap, ValuesAndTheResponseOfTheTarget) {
  EXPECT_EQ(decode_chap_binary("0x0aFF"), (std::vector<uint8_t>{0x0A, 0xFF}));
  // An odd number of hex digits is read with an implied leading zero, so abc gives 0A BC.
  EXPECT_EQ(decode_chap_binary("0xabc"), (std::vector<uint8_t>{0x0A, 0xBC}));
  // The 0b prefix selects base64, so AQID decodes to 01 02 03.
  EXPECT_EQ(decode_chap_binary("0bAQID"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(decode_chap_binary("0xzz"));
  EXPECT_FALSE(decode_chap_binary("1234"));
  // A bad hex digit, a value with no prefix, and 4096 hex digits (2048 bytes) are all refused.
  EXPECT_FALSE(decode_chap_binary("0x" + std::string(4096, 'a')));

  // MD5(identifier | secret | challenge), checked against a digest computed
  // independently (openssl md5 of the bytes 07 "secret-secret" 01 02 03).
  const std::vector<uint8_t> response = chap_response(7, "secret-secret", {1, 2, 3});
  // encode_chap_hex writes lower-case digits after a 0x prefix.
  EXPECT_EQ(encode_chap_hex(response), "0xafbea46a5843fc0d4402ee353595ef09");
}

TEST(Chap, AuthenticatorAcceptsTheRightResponseOnly) {
  ChapCredentials credentials{"alice", "alice-secret-1", "target", "target-secret-2"};
  // The same exchange runs twice, once with the configured secret and once with a wrong one.
  for (const bool right : {true, false}) {
    ChapAuthenticator authenticator(credentials);
    std::vector<uint8_t> answer;
    std::string failure;
    // The algorithms 7 and 5 are offered. The reply must be exactly three pairs, read here by
    // position: identifier at index 1, challenge at index 2.
    ASSERT_EQ(authenticator.handle({{"CHAP_A", "7,5"}}, &answer, &failure), ChapAuthenticator::Step::kContinue);
    const auto pairs = parse_text(answer);
    ASSERT_TRUE(pairs && pairs->size() == 3);
    const uint8_t id = uint8_t(std::stoul((*pairs)[1].second));
    const std::vector<uint8_t> challenge = *decode_chap_binary((*pairs)[2].second);
    const std::string secret = right ? credentials.secret : "alice-secret-X";
    answer.clear();
    // Besides answering the target's challenge, the initiator sends its own CHAP_I and CHAP_C, so
    // the target must prove itself with its own secret in return.
    const auto step = authenticator.handle(
        {{"CHAP_N", "alice"}, {"CHAP_R", encode_chap_hex(chap_response(id, secret, challenge))},
         {"CHAP_I", "9"}, {"CHAP_C", "0x1122334455"}},
        &answer, &failure);
    if (right) {
      ASSERT_EQ(step, ChapAuthenticator::Step::kDone) << failure;
      // On success the target replies with its user name and its response to identifier 9 and
      // challenge 11 22 33 44 55, computed from target-secret-2.
      EXPECT_EQ(text_of(answer),
                "CHAP_N=target|CHAP_R=" +
                    encode_chap_hex(chap_response(9, "target-secret-2", {0x11, 0x22, 0x33, 0x44, 0x55})) + "|");
    } else {
      EXPECT_EQ(step, ChapAuthenticator::Step::kFailed);
      // The failure text must not quote the secret or any near-match of it.
      EXPECT_EQ(failure.find("alice-secret"), std::string::npos) << failure;
    }
  }
}

TEST(TargetNames, DriveIdentifiersRoundTripAndOtherNamesAreRefused) {
  EXPECT_EQ(target_name(3), "iqn.2026-12.org.corvadel:drive3");
  EXPECT_EQ(drive_of_target_name("iqn.2026-12.org.corvadel:drive12"), 12u);
  // Prefix and drive suffix match case-insensitively.
  EXPECT_EQ(drive_of_target_name("IQN.2026-12.ORG.CORVADEL:DRIVE7"), 7u);
  // Refused in turn: no number, a leading zero, trailing junk, another naming authority, and a
  // number too large for a drive index.
  for (const char* name : {"iqn.2026-12.org.corvadel:drive", "iqn.2026-12.org.corvadel:drive01",
                           "iqn.2026-12.org.corvadel:drive1x", "iqn.2026-12.org.other:drive1",
                           "iqn.2026-12.org.corvadel:drive99999999999"}) {
    EXPECT_FALSE(drive_of_target_name(name)) << name;
  }
}

class TargetSettings : public ::testing::Test {
 protected:
  // Each call writes a fresh file (chap0, chap1, ...) and sets its mode with chmod after writing.
  // The umask therefore does not change the permission bits under test.
  std::string chap_file(const std::string& text, mode_t mode) {
    const std::string path = dir_.file("chap" + std::to_string(files_++));
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  corv::testing::TempDir dir_;
  int files_ = 0;
};

TEST_F(TargetSettings, ListenAddressesAndTheChapRequirement) {
  struct Case {
    std::string listen;
    bool with_chap;
    bool accepted;
  };
  const std::string chap = chap_file("user=u\nsecret=twelve-bytes\n", 0600);
  // Without CHAP only loopback addresses (any 127.x address and ::1) or off are accepted, and
  // wildcard addresses need a CHAP file. Hostnames, an address with no port, port 70000, and IPv6
  // with no ':' after ']' are refused.
  const Case cases[] = {
      {"127.0.0.1:3260", false, true},  {"127.4.5.6:1", false, true},     {"[::1]:3260", false, true},
      {"off", false, true},             {"0.0.0.0:3260", false, false},   {"192.168.1.2:3260", false, false},
      {"0.0.0.0:3260", true, true},     {"[::]:3260", true, true},        {"localhost:3260", false, false},
      {"127.0.0.1", false, false},      {"127.0.0.1:70000", false, false}, {"[::1]3260", false, false},
  };
  for (const Case& c : cases) {
    TargetOptions options;
    options.listen = c.listen;
    if (c.with_chap) options.chap_file = chap;
    TargetConfig config;
    std::string error;
    EXPECT_EQ(resolve_target_config(options, &config, &error), c.accepted) << c.listen << ": " << error;
  }
}

TEST_F(TargetSettings, ChapFileMustBePrivateAndComplete) {
  struct Case {
    std::string text;
    mode_t mode;
    bool accepted;
  };
  // twelve-bytes is exactly 12 bytes and is accepted, while the 5-byte short is refused.
  // target-user needs target-secret, and the two secrets must differ. Comment lines and CRLF
  // endings are tolerated, but an unknown key such as password is refused.
  const Case cases[] = {
      {"user=u\nsecret=twelve-bytes\n", 0600, true},
      {"# comment\nuser=u\r\nsecret=twelve-bytes\r\ntarget-user=t\ntarget-secret=other-secret\n", 0400, true},
      {"user=u\nsecret=twelve-bytes\n", 0640, false},  // the group may read it
      {"user=u\nsecret=twelve-bytes\n", 0604, false},
      {"user=u\nsecret=short\n", 0600, false},
      {"secret=twelve-bytes\n", 0600, false},
      {"user=u\nsecret=twelve-bytes\ntarget-user=t\n", 0600, false},
      {"user=u\nsecret=twelve-bytes\ntarget-user=t\ntarget-secret=twelve-bytes\n", 0600, false},  // same both ways
      {"user=u\nsecret=twelve-bytes\npassword=x\n", 0600, false},
  };
  for (const Case& c : cases) {
    ChapCredentials credentials;
    std::string error;
    EXPECT_EQ(load_chap_file(chap_file(c.text, c.mode), &credentials, &error), c.accepted) << c.text << error;
    // The secret must stay out of the error text whether the file is accepted or refused.
    EXPECT_EQ(error.find("twelve-bytes"), std::string::npos) << "an error quotes a secret: " << error;
  }
}

}  // namespace
}  // namespace corv::iscsi
