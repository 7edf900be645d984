#pragma once
// The operational parameters of one connection and its session, as login
// negotiated them, and the negotiation of each key an initiator may offer.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "driver/iscsi/text/text_keys.h"

namespace corv::iscsi {

// What this target declares and offers. Data-Out PDUs must fit in
// kTargetMaxRecvSegment; Data-In PDUs are cut to the initiator's own limit.
inline constexpr uint32_t kTargetMaxRecvSegment = 65536;
inline constexpr uint32_t kTargetMaxBurst = 262144;
inline constexpr uint32_t kTargetFirstBurst = 65536;
inline constexpr uint32_t kDefaultMaxRecvSegment = 8192;  // before (or without) negotiation
inline constexpr uint32_t kTargetTime2Wait = 2;           // seconds
inline constexpr uint32_t kTargetTime2Retain = 0;         // seconds; no connection recovery

struct SessionParameters {
  bool header_digest = false;
  bool data_digest = false;
  uint32_t initiator_max_recv_segment = kDefaultMaxRecvSegment;  // bytes we may send in one PDU
  uint32_t max_burst = kTargetMaxBurst;
  uint32_t first_burst = kTargetFirstBurst;
  bool initial_r2t = true;
  bool immediate_data = true;
  uint32_t max_outstanding_r2t = 1;
  bool data_pdu_in_order = true;
  bool data_sequence_in_order = true;
  uint32_t error_recovery_level = 0;
  uint32_t max_connections = 1;
  uint32_t time2wait = kTargetTime2Wait;
  uint32_t time2retain = kTargetTime2Retain;
};

// Negotiates the operational keys of login requests (and of Text requests in
// full feature phase, where only the declarative limit may change).
class OperationalNegotiation {
 public:
  // Answers every pair of `offered` into *answer (key=result, "Reject" for a
  // bad value, "NotUnderstood" for a key this target does not know).
  // Returns false when the initiator offered a key a second time in this
  // login, which is a protocol error.
  bool negotiate(const TextPairs& offered, std::vector<uint8_t>* answer);
  // Declares the target's MaxRecvDataSegmentLength once, in the answer that
  // ends operational negotiation, when the initiator has not seen it yet.
  void finish(std::vector<uint8_t>* answer);

  const SessionParameters& parameters() const { return parameters_; }

 private:
  SessionParameters parameters_;
  std::set<std::string> seen_;
  bool declared_limit_ = false;
};

// Whether `key` belongs to the security stage (AuthMethod and the CHAP keys).
bool is_security_key(const std::string& key);

}  // namespace corv::iscsi
