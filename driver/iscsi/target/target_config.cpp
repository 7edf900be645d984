/*
 * Turns the option strings into a TargetConfig. Each option is parsed and checked into a local
 * copy, which replaces *config only when every check passes, so on failure *config is untouched
 * and *error says why. A non-loopback address is accepted only with a CHAP file.
 */
#include "driver/iscsi/target/target_config.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace corv::iscsi {
namespace {

bool parse_seconds(const std::string& text, uint32_t maximum, std::chrono::seconds* value) {
  // An empty text means the option was not given, so the default stays.
  if (text.empty()) return true;
  uint32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits: "10s" or "-1" fail, as does 3601 against a maximum of 3600.
  if (error != std::errc() || end != text.data() + text.size() || n > maximum) return false;
  *value = std::chrono::seconds(n);
  return true;
}

// "ADDR:PORT" with a numeric IPv4 address, or "[ADDR]:PORT" for IPv6.
bool parse_listen(const std::string& text, std::string* address, uint16_t* port) {
  std::string host;
  std::string_view rest;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    // "[::1]:3260" gives host "::1" and rest "3260"; "[::1]" alone or "[::1]x" fails.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    rest = std::string_view(text).substr(close + 2);
    in6_addr probe{};
    if (::inet_pton(AF_INET6, host.c_str(), &probe) != 1) return false;
  } else {
    // An unbracketed IPv6 address such as "::1:80" splits at the last colon into host "::1", which
    // the IPv4 check rejects.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    rest = std::string_view(text).substr(colon + 1);
    in_addr probe{};
    if (::inet_pton(AF_INET, host.c_str(), &probe) != 1) return false;
  }
  uint32_t n = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  // Port 0 passes, leaving the choice of port to the system at bind time.
  if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() || n > 65535) return false;
  *address = host;
  *port = uint16_t(n);
  return true;
}

}  // namespace

std::string* TargetOptions::slot(std::string_view name) {
  if (name == "--iscsi") return &listen;
  if (name == "--iscsi-chap") return &chap_file;
  if (name == "--iscsi-ping") return &ping_idle;
  if (name == "--iscsi-ping-timeout") return &ping_timeout;
  return nullptr;
}

bool is_loopback_address(const std::string& address) {
  in_addr v4{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

bool resolve_target_config(const TargetOptions& options, TargetConfig* config, std::string* error) {
  TargetConfig resolved;
  if (options.listen == "off") {
    // "off" keeps the default address and port but disables the target, which also skips the
    // loopback check below.
    resolved.enabled = false;
  } else if (!parse_listen(options.listen, &resolved.address, &resolved.port)) {
    *error = "--iscsi needs ADDR:PORT with a numeric address ([ADDR]:PORT for IPv6) or off, not '" +
             options.listen + "'";
    return false;
  }
  if (!parse_seconds(options.ping_idle, 3600, &resolved.ping_idle) ||
      !parse_seconds(options.ping_timeout, 3600, &resolved.ping_timeout) || resolved.ping_timeout.count() == 0) {
    *error = "--iscsi-ping and --iscsi-ping-timeout need a number of seconds up to 3600 (a timeout of 1 at least)";
    return false;
  }
  if (!options.chap_file.empty()) {
    ChapCredentials credentials;
    if (!load_chap_file(options.chap_file, &credentials, error)) return false;
    resolved.chap = std::move(credentials);
  }
  if (resolved.enabled && !resolved.chap && !is_loopback_address(resolved.address)) {
    *error = "--iscsi on " + resolved.address + " (not loopback) needs --iscsi-chap FILE";
    return false;
  }
  *config = std::move(resolved);
  return true;
}

}  // namespace corv::iscsi
