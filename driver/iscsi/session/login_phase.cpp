// The login phase of a connection: security negotiation (AuthMethod None or
// CHAP), operational negotiation, and the move to full feature phase.
#include <chrono>

#include "driver/iscsi/login/chap_authenticator.h"
#include "driver/iscsi/session/connection.h"
#include "shared/target_names/target_names.h"

namespace corv::iscsi {
namespace {

// A login must be done within this time; an initiator that stalls in it
// holds a thread and nothing else.
constexpr auto kLoginTime = std::chrono::seconds(30);
// Splits the list at each comma and compares every item exactly, with no trimming. For "CHAP,None"
// and "None", the first pass compares "CHAP" and fails, then "None" matches. " None", with a
// space, would not match.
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

// Lives for one call of login() and carries what spans its requests. `first` stays true until the
// first request that is not continued, so a C-bit series counts as the first request.
struct Connection::LoginState {
  bool first = true;
  bool authenticated = false;
  bool auth_method_chosen = false;
  bool chap = false;
  bool declared_portal_group = false;
  uint8_t isid[6] = {};
  std::unique_ptr<ChapAuthenticator> authenticator;
  OperationalNegotiation negotiation;
  std::vector<uint8_t> pending_text;  // requests continued with the C bit
};

// One deadline covers the whole login, not each PDU. Returns true only after the response that
// moves to full feature phase was written. Any read failure, wrong opcode or refused request
// returns false.
bool Connection::login() {
  LoginState state;
  const auto deadline = std::chrono::steady_clock::now() + kLoginTime;
  Pdu request;
  for (;;) {
    // Negotiated limits do not apply yet, so requests are read with the default receive segment.
    const PduRead read = read_pdu(fd_, context_.stop_fd, digests_, kDefaultMaxRecvSegment, deadline, &request);
    if (read != PduRead::kOk) {
      if (read != PduRead::kClosed && read != PduRead::kStopped) {
        context_.log("connection ended during login: malformed or incomplete PDU");
      }
      return false;
    }
    if (request.opcode() != opcode::kLoginRequest) {
      context_.log("connection ended: a PDU other than a login request before login was complete");
      return false;
    }
    const uint8_t flags = request.flags();
    const uint8_t csg = login::current_stage(flags);
    // ISID, CID and the starting CmdSN come from the first request. During a continued first
    // request they are taken again from each piece.
    if (state.first) {
      std::copy_n(request.bhs.begin() + login::kIsid.offset, 6, state.isid);
      cid_ = uint16_t(request.field(login::kCid));
      exp_cmd_sn_ = request.cmd_sn();
    }
    if ((flags & login::kContinue) != 0) {
      // More text follows in the next request; answer with an empty response.
      state.pending_text.insert(state.pending_text.end(), request.data.begin(), request.data.end());
      // Caps the gathered text at four default segments. Past that the login ends with an
      // initiator error.
      if (state.pending_text.size() > 4 * kDefaultMaxRecvSegment) {
        send_login_response(request, uint8_t(csg << 2), login_status::kInitiatorError, {});
        return false;
      }
      // A continued piece gets an empty success response in the current stage with T clear,
      // inviting the next piece.
      if (!send_login_response(request, uint8_t(csg << 2), login_status::kSuccess, {})) return false;
      continue;
    }
    std::vector<uint8_t> text = std::move(state.pending_text);
    // A moved-from vector is only valid, not surely empty, so it is cleared before gathering
    // again.
    state.pending_text.clear();
    text.insert(text.end(), request.data.begin(), request.data.end());

    std::vector<uint8_t> answer;
    bool transit = false;
    const uint16_t status = login_request(state, request, text, &answer, &transit);
    state.first = false;
    if (status != login_status::kSuccess) {
      // A refused request gets its status with all flags clear, and the login ends.
      send_login_response(request, 0, status, {});
      return false;
    }
    const uint8_t nsg = login::next_stage(flags);
    uint8_t answer_flags = uint8_t(csg << 2);
    // T and NSG are echoed only when login_request granted the transit.
    if (transit) answer_flags |= uint8_t(login::kTransit | nsg);
    // Negotiation is finished only on the step into full feature phase. Its closing declarations
    // then join this answer, and parameters_ is fixed before the response goes out.
    if (transit && nsg == login::kFullFeaturePhase) {
      state.negotiation.finish(&answer);
      parameters_ = state.negotiation.parameters();
    }
    if (!send_login_response(request, answer_flags, status, answer)) return false;
    if (transit && nsg == login::kFullFeaturePhase) {
      // Negotiated digests take effect after the final response, which itself still goes out with
      // the login-time digests.
      digests_ = Digests{parameters_.header_digest, parameters_.data_digest};
      return true;
    }
  }
}

uint16_t Connection::login_request(LoginState& state, const Pdu& request, const std::vector<uint8_t>& text,
                                   std::vector<uint8_t>* answer, bool* transit) {
  const bool first = state.first;
  const uint8_t flags = request.flags();
  const uint8_t csg = login::current_stage(flags);
  const uint8_t nsg = login::next_stage(flags);
  const bool wants_transit = (flags & login::kTransit) != 0;

  // Only version 0 is served.
  if (request.field(login::kVersionMin) > 0) return login_status::kUnsupportedVersion;
  if (csg != login::kSecurityStage && csg != login::kOperationalStage) return login_status::kInitiatorError;
  // A transit must move to a later stage, and a next stage of 2 is refused too.
  if (wants_transit && (nsg <= csg || nsg == 2)) return login_status::kInitiatorError;
  // A nonzero TSIH in the first request names an existing session, which this target never
  // continues.
  if (first && request.field(login::kTsih) != 0) return login_status::kSessionDoesNotExist;

  const std::optional<TextPairs> pairs = parse_text(text);
  if (!pairs) return login_status::kInitiatorError;

  TextPairs operational;
  TextPairs security;
  std::string auth_method;
  for (const auto& [key, value] : *pairs) {
    // Declarative keys are accepted only in the first request.
    if (key == "InitiatorName" || key == "SessionType" || key == "TargetName" || key == "InitiatorAlias") {
      if (!first) return login_status::kInvalidDuringLogin;
      if (key == "InitiatorName") initiator_name_ = value;
      if (key == "SessionType") {
        if (value != "Discovery" && value != "Normal") return login_status::kInitiatorError;
        discovery_ = value == "Discovery";
      }
      if (key == "TargetName") {
        const std::optional<uint32_t> id = drive_of_target_name(value);
        if (!id) return login_status::kNotFound;
        drive_id_ = *id;
      }
    } else if (is_security_key(key)) {
      // Security keys outside the security stage refuse the login.
      if (csg != login::kSecurityStage) return login_status::kInitiatorError;
      if (key == "AuthMethod") auth_method = value;
      security.emplace_back(key, value);
    } else {
      operational.emplace_back(key, value);
    }
  }

  // A first request must name its initiator. A normal session also needs a target name whose drive
  // exists now.
  if (first) {
    if (initiator_name_.empty()) return login_status::kMissingParameter;
    if (!discovery_) {
      if (drive_id_ == 0) return login_status::kMissingParameter;
      drive_ = find_drive(*context_.kernel, drive_id_);
      if (!drive_) {
        context_.log("login of " + initiator_name_ + " refused: no target " + target_name(drive_id_));
        return login_status::kNotFound;
      }
    }
  }

  const bool chap_required = context_.config->chap.has_value();
  if (csg == login::kSecurityStage) {
    // AuthMethod may be answered once. The initiator's order is ignored: with CHAP configured,
    // "None,CHAP" still selects CHAP, and without it only None is accepted.
    if (!auth_method.empty()) {
      if (state.auth_method_chosen) return login_status::kInitiatorError;
      state.auth_method_chosen = true;
      if (chap_required && list_contains(auth_method, "CHAP")) {
        state.chap = true;
        state.authenticator = std::make_unique<ChapAuthenticator>(*context_.config->chap);
        append_text(answer, "AuthMethod", "CHAP");
      } else if (!chap_required && list_contains(auth_method, "None")) {
        state.authenticated = true;
        append_text(answer, "AuthMethod", "None");
      } else {
        context_.log("login of " + initiator_name_ + " refused: it offers no usable AuthMethod (" +
                     (chap_required ? "CHAP is required" : "only None is set up") + ")");
        return login_status::kAuthenticationFailure;
      }
    } else if (!state.auth_method_chosen) {
      // A security-stage request before any AuthMethod was chosen is refused.
      return login_status::kAuthenticationFailure;
    }
    // The CHAP exchange spans several requests. While it returns kContinue, the stage stays in
    // security because transit needs authenticated.
    if (state.chap && !state.authenticated) {
      std::string failure;
      switch (state.authenticator->handle(security, answer, &failure)) {
        case ChapAuthenticator::Step::kContinue:
          break;
        case ChapAuthenticator::Step::kDone:
          state.authenticated = true;
          break;
        case ChapAuthenticator::Step::kFailed:
          context_.log("login of " + initiator_name_ + " refused: " + failure);
          return login_status::kAuthenticationFailure;
      }
    }
  } else if (!state.authenticated) {
    // Straight to operational negotiation: only when no authentication is due.
    if (chap_required) {
      context_.log("login of " + initiator_name_ + " refused: it skipped CHAP");
      return login_status::kAuthenticationFailure;
    }
    state.authenticated = true;
  }

  // Operational keys are negotiated in either stage, alongside authentication.
  if (!state.negotiation.negotiate(operational, answer)) return login_status::kInitiatorError;
  // Normal sessions get TargetPortalGroupTag exactly once, in the first answer that reaches here.
  if (!discovery_ && !state.declared_portal_group) {
    state.declared_portal_group = true;
    append_text(answer, "TargetPortalGroupTag", std::to_string(kPortalGroupTag));
  }
  *transit = wants_transit && state.authenticated;
  return login_status::kSuccess;
}

bool Connection::send_login_response(const Pdu& request, uint8_t flags, uint16_t status,
                                     const std::vector<uint8_t>& answer) {
  Pdu response = make_answer(opcode::kLoginResponse, flags, request.itt());
  std::copy_n(request.bhs.begin() + login::kIsid.offset, login::kIsid.width,
              response.bhs.begin() + login::kIsid.offset);
  // A TSIH is drawn only for the successful step into full feature phase. Every earlier response
  // carries 0.
  const bool final_success = status == login_status::kSuccess && (flags & login::kTransit) != 0 &&
                             login::next_stage(flags) == login::kFullFeaturePhase;
  uint16_t tsih = 0;
  if (final_success) tsih = context_.next_tsih();
  set_field(response.bhs.data(), login::kTsih, tsih);
  // Every login response consumes one StatSN. ExpCmdSN does not move during login, so with
  // exp_cmd_sn_ 5, MaxCmdSN is 5 + 32 − 1 = 36.
  set_field(response.bhs.data(), bhs::kCmdSN, stat_sn_++);  // StatSN
  set_field(response.bhs.data(), bhs::kExpStatSN, exp_cmd_sn_);
  set_field(response.bhs.data(), bhs::kMaxCmdSN, exp_cmd_sn_ + kCommandWindow - 1);
  // The 16-bit status splits into class and detail: 0x0201 sends class 2, detail 1.
  set_field(response.bhs.data(), login::kStatusClass, status >> 8);
  set_field(response.bhs.data(), login::kStatusDetail, status & 0xFF);
  // Each write gets a fresh login-length deadline, apart from the read deadline.
  return write_pdu(fd_, context_.stop_fd, digests_, response, answer,
                   std::chrono::steady_clock::now() + kLoginTime) == host::IoResult::kOk;
}

}  // namespace corv::iscsi
