// SCSI tasks of a connection: commands with immediate and solicited data
// (R2T, Data-Out), their trip through the drive's request queue, Data-In cut
// to the initiator's limits with the status in the last PDU, the SCSI
// Response with sense, and task management.
#include <unistd.h>

#include <algorithm>

#include "driver/iscsi/scsi/transport_answers.h"
#include "driver/iscsi/session/task.h"

namespace corv::iscsi {
namespace {

// The largest data transfer of one command this target accepts [bytes]. The
// buffer for it is made before the drive sees the command.
constexpr uint32_t kMaxTransfer = 16u << 20;

constexpr uint8_t kGood = 0x00;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kTaskAborted = 0x40;

bool before(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

// The CDB length of an operation code's group.
std::size_t cdb_length(uint8_t operation) {
  switch (operation >> 5) {
    case 0:
      return 6;
    case 1:
    case 2:
      return 10;
    case 5:
      return 12;
    default:
      return 16;
  }
}

// The most a drive moves in one request [bytes], the maximum transfer
// length it reports to its adapter's clients.
constexpr uint32_t kDriveTransferLimit = 0x10000;

// Reads the transport may split: their LBA and block count fields.
struct SplitFields {
  std::size_t count_offset;
  std::size_t count_width;
};
std::optional<SplitFields> split_fields(uint8_t operation) {
  switch (operation) {
    case 0x28:  // READ (10)
      return SplitFields{7, 2};
    case 0xA8:  // READ (12)
      return SplitFields{6, 4};
    case 0xBE:  // READ CD
      return SplitFields{6, 3};
    default:
      return std::nullopt;
  }
}

constexpr uint32_t kUserDataBlock = 2048;

// The data length READ (10) and READ (12) ask for themselves [bytes]; 0 for
// other commands.
uint64_t own_read_length(const std::array<uint8_t, 16>& cdb) {
  if (cdb[0] == 0x28) return uint64_t(load_be16(cdb.data() + 7)) * kUserDataBlock;
  if (cdb[0] == 0xA8) return uint64_t(load_be32(cdb.data() + 6)) * kUserDataBlock;
  return 0;
}

uint32_t load_be(const uint8_t* p, std::size_t width) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | p[i];
  return value;
}

void store_be(uint8_t* p, std::size_t width, uint32_t value) {
  for (std::size_t i = width; i-- > 0;) {
    p[i] = uint8_t(value);
    value >>= 8;
  }
}

// Status and sense for a request the drive did not complete successfully.
std::vector<uint8_t> sense_for_failure(NTSTATUS status) {
  if (status == STATUS_CANCELLED) return fixed_sense(0x0B, 0x00, 0x00);  // aborted command
  if (status == STATUS_INVALID_PARAMETER || status == STATUS_INVALID_DEVICE_REQUEST) {
    return fixed_sense(0x05, 0x24, 0x00);  // invalid field in CDB
  }
  return fixed_sense(0x04, 0x44, 0x00);  // internal target failure
}

}  // namespace

Connection::Flow Connection::scsi_command(Pdu& pdu) {
  if (!take_cmd_sn(pdu)) return Flow::kGoOn;
  if (tasks_.count(pdu.itt()) != 0) return reject(pdu, reject::kInvalidPduField) ? Flow::kGoOn : Flow::kEnd;

  auto task = std::make_unique<Task>();
  task->itt = pdu.itt();
  std::copy_n(pdu.bhs.begin() + bhs::kLun.offset, 8, task->lun_field.begin());
  task->lun = decode_lun(pdu.lun());
  std::copy_n(pdu.bhs.begin() + scsi_command::kCdb.offset, 16, task->cdb.begin());
  task->expected = pdu.field(scsi_command::kExpectedDataTransferLength);
  const bool reads = (pdu.flags() & scsi_command::kRead) != 0;
  const bool writes = (pdu.flags() & scsi_command::kWrite) != 0;

  // Immediate data must be allowed, carried by a write, and within both the
  // first burst and the expected length: anything else means the two sides
  // disagree about the stream, which cannot go on.
  if (!pdu.data.empty() && (!writes || !parameters_.immediate_data || pdu.data.size() > parameters_.first_burst ||
                            pdu.data.size() > task->expected)) {
    context_.log("connection of " + initiator_name_ + " ended: immediate data the command cannot carry");
    reject(pdu, reject::kProtocolError);
    return Flow::kEnd;
  }

  const std::span<const uint8_t> cdb(task->cdb.data(), cdb_length(task->cdb[0]));
  if (std::optional<TransportAnswer> own = transport_answer(task->lun, cdb)) {
    return send_status(*task, own->scsi_status, own->data, uint32_t(own->data.size()), own->sense) ? Flow::kGoOn
                                                                                                 : Flow::kEnd;
  }
  if (const std::vector<uint8_t> sense = unit_attention_due(task->cdb[0]); !sense.empty()) {
    return send_status(*task, kCheckCondition, {}, 0, sense) ? Flow::kGoOn : Flow::kEnd;
  }
  if ((reads && writes) || task->expected > kMaxTransfer) {
    const std::vector<uint8_t> sense = fixed_sense(0x05, 0x24, 0x00);
    return send_status(*task, kCheckCondition, {}, 0, sense) ? Flow::kGoOn : Flow::kEnd;
  }
  if (task->expected != 0) task->direction = writes ? DataDirection::kOut : reads ? DataDirection::kIn : DataDirection::kNone;
  task->buffer_length = task->direction == DataDirection::kIn ? task->expected : 0;
  const uint64_t own_length = own_read_length(task->cdb);
  if (own_length != 0 && own_length <= kMaxTransfer && !writes) {
    task->direction = DataDirection::kIn;
    task->buffer_length = uint32_t(own_length);
  }

  Task& added = *tasks_.emplace(task->itt, std::move(task)).first->second;
  if (added.direction == DataDirection::kOut) {
    added.out.reserve(added.expected);
    added.out.assign(pdu.data.begin(), pdu.data.end());
    added.received = uint32_t(pdu.data.size());
    if (added.received < added.expected) return send_r2t(added) ? Flow::kGoOn : Flow::kEnd;
  }
  submit(added);
  return Flow::kGoOn;
}

Connection::MediaSeen Connection::media_now() {
  std::lock_guard<std::mutex> lock(drive_->drive.lock);
  return MediaSeen{drive_->drive.image, drive_->drive.media_state};
}

std::vector<uint8_t> Connection::unit_attention_due(uint8_t operation) {
  // A physical drive keeps a unit attention per initiator: a medium that
  // became ready since this session's last command is reported once, to
  // the first command that MMC does not exempt. A reset's attention comes
  // first (it has the higher priority); the medium's waits for the next one.
  const MediaSeen now = media_now();
  if (!(now == media_seen_)) {
    media_seen_ = now;
    if (now.image != nullptr) unit_attention_ = true;
  }
  constexpr uint8_t kExempt[] = {0x12 /* INQUIRY */, 0x03 /* REQUEST SENSE */,
                                 0x4A /* GET EVENT STATUS NOTIFICATION */, 0x46 /* GET CONFIGURATION */};
  if (std::find(std::begin(kExempt), std::end(kExempt), operation) != std::end(kExempt)) return {};
  if (reset_attention_) {
    const ResetNotice notice = *std::exchange(reset_attention_, std::nullopt);
    return fixed_sense(0x06, notice.asc, notice.ascq);
  }
  if (!unit_attention_) return {};
  unit_attention_ = false;
  return fixed_sense(0x06, 0x28, 0x00);  // not ready to ready change, medium may have changed
}

bool Connection::send_r2t(Task& task) {
  const uint32_t burst = std::min(task.expected - task.received, parameters_.max_burst);
  task.burst_end = task.received + burst;
  task.ttt = next_ttt_++;
  if (next_ttt_ == kReservedTag) next_ttt_ = 1;
  task.data_sn = 0;
  Pdu r2t_pdu = make_answer(opcode::kR2t, bhs::kFinalBit, task.itt);
  std::copy(task.lun_field.begin(), task.lun_field.end(), r2t_pdu.bhs.begin() + bhs::kLun.offset);
  set_field(r2t_pdu.bhs.data(), bhs::kTargetTransferTag, task.ttt);
  number(r2t_pdu, false);
  set_field(r2t_pdu.bhs.data(), r2t::kR2tSN, task.r2t_sn++);
  set_field(r2t_pdu.bhs.data(), r2t::kBufferOffset, task.received);
  set_field(r2t_pdu.bhs.data(), r2t::kDesiredLength, burst);
  return send(r2t_pdu);
}

Connection::Flow Connection::data_out(const Pdu& pdu) {
  const auto found = tasks_.find(pdu.itt());
  if (found == tasks_.end() || found->second->submitted || found->second->ttt != pdu.ttt()) {
    // Unsolicited data (InitialR2T is Yes here) or data for no known burst.
    return reject(pdu, reject::kInvalidPduField) ? Flow::kGoOn : Flow::kEnd;
  }
  Task& task = *found->second;
  const uint32_t offset = pdu.field(data_pdu::kBufferOffset);
  const uint32_t size = uint32_t(pdu.data.size());
  if (pdu.field(data_pdu::kDataSN) != task.data_sn || offset != task.received || size > task.burst_end - offset) {
    context_.log("connection of " + initiator_name_ + " ended: Data-Out outside the requested burst");
    reject(pdu, reject::kProtocolError);
    return Flow::kEnd;
  }
  task.out.insert(task.out.end(), pdu.data.begin(), pdu.data.end());
  task.received += size;
  ++task.data_sn;
  if ((pdu.flags() & bhs::kFinalBit) == 0) return Flow::kGoOn;
  if (task.received != task.burst_end) {
    context_.log("connection of " + initiator_name_ + " ended: a Data-Out burst ended short");
    reject(pdu, reject::kProtocolError);
    return Flow::kEnd;
  }
  task.ttt = kReservedTag;
  if (task.received < task.expected) return send_r2t(task) ? Flow::kGoOn : Flow::kEnd;
  submit(task);
  return Flow::kGoOn;
}

void Connection::submit(Task& task) {
  task.submitted = true;
  const std::optional<SplitFields> fields = split_fields(task.cdb[0]);
  if (task.direction == DataDirection::kIn && task.buffer_length > kDriveTransferLimit && fields) {
    const uint32_t count = load_be(task.cdb.data() + fields->count_offset, fields->count_width);
    if (count != 0 && task.buffer_length % count == 0 && task.buffer_length / count <= kDriveTransferLimit) {
      task.split = true;
      task.block_size = task.buffer_length / count;
      task.chunk_blocks = kDriveTransferLimit / task.block_size;
      task.next_lba = load_be32(task.cdb.data() + 2);
      task.blocks_left = count;
      task.gathered.reserve(task.buffer_length);
      submit_chunk(task);
      return;
    }
  }
  std::vector<uint8_t> buffer;
  if (task.direction == DataDirection::kIn) buffer.assign(task.buffer_length, 0);
  if (task.direction == DataDirection::kOut) buffer = std::move(task.out);
  task.command = std::make_unique<DriveCommand>(
      std::span<const uint8_t>(task.cdb.data(), cdb_length(task.cdb[0])), task.direction, std::move(buffer));
  send_to_drive(task);
}

void Connection::submit_chunk(Task& task) {
  const SplitFields fields = *split_fields(task.cdb[0]);
  task.chunk_now = std::min(task.blocks_left, task.chunk_blocks);
  std::array<uint8_t, 16> cdb = task.cdb;
  store_be32(cdb.data() + 2, task.next_lba);
  store_be(cdb.data() + fields.count_offset, fields.count_width, task.chunk_now);
  task.command = std::make_unique<DriveCommand>(std::span<const uint8_t>(cdb.data(), cdb_length(cdb[0])),
                                                DataDirection::kIn,
                                                std::vector<uint8_t>(task.chunk_now * task.block_size, 0));
  send_to_drive(task);
}

bool Connection::gather_piece(Task& task) {
  const CommandResult result = task.command->result();
  const std::vector<uint8_t>& piece = task.command->data();
  task.gathered.insert(task.gathered.end(), piece.begin(), piece.begin() + result.transferred);
  task.next_lba += task.chunk_now;
  task.blocks_left -= task.chunk_now;
  return nt_success(result.status) && result.scsi_status == kGood &&
         result.transferred == task.chunk_now * task.block_size;
}

bool Connection::continue_split(Task& task) {
  if (!gather_piece(task) || task.blocks_left == 0) return false;
  submit_chunk(task);
  return true;
}

void Connection::send_to_drive(Task& task) {
  {
    std::lock_guard<std::mutex> lock(completion_mutex_);
    task.completed = false;
  }
  Task* const done = &task;
  // Everything happens under the lock: once it is released the connection
  // may free the task and itself, so nothing may be touched after.
  task.command->submit(*drive_, [this, done] {
    std::lock_guard<std::mutex> lock(completion_mutex_);
    done->completed = true;
    completed_.push_back(done->itt);
    completion_cv_.notify_all();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  });
}

bool Connection::answer_completed() {
  std::deque<uint32_t> completed;
  {
    std::lock_guard<std::mutex> lock(completion_mutex_);
    completed.swap(completed_);
  }
  for (uint32_t itt : completed) {
    const auto found = tasks_.find(itt);
    // A task ended by task management or logout is gone already.
    if (found == tasks_.end() || !found->second->submitted) continue;
    if (found->second->split && continue_split(*found->second)) continue;
    std::unique_ptr<Task> task = std::move(found->second);
    tasks_.erase(found);
    if (!answer_task(*task)) return false;
  }
  return true;
}

bool Connection::answer_task(Task& task) {
  const CommandResult result = task.command->result();
  // A medium this session loaded or ejected itself (START STOP UNIT) is no
  // news to it; only the other sessions get the unit attention.
  constexpr uint8_t kStartStopUnit = 0x1B;
  if (task.cdb[0] == kStartStopUnit) media_seen_ = media_now();
  if (!nt_success(result.status)) {
    const std::vector<uint8_t> sense = sense_for_failure(result.status);
    return send_status(task, kCheckCondition, {}, 0, sense);
  }
  std::span<const uint8_t> data;
  if (task.direction == DataDirection::kIn) data = std::span<const uint8_t>(task.command->data()).first(result.transferred);
  if (task.split) data = task.gathered;
  const uint32_t transferred = task.direction == DataDirection::kOut ? task.expected : uint32_t(data.size());
  return send_status(task, result.scsi_status, data, transferred, result.sense);
}

bool Connection::send_status(Task& task, uint8_t status, std::span<const uint8_t> data, uint32_t transferred,
                             std::span<const uint8_t> sense) {
  // Residual: what the command moved against what the initiator expected.
  uint8_t residual_flag = 0;
  uint32_t residual = 0;
  if (data.size() > task.expected) {
    residual_flag = scsi_response::kOverflow;
    residual = uint32_t(data.size()) - task.expected;
    data = data.first(task.expected);
  } else if (transferred < task.expected) {
    residual_flag = scsi_response::kUnderflow;
    residual = task.expected - transferred;
  }
  // Good status travels in the last Data-In PDU; any other status and sense
  // in a SCSI Response after the data.
  const bool status_in_data = !data.empty() && status == kGood && sense.empty();
  const std::size_t segment = parameters_.initiator_max_recv_segment;
  uint32_t data_sn = 0;
  for (std::size_t offset = 0; offset < data.size();) {
    const std::size_t size = std::min(segment, data.size() - offset);
    const bool last = offset + size == data.size();
    // F ends each burst of MaxBurstLength bytes, and the whole transfer.
    const bool burst_end = last || (offset + size) % parameters_.max_burst == 0;
    uint8_t flags = burst_end ? bhs::kFinalBit : 0;
    if (last && status_in_data) flags |= uint8_t(data_pdu::kStatusBit | residual_flag);
    Pdu pdu = make_answer(opcode::kDataIn, flags, task.itt);
    std::copy(task.lun_field.begin(), task.lun_field.end(), pdu.bhs.begin() + bhs::kLun.offset);
    set_field(pdu.bhs.data(), bhs::kTargetTransferTag, kReservedTag);
    if (last && status_in_data) {
      set_field(pdu.bhs.data(), data_pdu::kStatus, status);
      set_field(pdu.bhs.data(), data_pdu::kResidualCount, residual);
    }
    number(pdu, last && status_in_data);
    set_field(pdu.bhs.data(), data_pdu::kDataSN, data_sn++);
    set_field(pdu.bhs.data(), data_pdu::kBufferOffset, uint32_t(offset));
    if (!send(pdu, data.subspan(offset, size))) return false;
    offset += size;
  }
  if (status_in_data) return true;

  Pdu response = make_answer(opcode::kScsiResponse, uint8_t(bhs::kFinalBit | residual_flag), task.itt);
  set_field(response.bhs.data(), scsi_response::kResponse, scsi_response::kCommandCompleted);
  set_field(response.bhs.data(), scsi_response::kStatus, status);
  number(response, true);
  set_field(response.bhs.data(), scsi_response::kExpDataSN, data_sn);
  set_field(response.bhs.data(), scsi_response::kResidualCount, residual);
  std::vector<uint8_t> segment_bytes;
  if (!sense.empty()) {
    // SenseLength, then the sense bytes.
    segment_bytes.resize(2 + sense.size());
    store_be16(segment_bytes.data(), uint16_t(sense.size()));
    std::copy(sense.begin(), sense.end(), segment_bytes.begin() + 2);
  }
  return send(response, segment_bytes);
}

bool Connection::end_tasks(const std::vector<uint32_t>& itts, Ending ending) {
  std::vector<std::unique_ptr<Task>> ending_tasks;
  std::vector<std::unique_ptr<Task>> unsubmitted;
  for (uint32_t itt : itts) {
    const auto found = tasks_.find(itt);
    if (found == tasks_.end()) continue;
    std::unique_ptr<Task> task = std::move(found->second);
    tasks_.erase(found);
    // A task still collecting data never reached the drive: it just ends.
    (task->submitted ? ending_tasks : unsubmitted).push_back(std::move(task));
  }
  for (auto& task : ending_tasks) task->command->cancel();
  {
    std::unique_lock<std::mutex> lock(completion_mutex_);
    completion_cv_.wait(lock, [&] {
      return std::all_of(ending_tasks.begin(), ending_tasks.end(), [](const auto& task) { return task->completed; });
    });
  }
  if (ending == Ending::kSilent) return true;
  bool ok = true;
  for (auto& task : ending_tasks) {
    if (!ok) break;
    if (task->command->result().status != STATUS_CANCELLED) {
      // One that ran to its end before the cancel reached it is answered, so
      // the initiator sees its result before the task management response.
      // A split read keeps what its finished pieces brought.
      if (task->split) gather_piece(*task);
      ok = answer_task(*task);
    } else if (ending == Ending::kAbortedStatus) {
      ok = send_status(*task, kTaskAborted, {}, 0, {});
    }
  }
  if (ending == Ending::kAbortedStatus) {
    for (auto& task : unsubmitted) {
      if (ok) ok = send_status(*task, kTaskAborted, {}, 0, {});
    }
  }
  return ok;
}

void Connection::cancel_all_and_wait() {
  std::vector<uint32_t> itts;
  for (const auto& [itt, task] : tasks_) itts.push_back(itt);
  end_tasks(itts, Ending::kSilent);
}

void Connection::settle_reset(const ResetNotice& notice) {
  std::vector<uint32_t> itts;
  for (const auto& [itt, task] : tasks_) itts.push_back(itt);
  if (!end_tasks(itts, Ending::kAbortedStatus)) socket_failed_ = true;
  reset_attention_ = notice;
}

Connection::Flow Connection::task_management(const Pdu& pdu) {
  if (!take_cmd_sn(pdu)) return Flow::kGoOn;
  const uint8_t function = pdu.flags() & task_management::kFunctionMask;
  const uint32_t lun = decode_lun(pdu.lun());
  uint8_t response = task_management::kFunctionComplete;
  std::vector<uint32_t> affected;
  bool reset = false;
  switch (function) {
    case task_management::kAbortTask: {
      const uint32_t referenced = pdu.field(task_management::kReferencedTaskTag);
      if (tasks_.count(referenced) != 0) {
        affected.push_back(referenced);
      } else {
        // A task that is not here either ended already (answered) or never
        // arrived; the latter counts as done when it was numbered before
        // this request.
        const uint32_t ref_cmd_sn = pdu.field(task_management::kRefCmdSN);
        const bool numbered_before = before(ref_cmd_sn, pdu.cmd_sn()) &&
                                     !before(ref_cmd_sn, pdu.cmd_sn() - kCommandWindow);
        if (!numbered_before) response = task_management::kTaskDoesNotExist;
      }
      break;
    }
    case task_management::kAbortTaskSet:
    case task_management::kClearTaskSet:
    case task_management::kLogicalUnitReset:
      if (lun != 0) {
        response = task_management::kLunDoesNotExist;
        break;
      }
      [[fallthrough]];
    case task_management::kTargetWarmReset:
      for (const auto& [itt, task] : tasks_) affected.push_back(itt);
      reset = function == task_management::kLogicalUnitReset || function == task_management::kTargetWarmReset;
      break;
    case task_management::kTaskReassign:
      response = task_management::kReassignNotSupported;
      break;
    default:  // CLEAR ACA, TARGET COLD RESET and unknown functions
      response = task_management::kFunctionNotSupported;
      break;
  }
  if (!end_tasks(affected, Ending::kFinishedOnly)) return Flow::kEnd;
  if (reset) {
    // The drive is the target's only logical unit, so both resets reach every
    // session on it: their tasks end as aborted before this one is answered,
    // and every initiator on the drive, this one included, finds the reset as
    // a unit attention (BUS DEVICE RESET FUNCTION OCCURRED) at its next command.
    const ResetNotice notice{0x29, 0x03};
    if (context_.sessions != nullptr && on_board_) {
      context_.sessions->reset_others(this, drive_id_, notice,
                                      [this](const ResetNotice& posted) { settle_reset(posted); });
      if (socket_failed_) return Flow::kEnd;
    }
    reset_attention_ = notice;
  }
  Pdu answer = make_answer(opcode::kTaskManagementResponse, bhs::kFinalBit, pdu.itt());
  set_field(answer.bhs.data(), task_management::kResponse, response);
  number(answer, true);
  return send(answer) ? Flow::kGoOn : Flow::kEnd;
}

}  // namespace corv::iscsi
