#pragma once
// The settings of the iSCSI target and the daemon options that give them:
//   --iscsi ADDR:PORT | off     where to listen (default 127.0.0.1:3260)
//   --iscsi-chap FILE           CHAP credentials (see chap_credentials.h);
//                               required for any address but loopback
//   --iscsi-ping SECONDS        ping an initiator idle this long (0: never; default 10)
//   --iscsi-ping-timeout SECONDS  end a session that leaves a ping unanswered
//                               this long (default 30)
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/iscsi/login/chap_credentials.h"

namespace corv::iscsi {

struct TargetConfig {
  bool enabled = true;
  std::string address = "127.0.0.1";  // numeric IPv4 or IPv6
  uint16_t port = 3260;
  std::optional<ChapCredentials> chap;
  std::chrono::seconds ping_idle{10};
  std::chrono::seconds ping_timeout{30};
};

// The option values as given on the command line.
struct TargetOptions {
  std::string listen = "127.0.0.1:3260";
  std::string chap_file;
  std::string ping_idle;
  std::string ping_timeout;

  // Where the value of option `name` goes; null when it is no iSCSI option.
  std::string* slot(std::string_view name);
};

inline constexpr char kTargetUsage[] =
    "  --iscsi ADDR:PORT|off  serve the drives as iSCSI targets there (default 127.0.0.1:3260)\n"
    "  --iscsi-chap FILE      CHAP user and secret initiators must log in with (file mode\n"
    "                         0600); required for an address other than loopback\n"
    "  --iscsi-ping SECONDS   ping an idle initiator after this long (default 10, 0: never)\n"
    "  --iscsi-ping-timeout SECONDS  end a session that leaves a ping unanswered this\n"
    "                         long (default 30)\n";

// False with *error for a value that does not parse, a CHAP file that cannot
// be used, or a non-loopback address without one.
bool resolve_target_config(const TargetOptions& options, TargetConfig* config, std::string* error);

bool is_loopback_address(const std::string& address);

}  // namespace corv::iscsi
