// The full feature phase of a connection: the PDU loop, command numbering,
// NOP-Out/NOP-In both ways, Text (SendTargets), Logout and Reject.
#include "driver/iscsi/session/connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "driver/iscsi/session/task.h"
#include "shared/target_names/target_names.h"

namespace corv::iscsi {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds the rest of a PDU once its first byte came, and each answer.
constexpr auto kPduTime = std::chrono::seconds(30);
// How often the loop looks at its timers when nothing arrives.
constexpr int kTickMilliseconds = 250;
// The loop checks at most this often whether the session's drive is still present.
constexpr auto kPresenceCheck = std::chrono::seconds(1);

// Serial-number comparison modulo 2^32. It is true when a comes less than 2^31 before b; for
// example, before(0xFFFFFFFF, 0) is true because the difference read as int32 is -1.
bool before(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

// "ADDR:PORT,TAG" of the local end of `fd`: the portal the initiator reached.
std::string local_portal(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  // If getsockname fails, the portal text is empty.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  uint16_t port = 0;
  std::string host;
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
    host = text;
  } else {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
    // IPv6 addresses are bracketed so the colon before the port cannot be mistaken for part of the
    // address.
    host = std::string("[") + text + "]";
  }
  return host + ":" + std::to_string(port) + "," + std::to_string(kPortalGroupTag);
}

}  // namespace

Connection::Connection(int fd, TargetContext& context) : fd_(fd), context_(context) {
  // On failure wake_fd_ stays negative, and run() then serves nothing.
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Connection::~Connection() {
  // Covers a connection destroyed without run() reaching its end. run() clears on_board_, so the
  // board is left only once.
  cancel_all_and_wait();
  if (on_board_) context_.sessions->leave(this);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void Connection::run() {
  if (wake_fd_ < 0) return;
  if (!login()) return;
  context_.log(std::string(discovery_ ? "discovery session" : "session on " + target_name(drive_id_)) +
               " opened by " + initiator_name_);
  if (drive_) media_seen_ = media_now();
  // Only normal sessions join the session board, with their wake descriptor. Discovery sessions
  // never do, so settle_posted runs only when on_board_ is set.
  if (!discovery_ && context_.sessions != nullptr) {
    context_.sessions->join(this, drive_id_, wake_fd_);
    on_board_ = true;
  }
  serve();
  // Tasks are cancelled or awaited before the connection leaves the board.
  cancel_all_and_wait();
  if (on_board_) context_.sessions->leave(this);
  on_board_ = false;
}

void Connection::serve() {
  // The idle timer starts when serving begins, and the first presence check comes a second later.
  last_heard_ = Clock::now();
  next_presence_check_ = last_heard_ + kPresenceCheck;
  Pdu pdu;
  for (;;) {
    // Answers of completed commands are sent first on every turn. A failure there ends the
    // connection.
    if (!answer_completed()) return;
    if (on_board_) {
      // Runs settle_reset for each posted notice. socket_failed_ is checked afterwards because a
      // send inside settle_reset can set it.
      context_.sessions->settle_posted(this, [this](const ResetNotice& notice) { settle_reset(notice); });
      if (socket_failed_) return;
    }
    const auto now = Clock::now();
    // Returns false only when a ping went unanswered or could not be sent.
    if (!ping_due(now)) return;
    if (!discovery_ && now >= next_presence_check_) {
      next_presence_check_ = now + kPresenceCheck;
      if (drive_gone()) return;
    }

    // Waits on the socket, the wake eventfd and the stop descriptor. The 250 ms timeout keeps the
    // timers above running while the line is idle.
    pollfd fds[3] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}, {context_.stop_fd, POLLIN, 0}};
    // EINTR retries the turn. Any other poll failure ends the connection.
    if (::poll(fds, 3, kTickMilliseconds) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop descriptor is honoured before any pending data.
    if (fds[2].revents != 0) return;
    if (fds[1].revents != 0) {
      uint64_t count = 0;
      // Reading the eventfd resets its counter so the next poll does not return at once. The
      // posted work itself is picked up at the top of the next turn.
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
    }
    // With no socket data, the loop goes back to check completions and timers.
    if (fds[0].revents == 0) continue;

    // The deadline bounds the whole PDU.
    const PduRead read = read_pdu(fd_, context_.stop_fd, digests_, kTargetMaxRecvSegment, Clock::now() + kPduTime,
                                  &pdu);
    switch (read) {
      case PduRead::kOk:
        break;
      case PduRead::kClosed:
      case PduRead::kStopped:
        return;
      case PduRead::kDataDigestError:
        context_.log("connection of " + initiator_name_ + " ended: data digest mismatch");
        // The PDU was read whole, so the stream is still aligned. A Reject carrying its BHS is
        // sent, but the connection still ends.
        reject(pdu, reject::kDataDigestError);
        return;
      case PduRead::kSegmentTooLong:
        context_.log("connection of " + initiator_name_ + " ended: data segment above the negotiated limit");
        // No Reject is sent: the data segment was left unread, so the next PDU's start is unknown.
        return;
      case PduRead::kHeaderDigestError:
        context_.log("connection of " + initiator_name_ + " ended: header digest mismatch");
        return;
      case PduRead::kBroken:
      case PduRead::kTimedOut:
        context_.log("connection of " + initiator_name_ + " ended inside a PDU");
        return;
    }
    // last_heard_ moves only on a whole, good PDU, and it is what ping_idle is measured from.
    last_heard_ = Clock::now();
    if (handle(pdu) == Flow::kEnd) return;
  }
}

Connection::Flow Connection::handle(Pdu& pdu) {
  switch (pdu.opcode()) {
    case opcode::kNopOut:
      return nop_out(pdu);
    case opcode::kScsiCommand:
      // In a discovery session, SCSI opcodes break out of the switch to the ProtocolError reject
      // below, and the connection goes on.
      if (discovery_) break;
      return scsi_command(pdu);
    case opcode::kDataOut:
      if (discovery_) break;
      return data_out(pdu);
    case opcode::kTaskManagement:
      if (discovery_) break;
      return task_management(pdu);
    case opcode::kTextRequest:
      return text_request(pdu);
    case opcode::kLogoutRequest:
      return logout_request(pdu);
    case opcode::kLoginRequest:
      context_.log("connection of " + initiator_name_ + " ended: login request in full feature phase");
      // The connection ends whether or not the Reject went out.
      reject(pdu, reject::kProtocolError);
      return Flow::kEnd;
    default:
      // SNACK (no error recovery here) and opcodes this target does not know.
      return reject(pdu, reject::kCommandNotSupported) ? Flow::kGoOn : Flow::kEnd;
  }
  // A discovery session carries no SCSI traffic.
  return reject(pdu, reject::kProtocolError) ? Flow::kGoOn : Flow::kEnd;
}

bool Connection::take_cmd_sn(const Pdu& pdu) {
  // Immediate PDUs take no CmdSN and are always accepted.
  if (pdu.immediate()) return true;
  const uint32_t cmd_sn = pdu.cmd_sn();
  // For example, with ExpCmdSN 100, a window of 8 and 2 outstanding, the limit is 100 + 8 - 2 - 1
  // = 105, so CmdSN 100 through 105 are taken. A CmdSN ahead of ExpCmdSN moves ExpCmdSN past it.
  const uint32_t max_cmd_sn = exp_cmd_sn_ + kCommandWindow - outstanding() - 1;
  if (before(cmd_sn, exp_cmd_sn_) || before(max_cmd_sn, cmd_sn)) return false;
  exp_cmd_sn_ = cmd_sn + 1;
  return true;
}

void Connection::number(Pdu& pdu, bool advance) {
  // Answers reuse the request's offsets: kCmdSN holds StatSN and kExpStatSN holds ExpCmdSN.
  // `advance` false leaves StatSN where it is.
  set_field(pdu.bhs.data(), bhs::kCmdSN, advance ? stat_sn_++ : stat_sn_);  // StatSN
  set_field(pdu.bhs.data(), bhs::kExpStatSN, exp_cmd_sn_);                  // ExpCmdSN
  const uint32_t open = kCommandWindow > outstanding() ? kCommandWindow - outstanding() : 0;
  // When no slot is open, MaxCmdSN becomes ExpCmdSN - 1, which closes the window for the
  // initiator.
  set_field(pdu.bhs.data(), bhs::kMaxCmdSN, exp_cmd_sn_ + open - 1);
}

bool Connection::send(Pdu& pdu, std::span<const uint8_t> data) {
  // Each answer gets its own deadline, and any result other than kOk counts as failure.
  return write_pdu(fd_, context_.stop_fd, digests_, pdu, data, Clock::now() + kPduTime) == host::IoResult::kOk;
}

bool Connection::reject(const Pdu& pdu, uint8_t reason) {
  // A Reject uses the reserved ITT, carries the rejected PDU's BHS as its data, and takes a
  // StatSN.
  Pdu answer = make_answer(opcode::kReject, bhs::kFinalBit, kReservedTag);
  set_field(answer.bhs.data(), reject::kReason, reason);
  number(answer, true);
  return send(answer, pdu.bhs);
}

Connection::Flow Connection::nop_out(const Pdu& pdu) {
  if (pdu.itt() == kReservedTag) {
    // An answer to a ping of ours (or a ping that wants no answer).
    if (ping_sent_ && pdu.ttt() == ping_ttt_) ping_sent_.reset();
    return Flow::kGoOn;
  }
  // A NOP-Out outside the command window is dropped without an answer.
  if (!take_cmd_sn(pdu)) return Flow::kGoOn;
  Pdu answer = make_answer(opcode::kNopIn, bhs::kFinalBit, pdu.itt());
  std::copy_n(pdu.bhs.begin() + bhs::kLun.offset, bhs::kLun.width, answer.bhs.begin() + bhs::kLun.offset);
  set_field(answer.bhs.data(), bhs::kTargetTransferTag, kReservedTag);
  number(answer, true);
  // The echoed ping data is capped at the initiator's receive limit.
  const std::size_t echoed = std::min<std::size_t>(pdu.data.size(), parameters_.initiator_max_recv_segment);
  return send(answer, std::span<const uint8_t>(pdu.data.data(), echoed)) ? Flow::kGoOn : Flow::kEnd;
}

bool Connection::ping_due(Clock::time_point now) {
  const TargetConfig& config = *context_.config;
  if (ping_sent_) {
    if (now - *ping_sent_ < config.ping_timeout) return true;
    context_.log("session of " + initiator_name_ + " ended: a ping went unanswered for " +
                 std::to_string(config.ping_timeout.count()) + " s");
    return false;
  }
  // A ping_idle of 0 turns pings off. While a ping is outstanding, no new one is sent.
  if (config.ping_idle.count() == 0 || now - last_heard_ < config.ping_idle) return true;
  ping_ttt_ = next_ttt_++;
  // The reserved tag is skipped on wrap-around, and 0 is skipped with it.
  if (next_ttt_ == kReservedTag) next_ttt_ = 1;
  Pdu ping = make_answer(opcode::kNopIn, bhs::kFinalBit, kReservedTag);
  set_field(ping.bhs.data(), bhs::kTargetTransferTag, ping_ttt_);
  // An unsolicited NOP-In does not advance StatSN.
  number(ping, false);
  // Set before sending, so the ping timeout counts from now.
  ping_sent_ = now;
  return send(ping);
}

bool Connection::drive_gone() {
  if (find_drive(*context_.kernel, drive_id_)) return false;
  context_.log("session of " + initiator_name_ + " on " + target_name(drive_id_) + " ended: the drive was removed");
  // Tell the initiator the connections go, and that it need not wait to
  // find out the target is gone.
  Pdu message = make_answer(opcode::kAsyncMessage, bhs::kFinalBit, kReservedTag);
  // Event 3 (all connections dropped), with Time2Wait in Parameter2 and Time2Retain in Parameter3.
  set_field(message.bhs.data(), async_message::kEvent, async_message::kDropsAllConnections);
  set_field(message.bhs.data(), async_message::kParameter2, parameters_.time2wait);
  set_field(message.bhs.data(), async_message::kParameter3, parameters_.time2retain);
  number(message, true);
  // The send result is ignored because the connection ends either way.
  send(message);
  return true;
}

Connection::Flow Connection::text_request(const Pdu& pdu) {
  // An out-of-window Text request is dropped without an answer.
  if (!take_cmd_sn(pdu)) return Flow::kGoOn;
  if ((pdu.flags() & text::kContinue) != 0) {
    // Requests long enough to need continuing are not sent by any initiator
    // for the keys this target knows.
    return reject(pdu, reject::kCommandNotSupported) ? Flow::kGoOn : Flow::kEnd;
  }
  if (pdu.ttt() != kReservedTag) {
    // The initiator asks for the next part of a long answer.
    if (pdu.ttt() != text_ttt_ || text_rest_.empty()) {
      return reject(pdu, reject::kInvalidPduField) ? Flow::kGoOn : Flow::kEnd;
    }
    return send_text_part(pdu.itt()) ? Flow::kGoOn : Flow::kEnd;
  }
  // Text that fails to parse is rejected with a protocol error, and the connection goes on.
  const std::optional<TextPairs> pairs = parse_text(pdu.data);
  if (!pairs) return reject(pdu, reject::kProtocolError) ? Flow::kGoOn : Flow::kEnd;

  std::vector<uint8_t> answer;
  for (const auto& [key, value] : *pairs) {
    // Keys other than SendTargets get NotUnderstood.
    if (key != "SendTargets") {
      append_text(&answer, key, "NotUnderstood");
      continue;
    }
    // "All" lists every target in a discovery session; a name or nothing
    // asks about one target (the session's own in a normal session).
    std::vector<uint32_t> drives;
    if (discovery_ && value == "All") {
      drives = present_drives(*context_.kernel);
    } else if (!discovery_ && value.empty()) {
      drives.push_back(drive_id_);
    } else if (const std::optional<uint32_t> id = drive_of_target_name(value)) {
      if (find_drive(*context_.kernel, *id)) drives.push_back(*id);
    }
    const std::string portal = local_portal(fd_);
    for (uint32_t id : drives) {
      append_text(&answer, "TargetName", target_name(id));
      append_text(&answer, "TargetAddress", portal);
    }
  }
  // A new request replaces any long answer left unfinished.
  text_rest_ = std::move(answer);
  // The tag is reset so that send_text_part takes a fresh one if this answer needs more than one
  // part.
  text_ttt_ = kReservedTag;
  return send_text_part(pdu.itt()) ? Flow::kGoOn : Flow::kEnd;
}

bool Connection::send_text_part(uint32_t itt) {
  // For example, with a limit of 8192 and 20000 bytes of answer, the parts are 8192, 8192 and 3616
  // bytes. The first two carry Continue and text_ttt_, and the last carries Final and the reserved
  // TTT. Each part takes a StatSN.
  const std::size_t limit = parameters_.initiator_max_recv_segment;
  const bool last = text_rest_.size() <= limit;
  const std::size_t size = last ? text_rest_.size() : limit;
  uint32_t ttt = kReservedTag;
  if (!last) {
    if (text_ttt_ == kReservedTag) {
      text_ttt_ = next_ttt_++;
      if (next_ttt_ == kReservedTag) next_ttt_ = 1;
    }
    ttt = text_ttt_;
  }
  Pdu answer = make_answer(opcode::kTextResponse, last ? bhs::kFinalBit : text::kContinue, itt);
  set_field(answer.bhs.data(), bhs::kTargetTransferTag, ttt);
  number(answer, true);
  std::vector<uint8_t> part(text_rest_.begin(), text_rest_.begin() + std::ptrdiff_t(size));
  text_rest_.erase(text_rest_.begin(), text_rest_.begin() + std::ptrdiff_t(size));
  // After the last part the tag is cleared, so further continuation requests are rejected.
  if (last) text_ttt_ = kReservedTag;
  return send(answer, part);
}

Connection::Flow Connection::logout_request(const Pdu& pdu) {
  if (!take_cmd_sn(pdu)) return Flow::kGoOn;
  const uint8_t reason = pdu.flags() & logout::kReasonMask;
  uint8_t response = logout::kClosedSuccessfully;
  // Removal for recovery is refused, and closing a connection with another CID gets CID not found.
  // Closing the session, closing this connection, or any other reason value counts as success.
  if (reason == logout::kRemoveForRecovery) {
    response = logout::kRecoveryNotSupported;
  } else if (reason == logout::kCloseConnection && pdu.field(logout::kCid) != cid_) {
    response = logout::kCidNotFound;
  }
  const bool closing = response == logout::kClosedSuccessfully;
  if (closing) {
    // Every task of the session ends with it: queued ones are cancelled,
    // executing ones awaited, and none of them answered any more.
    std::vector<uint32_t> itts;
    for (const auto& [itt, task] : tasks_) itts.push_back(itt);
    // Silent: the ended tasks are not answered.
    end_tasks(itts, Ending::kSilent);
  }
  Pdu answer = make_answer(opcode::kLogoutResponse, bhs::kFinalBit, pdu.itt());
  set_field(answer.bhs.data(), logout::kResponse, response);
  number(answer, true);
  const bool sent = send(answer);
  if (closing) context_.log("session of " + initiator_name_ + " logged out");
  // The connection ends after a successful logout or a failed send. Otherwise it goes on.
  return closing || !sent ? Flow::kEnd : Flow::kGoOn;
}

}  // namespace corv::iscsi
