#pragma once
// The CHAP credentials of the target, read from the file named by
// --iscsi-chap. One "key=value" per line; blank lines and lines starting with
// '#' are skipped:
//   user=NAME            the name initiators must log in with
//   secret=SECRET        their secret (12 to 255 bytes)
//   target-user=NAME     optional: the name the target answers a mutual
//   target-secret=SECRET   challenge with, and its secret
// The file must belong to the daemon's user and be readable by nobody else,
// since it holds secrets in the clear.
#include <string>

namespace corv::iscsi {

struct ChapCredentials {
  std::string user;
  std::string secret;
  std::string target_user;
  std::string target_secret;
  bool mutual_possible() const { return !target_user.empty(); }
};

inline constexpr std::size_t kMinSecretLength = 12;
inline constexpr std::size_t kMaxSecretLength = 255;

// False with *error telling why (never quoting a secret).
bool load_chap_file(const std::string& path, ChapCredentials* credentials, std::string* error);

}  // namespace corv::iscsi
