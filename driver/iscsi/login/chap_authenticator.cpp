/*
 * Implements the target side of a CHAP login: handle is called once per login request, keeps that
 * request's CHAP_ keys and moves a three-state machine from awaiting the algorithm to awaiting the
 * response to done. The helpers serve it: random_bytes draws the identifier and challenge,
 * encode_chap_hex and decode_chap_binary convert binary values to and from text, chap_response
 * computes the MD5 answer, and same_bytes compares digests. The identifier and challenge stored in
 * the first step are what the second step checks the response against.
 */
#include "driver/iscsi/login/chap_authenticator.h"

#include <sys/random.h>

#include <cstdlib>
#include <map>

#include "shared/codec/md5.h"

namespace corv::iscsi {
namespace {

constexpr std::size_t kChallengeSize = 16;
// Upper bound on a decoded binary value; decode_chap_binary rejects longer text before decoding
// any of it.
constexpr std::size_t kMaxBinary = 1024;
constexpr std::string_view kMd5Algorithm = "5";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// getrandom may fill fewer bytes than asked, so the loop continues from where it stopped; an error
// or a zero return gives false.
bool random_bytes(uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::getrandom(data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// Comparison whose time does not depend on where the bytes differ.
bool same_bytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return false;
  uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= uint8_t(a[i] ^ b[i]);
  return difference == 0;
}

// Matches item against whole comma-separated entries, so with item "5" the list "7,5" matches but
// "15" does not; an empty list never matches a non-empty item.
bool list_contains(const std::string& list, std::string_view item) {
  std::string_view rest = list;
  while (true) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == item) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> decode_chap_binary(const std::string& text) {
  std::vector<uint8_t> bytes;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string_view digits = std::string_view(text).substr(2);
    if (digits.size() > 2 * kMaxBinary) return std::nullopt;
    // An odd count has an implied leading zero.
    std::size_t i = 0;
    // E.g. "0xabc" decodes to the bytes 0x0a and 0xbc.
    if (digits.size() % 2 == 1) {
      const int d = hex_digit(digits[0]);
      if (d < 0) return std::nullopt;
      bytes.push_back(uint8_t(d));
      i = 1;
    }
    for (; i < digits.size(); i += 2) {
      const int high = hex_digit(digits[i]);
      const int low = hex_digit(digits[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.push_back(uint8_t(high << 4 | low));
    }
    return bytes;
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    std::string_view digits = std::string_view(text).substr(2);
    while (!digits.empty() && digits.back() == '=') digits.remove_suffix(1);
    // After the '=' padding is stripped, at most 1369 base64 digits (1024 * 4 / 3 + 4) are
    // accepted.
    if (digits.size() > kMaxBinary * 4 / 3 + 4) return std::nullopt;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : digits) {
      const int d = base64_digit(c);
      if (d < 0) return std::nullopt;
      // Each digit adds 6 bits and a byte is emitted once 8 are pending; older bits above those
      // pending shift out of the 32-bit buffer unused. E.g. "0bAQI=" gives the digits A, Q, I (0,
      // 16, 8) and the bytes 1 and 2.
      buffer = (buffer << 6) | uint32_t(d);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push_back(uint8_t(buffer >> bits));
      }
    }
    return bytes;
  }
  // Text without a 0x or 0b prefix, or with nothing after it, is not a binary value.
  return std::nullopt;
}

std::string encode_chap_hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

// MD5 over the single identifier byte, then the secret's bytes, then the challenge, giving
// kMd5DigestSize bytes.
std::vector<uint8_t> chap_response(uint8_t identifier, const std::string& secret,
                                   const std::vector<uint8_t>& challenge) {
  Md5Context context;
  md5_init(&context);
  md5_update(&context, &identifier, 1);
  md5_update(&context, secret.data(), secret.size());
  md5_update(&context, challenge.data(), challenge.size());
  std::vector<uint8_t> digest(kMd5DigestSize);
  md5_final(&context, digest.data());
  return digest;
}

// Keeps a reference to credentials, so they must outlive the authenticator.
ChapAuthenticator::ChapAuthenticator(const ChapCredentials& credentials) : credentials_(credentials) {}

ChapAuthenticator::Step ChapAuthenticator::handle(const TextPairs& keys, std::vector<uint8_t>* answer,
                                                  std::string* failure) {
  std::map<std::string, std::string> chap;
  for (const auto& [key, value] : keys) {
    // Keys not starting with CHAP_ are dropped; a CHAP key given twice in one request keeps its
    // last value.
    if (key.rfind("CHAP_", 0) == 0) chap[key] = value;
  }
  switch (state_) {
    case State::kAwaitAlgorithm: {
      const auto algorithm = chap.find("CHAP_A");
      // Without CHAP_A nothing is answered and the state stays put, so a later request can still
      // carry it.
      if (algorithm == chap.end()) return Step::kContinue;
      if (!list_contains(algorithm->second, kMd5Algorithm)) {
        append_text(answer, "CHAP_A", "Reject");
        *failure = "the initiator offers no CHAP algorithm but MD5";
        return Step::kFailed;
      }
      uint8_t id = 0;
      challenge_.assign(kChallengeSize, 0);
      if (!random_bytes(&id, 1) || !random_bytes(challenge_.data(), challenge_.size())) {
        *failure = "no random bytes for the CHAP challenge";
        return Step::kFailed;
      }
      // Kept so the next state can recompute the expected CHAP_R.
      identifier_ = id;
      append_text(answer, "CHAP_A", kMd5Algorithm);
      append_text(answer, "CHAP_I", std::to_string(identifier_));
      append_text(answer, "CHAP_C", encode_chap_hex(challenge_));
      state_ = State::kAwaitResponse;
      return Step::kContinue;
    }
    case State::kAwaitResponse: {
      const auto name = chap.find("CHAP_N");
      const auto response = chap.find("CHAP_R");
      if (name == chap.end() || response == chap.end()) {
        *failure = "the initiator sent no CHAP_N and CHAP_R";
        return Step::kFailed;
      }
      const std::optional<std::vector<uint8_t>> given = decode_chap_binary(response->second);
      const std::vector<uint8_t> expected = chap_response(identifier_, credentials_.secret, challenge_);
      // Both checks always run, so the answer's timing says nothing of which failed.
      const bool name_ok = name->second == credentials_.user;
      // A response that does not decode counts as wrong, as does one whose length differs from the
      // digest's.
      const bool response_ok = given && same_bytes(*given, expected);
      if (!name_ok || !response_ok) {
        *failure = "CHAP authentication of user '" + name->second + "' failed (" +
                   (name_ok ? "wrong response" : "unknown user") + ")";
        return Step::kFailed;
      }
      const auto id = chap.find("CHAP_I");
      const auto challenge = chap.find("CHAP_C");
      // Either mutual key starts mutual CHAP, which then needs both of them.
      if (id != chap.end() || challenge != chap.end()) {
        // Mutual: the initiator authenticates the target in turn.
        if (id == chap.end() || challenge == chap.end()) {
          *failure = "mutual CHAP needs both CHAP_I and CHAP_C";
          return Step::kFailed;
        }
        if (!credentials_.mutual_possible()) {
          *failure = "the initiator asks for mutual CHAP, but no target-user is set";
          return Step::kFailed;
        }
        const std::optional<std::vector<uint8_t>> their_challenge = decode_chap_binary(challenge->second);
        char* end = nullptr;
        // Base 0 accepts decimal, 0x-hex or leading-zero octal; the empty test is needed because
        // an empty string parses as 0 with *end already at '\0'.
        const unsigned long their_id = std::strtoul(id->second.c_str(), &end, 0);
        if (!their_challenge || their_challenge->empty() || id->second.empty() || *end != '\0' ||
            their_id > 255) {
          *failure = "malformed mutual CHAP challenge";
          return Step::kFailed;
        }
        // Compared in full, so only an exact copy of the target's 16 challenge bytes is refused.
        if (same_bytes(*their_challenge, challenge_)) {
          *failure = "the initiator sent back the target's own CHAP challenge";
          return Step::kFailed;
        }
        append_text(answer, "CHAP_N", credentials_.target_user);
        append_text(answer, "CHAP_R",
                    encode_chap_hex(chap_response(uint8_t(their_id), credentials_.target_secret, *their_challenge)));
      }
      state_ = State::kDone;
      return Step::kDone;
    }
    // Once done, every later call returns kDone and appends nothing.
    case State::kDone:
      break;
  }
  return Step::kDone;
}

}  // namespace corv::iscsi
