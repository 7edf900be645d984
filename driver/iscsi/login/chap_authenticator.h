#pragma once
// The target side of CHAP with MD5 (RFC 1994 as iSCSI carries it): the
// initiator picks CHAP_A=5, the target sends CHAP_I and a 16-byte CHAP_C, the
// initiator answers CHAP_N and CHAP_R = MD5(I | secret | C). For mutual
// CHAP the initiator adds its own CHAP_I and CHAP_C, which the target answers
// with its name and response.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/iscsi/login/chap_credentials.h"
#include "driver/iscsi/text/text_keys.h"

namespace corv::iscsi {

// A CHAP binary value: "0x" and hex digits, or "0b" and base64. Nullopt for
// anything else, and for more than 1024 bytes.
std::optional<std::vector<uint8_t>> decode_chap_binary(const std::string& text);
std::string encode_chap_hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> chap_response(uint8_t identifier, const std::string& secret,
                                   const std::vector<uint8_t>& challenge);

class ChapAuthenticator {
 public:
  enum class Step { kContinue, kDone, kFailed };

  explicit ChapAuthenticator(const ChapCredentials& credentials);
  // Handles the CHAP keys of one request (the others are ignored), appending
  // the answer's keys. *failure tells why on kFailed, without any secret.
  Step handle(const TextPairs& keys, std::vector<uint8_t>* answer, std::string* failure);

 private:
  enum class State { kAwaitAlgorithm, kAwaitResponse, kDone };
  const ChapCredentials& credentials_;
  State state_ = State::kAwaitAlgorithm;
  uint8_t identifier_ = 0;
  std::vector<uint8_t> challenge_;
};

}  // namespace corv::iscsi
