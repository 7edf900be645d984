/*
 * Loads CHAP credentials in one pass: it opens the file without following a final symlink, insists
 * on a regular file owned by the effective user with no group or other permission bits, reads at
 * most 4096 bytes, parses key=value lines into a local ChapCredentials and checks them before
 * moving them into *credentials. On any failure *credentials is left as it was.
 */
#include "driver/iscsi/login/chap_credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace corv::iscsi {
namespace {

constexpr std::size_t kMaxFileBytes = 4096;

bool secret_length_ok(const std::string& secret) {
  return secret.size() >= kMinSecretLength && secret.size() <= kMaxSecretLength;
}

}  // namespace

bool load_chap_file(const std::string& path, ChapCredentials* credentials, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = "cannot open the CHAP file " + path;
    return false;
  }
  struct stat info {};
  std::string text;
  // A non-regular file skips the ownership test and the read, and is reported as unreadable.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok && (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)) {
    ::close(fd);
    *error = "the CHAP file " + path + " must belong to this user and be readable by nobody else (chmod 600)";
    return false;
  }
  if (ok) {
    // One byte beyond the limit is asked for, so a read of 4097 bytes shows the file is too large.
    char buffer[kMaxFileBytes + 1];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ok = n >= 0 && std::size_t(n) <= kMaxFileBytes;
    if (ok) text.assign(buffer, std::size_t(n));
  }
  ::close(fd);
  if (!ok) {
    *error = "cannot read the CHAP file " + path;
    return false;
  }

  ChapCredentials read;
  std::string_view rest = text;
  int line_number = 0;
  while (!rest.empty()) {
    // Skipped lines are counted too, so the number in an error matches the file's own line.
    ++line_number;
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // The key ends at the first '=', so a value may itself contain '='; a repeated key keeps its
    // last value.
    const std::size_t equals = line.find('=');
    const std::string_view key = line.substr(0, equals);
    const std::string value(equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
    std::string* slot = key == "user"            ? &read.user
                        : key == "secret"        ? &read.secret
                        : key == "target-user"   ? &read.target_user
                        : key == "target-secret" ? &read.target_secret
                                                 : nullptr;
    if (equals == std::string_view::npos || slot == nullptr) {
      *error = "the CHAP file " + path + " has an unknown line " + std::to_string(line_number);
      return false;
    }
    *slot = value;
  }
  if (read.user.empty() || !secret_length_ok(read.secret)) {
    *error = "the CHAP file " + path + " needs user= and a secret= of 12 to 255 bytes";
    return false;
  }
  // The target pair is all or nothing: exactly one of the two being set is an error.
  if (read.target_user.empty() != read.target_secret.empty() ||
      (!read.target_user.empty() && !secret_length_ok(read.target_secret))) {
    *error = "the CHAP file " + path + " needs target-user= and a target-secret= of 12 to 255 bytes together";
    return false;
  }
  if (!read.target_secret.empty() && read.target_secret == read.secret) {
    *error = "the CHAP file " + path + " must not use the same secret both ways";
    return false;
  }
  *credentials = std::move(read);
  return true;
}

}  // namespace corv::iscsi
