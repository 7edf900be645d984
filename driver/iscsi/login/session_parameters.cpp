/*
 * Negotiates iSCSI operational keys: negotiate walks the offered pairs in order, fails on a key
 * seen before by this object, and for each known key validates the value with parse_number,
 * parse_bool or choose_digest, records the outcome in SessionParameters where it matters, and
 * appends the target's reply. finish appends the target's own receive limit at most once.
 */
#include "driver/iscsi/login/session_parameters.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace corv::iscsi {
namespace {

constexpr std::string_view kReject = "Reject";
constexpr std::string_view kNotUnderstood = "NotUnderstood";
constexpr std::string_view kIrrelevant = "Irrelevant";

// A number within [low, high], decimal or 0x-hexadecimal.
std::optional<uint32_t> parse_number(std::string_view text, uint32_t low, uint32_t high) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Rejects empty text, a value too big for uint64_t and any character after the digits, so "0x"
  // alone or "12k" fail; e.g. "0x200" gives 512.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return uint32_t(value);
}

std::optional<bool> parse_bool(std::string_view text) {
  if (text == "Yes") return true;
  if (text == "No") return false;
  return std::nullopt;
}

std::string_view yes_no(bool value) { return value ? "Yes" : "No"; }

// The first of a comma-separated list of digest names this target supports.
std::optional<bool> choose_digest(std::string_view list) {
  // Names are tried in the initiator's order and unknown ones skipped, so "Foo,CRC32C,None" picks
  // CRC32C; a list with neither gives nullopt.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name == "CRC32C") return true;
    if (name == "None") return false;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

}  // namespace

bool is_security_key(const std::string& key) {
  return key == "AuthMethod" || key.rfind("CHAP_", 0) == 0;
}

bool OperationalNegotiation::negotiate(const TextPairs& offered, std::vector<uint8_t>* answer) {
  SessionParameters& p = parameters_;
  for (const auto& pair : offered) {
    // Named references rather than a structured binding: the lambdas below
    // capture them, which not every compiler accepts for bindings.
    const std::string& key = pair.first;
    const std::string& value = pair.second;
    // seen_ lives as long as the object, so a key repeated in a later request also fails; answers
    // already appended for earlier pairs stay in *answer.
    if (!seen_.insert(key).second) return false;
    auto reply = [&](std::string_view result) { append_text(answer, key, result); };
    auto number = [&](uint32_t low, uint32_t high) { return parse_number(value, low, high); };

    if (key == "HeaderDigest" || key == "DataDigest") {
      const std::optional<bool> crc = choose_digest(value);
      if (!crc) {
        reply(kReject);
        continue;
      }
      (key == "HeaderDigest" ? p.header_digest : p.data_digest) = *crc;
      reply(*crc ? "CRC32C" : "None");
    } else if (key == "MaxRecvDataSegmentLength") {
      // Declarative: the initiator's own receive limit.
      if (auto n = number(512, 16777215)) {
        p.initiator_max_recv_segment = *n;
        // The target answers with its own limit rather than echoing the initiator's value.
        finish(answer);
      } else {
        reply(kReject);
      }
    } else if (key == "MaxBurstLength" || key == "FirstBurstLength") {
      if (auto n = number(512, 16777215)) {
        const bool burst = key == "MaxBurstLength";
        uint32_t& field = burst ? p.max_burst : p.first_burst;
        field = std::min(*n, burst ? kTargetMaxBurst : kTargetFirstBurst);
        // field refers into p, so the reply already shows this clamp; e.g. MaxBurstLength=1024
        // then FirstBurstLength=4096 give the replies 1024 and 1024.
        p.first_burst = std::min(p.first_burst, p.max_burst);
        reply(std::to_string(field));
      } else {
        reply(kReject);
      }
    } else if (key == "MaxOutstandingR2T" || key == "MaxConnections") {
      // Only the value's range is checked; the parameters keep their value 1.
      if (number(1, 65535)) {
        reply("1");  // minimum of the offer and this target's 1
      } else {
        reply(kReject);
      }
    } else if (key == "ErrorRecoveryLevel") {
      if (number(0, 2)) {
        reply("0");
      } else {
        reply(kReject);
      }
    } else if (key == "DefaultTime2Wait") {
      if (auto n = number(0, 3600)) {
        // The larger of offer and target value; e.g. an offer of 0 is answered with 2.
        p.time2wait = std::max(*n, kTargetTime2Wait);
        reply(std::to_string(p.time2wait));
      } else {
        reply(kReject);
      }
    } else if (key == "DefaultTime2Retain") {
      if (number(0, 3600)) {
        // Any valid offer is answered with the target's value 0.
        p.time2retain = kTargetTime2Retain;
        reply(std::to_string(p.time2retain));
      } else {
        reply(kReject);
      }
    } else if (key == "InitialR2T" || key == "DataPDUInOrder" || key == "DataSequenceInOrder") {
      // OR of the offer and this target's Yes.
      if (parse_bool(value)) {
        reply("Yes");
      } else {
        reply(kReject);
      }
    } else if (key == "ImmediateData") {
      // AND of the offer and this target's Yes.
      if (auto b = parse_bool(value)) {
        p.immediate_data = *b;
        reply(yes_no(*b));
      } else {
        reply(kReject);
      }
    } else if (key == "IFMarker" || key == "OFMarker") {
      // Markers (still sent by older initiators) are not supported.
      reply("No");
    } else if (key == "IFMarkInt" || key == "OFMarkInt") {
      reply(kIrrelevant);
    } else if (key == "TaskReporting") {
      reply("RFC3720");
    } else if (key == "iSCSIProtocolLevel") {
      reply("0");
    } else {
      reply(kNotUnderstood);
    }
  }
  return true;
}

void OperationalNegotiation::finish(std::vector<uint8_t>* answer) {
  // Guarded by declared_limit_, so later calls, including those from negotiate, append nothing.
  if (declared_limit_) return;
  declared_limit_ = true;
  append_text(answer, "MaxRecvDataSegmentLength", std::to_string(kTargetMaxRecvSegment));
}

}  // namespace corv::iscsi
