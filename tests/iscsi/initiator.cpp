/*
 * Wraps one libiscsi context per Initiator for the end-to-end tests. Setup calls (CHAP, header
 * digest) must come before login(), which opens a normal or a discovery session. command() runs
 * one SCSI command synchronously. start() queues a command asynchronously and keeps its Started
 * record until the Initiator is destroyed; pump() and ping() then serve the socket so that
 * callbacks fill those records in. task_management() runs its own poll loop until its callback
 * fires or twenty seconds pass.
 */
#include "tests/iscsi/initiator.h"

extern "C" {
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
}

#include <poll.h>

#include <chrono>
#include <cstring>

namespace corv::iscsi::testing {

Initiator::Initiator() {
  context_ = iscsi_create_context("iqn.2026-12.org.example:test-initiator");
  // No automatic reconnect, so a connection the target drops stays dropped and the tests can
  // observe it.
  iscsi_set_timeout(context_, 20);
  iscsi_set_noautoreconnect(context_, 1);
}

Initiator::~Initiator() {
  if (context_ == nullptr) return;
  if (iscsi_is_logged_in(context_)) iscsi_logout_sync(context_);
  iscsi_disconnect(context_);
  iscsi_destroy_context(context_);
  // Started tasks are freed last, after the context that may still refer to an unanswered one has
  // been destroyed.
  for (const auto& started : started_) scsi_free_scsi_task(started->task);
}

void Initiator::use_chap(const Credentials& credentials) {
  iscsi_set_initiator_username_pwd(context_, credentials.user.c_str(), credentials.secret.c_str());
  // Mutual CHAP is set only when a target user is given; a target secret without a user is
  // ignored.
  if (!credentials.target_user.empty()) {
    iscsi_set_target_username_pwd(context_, credentials.target_user.c_str(), credentials.target_secret.c_str());
  }
}

void Initiator::use_header_digest() { iscsi_set_header_digest(context_, ISCSI_HEADER_DIGEST_CRC32C); }

bool Initiator::login(const std::string& portal, const std::string& target) {
  if (target.empty()) {
    iscsi_set_session_type(context_, ISCSI_SESSION_DISCOVERY);
    return iscsi_connect_sync(context_, portal.c_str()) == 0 && iscsi_login_sync(context_) == 0;
  }
  iscsi_set_session_type(context_, ISCSI_SESSION_NORMAL);
  iscsi_set_targetname(context_, target.c_str());
  return iscsi_connect_sync(context_, portal.c_str()) == 0 && iscsi_login_sync(context_) == 0;
}

std::string Initiator::error() const { return iscsi_get_error(context_); }

std::optional<std::vector<std::string>> Initiator::discover() {
  iscsi_discovery_address* found = iscsi_discovery_sync(context_);
  if (found == nullptr) return std::nullopt;
  std::vector<std::string> lines;
  for (iscsi_discovery_address* a = found; a != nullptr; a = a->next) {
    for (iscsi_target_portal* p = a->portals; p != nullptr; p = p->next) {
      lines.push_back(std::string(a->target_name) + " " + p->portal);
    }
  }
  iscsi_free_discovery_data(context_, found);
  return lines;
}

Outcome Initiator::command(const std::vector<uint8_t>& cdb, Direction direction, uint32_t length,
                           const std::vector<uint8_t>& data_out, int lun) {
  // A mutable copy, since scsi_create_task takes a non-const CDB pointer.
  std::vector<uint8_t> cdb_copy = cdb;
  const int xfer = direction == Direction::kIn ? SCSI_XFER_READ : direction == Direction::kOut ? SCSI_XFER_WRITE
                                                                                               : SCSI_XFER_NONE;
  scsi_task* task = scsi_create_task(int(cdb_copy.size()), cdb_copy.data(), xfer, int(length));
  Outcome outcome;
  // If the task cannot be created, the default outcome is returned: not transported, status -1, no
  // data.
  if (task == nullptr) return outcome;
  iscsi_data data{};
  // A local copy gives data.data a non-const buffer that lives through the synchronous call; it is
  // passed only for writes.
  std::vector<uint8_t> out = data_out;
  if (direction == Direction::kOut) {
    data.size = out.size();
    data.data = out.data();
  }
  scsi_task* done = iscsi_scsi_command_sync(context_, lun, task, direction == Direction::kOut ? &data : nullptr);
  if (done != nullptr) {
    // An error or cancel status counts as no answer. A check condition still counts as
    // transported, with its sense key and ASC/ASCQ filled in.
    outcome.transported = done->status != SCSI_STATUS_ERROR && done->status != SCSI_STATUS_CANCELLED;
    outcome.status = done->status;
    outcome.sense_key = done->sense.key;
    outcome.ascq = done->sense.ascq;
    if (done->datain.data != nullptr && done->datain.size > 0) {
      outcome.data.assign(done->datain.data, done->datain.data + done->datain.size);
    }
  }
  // The task is freed whether or not an answer came back.
  scsi_free_scsi_task(task);
  return outcome;
}

namespace {

struct TmfState {
  bool done = false;
  int response = -1;
};

void tmf_done(iscsi_context*, int status, void* command_data, void* private_data) {
  auto* state = static_cast<TmfState*>(private_data);
  state->done = true;
  // The response stays -1 unless the call completed with good status and carried a response word.
  if (status == SCSI_STATUS_GOOD && command_data != nullptr) state->response = int(*static_cast<uint32_t*>(command_data));
}

}  // namespace

int Initiator::task_management(int function, uint32_t referenced_itt, uint32_t ref_cmd_sn, int lun) {
  TmfState state;
  if (iscsi_task_mgmt_async(context_, lun, iscsi_task_mgmt_funcs(function), referenced_itt, ref_cmd_sn, tmf_done,
                            &state) != 0) {
    return -1;
  }
  // Polls in 100 ms steps for at most 20 s. A poll or service error ends the wait early, and -1 is
  // returned unless the callback already ran.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!state.done && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{iscsi_get_fd(context_), short(iscsi_which_events(context_)), 0};
    if (::poll(&fd, 1, 100) < 0) break;
    if (iscsi_service(context_, fd.revents) < 0) break;
  }
  return state.response;
}

namespace {

void started_done(iscsi_context*, int status, void* command_data, void* private_data) {
  auto* started = static_cast<Initiator::Started*>(private_data);
  started->answered = true;
  // The record is marked answered even on error or cancel, so waiters stop; only `transported`
  // tells the two cases apart.
  started->outcome.transported = status != SCSI_STATUS_ERROR && status != SCSI_STATUS_CANCELLED;
  auto* task = static_cast<scsi_task*>(command_data);
  if (task == nullptr) return;
  started->outcome.status = task->status;
  started->outcome.sense_key = task->sense.key;
  started->outcome.ascq = task->sense.ascq;
  if (task->datain.data != nullptr && task->datain.size > 0) {
    started->outcome.data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
}

void ping_done(iscsi_context*, int status, void*, void* private_data) {
  *static_cast<int*>(private_data) = status == SCSI_STATUS_GOOD ? 1 : -1;
}

}  // namespace

Initiator::Started* Initiator::start(const std::vector<uint8_t>& cdb, Direction direction, uint32_t length) {
  std::vector<uint8_t> cdb_copy = cdb;
  const int xfer = direction == Direction::kIn ? SCSI_XFER_READ : direction == Direction::kOut ? SCSI_XFER_WRITE
                                                                                               : SCSI_XFER_NONE;
  scsi_task* task = scsi_create_task(int(cdb_copy.size()), cdb_copy.data(), xfer, int(length));
  if (task == nullptr) return nullptr;
  auto started = std::make_unique<Started>();
  // Always LUN 0. The Started record is the callback's private data, so it must keep its address;
  // holding it by unique_ptr keeps it fixed as started_ grows.
  if (iscsi_scsi_command_async(context_, 0, task, started_done, nullptr, started.get()) != 0) {
    scsi_free_scsi_task(task);
    return nullptr;
  }
  started->task = task;  // freed with the initiator: an aborted one is never answered
  started->itt = task->itt;
  started->cmd_sn = task->cmdsn;
  started_.push_back(std::move(started));
  // Until the PDU is on its way the target cannot see it.
  pump(0);
  return started_.back().get();
}

bool Initiator::ping() {
  int answered = 0;
  if (iscsi_nop_out_async(context_, ping_done, nullptr, 0, &answered) != 0) return false;
  // Waits up to 20 s until ping_done stores 1 (good) or -1 (anything else).
  pump(20000, [](void* argument) { return *static_cast<int*>(argument) != 0; }, &answered);
  return answered == 1;
}

void Initiator::pump(int milliseconds, bool (*until)(void*), void* argument) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Checks `until` before each 20 ms poll, so a condition that already holds returns without
  // touching the socket.
  do {
    if (until != nullptr && until(argument)) return;
    pollfd fd{iscsi_get_fd(context_), short(iscsi_which_events(context_)), 0};
    if (::poll(&fd, 1, 20) < 0) return;
    if (iscsi_service(context_, fd.revents) < 0) return;
  } while (std::chrono::steady_clock::now() < deadline);
}

std::vector<uint8_t> read10_cdb(uint32_t lba, uint16_t blocks) {
  // READ(10): the LBA is big-endian in bytes 2-5 and the block count in bytes 7-8. For example,
  // lba 16 and blocks 2 give bytes 2-5 = 0,0,0,16 and bytes 7-8 = 0,2.
  return {0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
          uint8_t(blocks >> 8), uint8_t(blocks), 0};
}

std::vector<uint8_t> read_cd_cdb(uint32_t lba, uint32_t blocks) {
  // Any sector type; sync, all headers, user data, EDC/ECC; no sub-channel.
  return {0xBE, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), uint8_t(blocks >> 16),
          uint8_t(blocks >> 8), uint8_t(blocks), 0xF8, 0, 0};
}

}  // namespace corv::iscsi::testing
