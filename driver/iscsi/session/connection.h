#pragma once
// One initiator connection, from its first login request to its end. With
// MaxConnections=1 a session is exactly one connection, so the session's
// state (command numbering, tasks) lives here too.
//
// Threads: the connection's own thread reads PDUs, writes every answer and
// runs the login and all handlers. A submitted SCSI command completes on
// whichever thread runs the request queue; its completion only marks the
// task done and wakes the connection thread through an eventfd, which then
// sends the Data-In and the response. So the socket has one writer, and no
// queue thread ever waits on an initiator.
//
// Ending: the initiator closes, logs out, sends a PDU that cannot be
// framed, leaves a ping unanswered, its drive disappears, or the target
// stops. Every command still queued is then cancelled through the request
// queue, and the connection waits for all of them to complete before it
// closes the socket.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/iscsi/login/session_parameters.h"
#include "driver/iscsi/pdu/pdu.h"
#include "driver/iscsi/pdu/pdu_io.h"
#include "driver/iscsi/scsi/drive_command.h"
#include "driver/iscsi/session/session_board.h"
#include "driver/iscsi/target/target_config.h"

namespace corv::iscsi {

// Commands an initiator may have outstanding (the CmdSN window).
inline constexpr uint32_t kCommandWindow = 32;

// What every connection of a target shares. Outlives the connections.
struct TargetContext {
  platform::Kernel* kernel = nullptr;
  const TargetConfig* config = nullptr;
  int stop_fd = -1;                                // readable once the target stops
  std::function<uint16_t()> next_tsih;             // session handles, never 0
  std::function<void(const std::string&)> log;     // one line, no secrets
  SessionBoard* sessions = nullptr;                // the sessions a reset reaches
};

class Connection {
 public:
  Connection(int fd, TargetContext& context);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Serves the connection until it ends. Does not close the socket.
  void run();

 private:
  struct Task;
  struct LoginState;
  enum class Flow { kGoOn, kEnd };

  // --- login (login_phase.cpp) ---
  bool login();
  uint16_t login_request(LoginState& state, const Pdu& request, const std::vector<uint8_t>& text,
                         std::vector<uint8_t>* answer, bool* transit);
  bool send_login_response(const Pdu& request, uint8_t flags, uint16_t status, const std::vector<uint8_t>& answer);

  // --- full feature phase (connection.cpp) ---
  void serve();
  Flow handle(Pdu& pdu);
  Flow nop_out(const Pdu& pdu);
  Flow text_request(const Pdu& pdu);
  Flow logout_request(const Pdu& pdu);
  bool send_text_part(uint32_t itt);
  bool ping_due(std::chrono::steady_clock::time_point now);
  bool drive_gone();
  // Accepts a non-immediate request's CmdSN; false when it lies outside the
  // window (the PDU is then dropped).
  bool take_cmd_sn(const Pdu& pdu);
  bool send(Pdu& pdu, std::span<const uint8_t> data = {});
  // Fills StatSN (advancing it when `advance`), ExpCmdSN and MaxCmdSN.
  void number(Pdu& pdu, bool advance);
  bool reject(const Pdu& pdu, uint8_t reason);

  // --- SCSI tasks (scsi_tasks.cpp) ---
  Flow scsi_command(Pdu& pdu);
  Flow data_out(const Pdu& pdu);
  Flow task_management(const Pdu& pdu);
  bool send_r2t(Task& task);
  void submit(Task& task);
  void submit_chunk(Task& task);
  // For a split read: takes the finished piece; true when the next one was
  // sent and the task is not done yet.
  bool continue_split(Task& task);
  // Appends the finished piece of a split read; false when it was short or failed.
  bool gather_piece(Task& task);
  void send_to_drive(Task& task);
  bool answer_completed();
  bool answer_task(Task& task);
  bool send_status(Task& task, uint8_t status, std::span<const uint8_t> data, uint32_t transferred,
                   std::span<const uint8_t> sense);
  // How end_tasks tells the initiator.
  enum class Ending {
    kSilent,         // nothing (the connection ends)
    kFinishedOnly,   // answers of tasks that ran to their end; the cancelled
                     // ones end without a response (this session's own
                     // abort or reset)
    kAbortedStatus,  // as kFinishedOnly, and TASK ABORTED status for every
                     // other one (a reset from another session)
  };
  // Ends the given tasks: those still queued are cancelled, those executing
  // awaited. Returns false when the socket failed.
  bool end_tasks(const std::vector<uint32_t>& itts, Ending ending);
  void cancel_all_and_wait();
  // A reset from another session reached this one: ends every task with
  // TASK ABORTED and keeps the unit attention for the next command.
  void settle_reset(const ResetNotice& notice);
  // Notes a medium change since the last command; the sense of the unit
  // attention `operation` must be answered with instead, or empty.
  std::vector<uint8_t> unit_attention_due(uint8_t operation);
  struct MediaSeen {
    const void* image = nullptr;
    uint8_t state = 0;
    bool operator==(const MediaSeen&) const = default;
  };
  MediaSeen media_now();
  uint32_t outstanding() const { return uint32_t(tasks_.size()); }

  int fd_;
  TargetContext& context_;
  int wake_fd_ = -1;
  Digests digests_;
  SessionParameters parameters_;
  bool discovery_ = false;
  uint32_t drive_id_ = 0;
  ondrel::DriveRef drive_;
  std::string initiator_name_;
  uint16_t cid_ = 0;

  uint32_t stat_sn_ = 0;
  uint32_t exp_cmd_sn_ = 0;
  uint32_t next_ttt_ = 1;

  // The drive's medium as this session last saw it, and a unit attention
  // waiting for the session's next command.
  MediaSeen media_seen_;
  bool unit_attention_ = false;
  // A reset's unit attention, reported before the medium's.
  std::optional<ResetNotice> reset_attention_;
  bool on_board_ = false;     // joined context_.sessions
  bool socket_failed_ = false;  // an answer sent while settling a reset failed

  // Text answer still to be sent in parts (SendTargets longer than one PDU).
  std::vector<uint8_t> text_rest_;
  uint32_t text_ttt_ = kReservedTag;

  // Ping of an idle initiator.
  std::chrono::steady_clock::time_point last_heard_;
  std::optional<std::chrono::steady_clock::time_point> ping_sent_;
  uint32_t ping_ttt_ = kReservedTag;
  std::chrono::steady_clock::time_point next_presence_check_;

  // Tasks by initiator task tag. Each task's `completed` flag and the
  // completion list are guarded by completion_mutex_.
  std::map<uint32_t, std::unique_ptr<Task>> tasks_;
  std::mutex completion_mutex_;
  std::condition_variable completion_cv_;
  std::deque<uint32_t> completed_;
};

}  // namespace corv::iscsi
