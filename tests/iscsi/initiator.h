#pragma once
// A libiscsi initiator (the Debian library, linked as C) for the end-to-end
// tests: one context per session, closed with the object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct iscsi_context;
struct scsi_task;

namespace corv::iscsi::testing {

struct Credentials {
  std::string user;
  std::string secret;
  std::string target_user;  // mutual CHAP when set
  std::string target_secret;
};

// What one SCSI command came back with.
struct Outcome {
  bool transported = false;  // false: no answer (connection failed)
  int status = -1;           // SCSI status: 0 good, 2 check condition
  int sense_key = 0;
  int ascq = 0;  // ASC << 8 | ASCQ
  std::vector<uint8_t> data;
};

enum class Direction { kNone, kIn, kOut };

class Initiator {
 public:
  Initiator();
  ~Initiator();
  Initiator(const Initiator&) = delete;
  Initiator& operator=(const Initiator&) = delete;

  void use_chap(const Credentials& credentials);
  void use_header_digest();
  // Logs in to `target` (empty: a discovery session). False with error().
  bool login(const std::string& portal, const std::string& target);
  std::string error() const;

  // SendTargets=All: "name address" per target.
  std::optional<std::vector<std::string>> discover();

  Outcome command(const std::vector<uint8_t>& cdb, Direction direction, uint32_t length,
                  const std::vector<uint8_t>& data_out = {}, int lun = 0);
  // Task management; the response code, or -1 when it failed.
  int task_management(int function, uint32_t referenced_itt = 0xFFFFFFFF, uint32_t ref_cmd_sn = 0, int lun = 0);

  // A command sent without waiting for its answer; `answered` and `outcome`
  // are filled in by pump() once the answer arrives.
  struct Started {
    scsi_task* task = nullptr;
    uint32_t itt = 0;
    uint32_t cmd_sn = 0;
    bool answered = false;
    Outcome outcome;
  };
  // Null when it could not be sent. The object must outlive the context's use
  // of it (it is kept until the initiator is destroyed).
  Started* start(const std::vector<uint8_t>& cdb, Direction direction, uint32_t length);
  // A NOP-Out answered: the target has handled every PDU sent before it.
  bool ping();
  // Serves the connection for up to `milliseconds`, or until `until` holds.
  void pump(int milliseconds, bool (*until)(void*) = nullptr, void* argument = nullptr);

  iscsi_context* context() { return context_; }

 private:
  iscsi_context* context_ = nullptr;
  std::vector<std::unique_ptr<Started>> started_;
};

std::vector<uint8_t> read10_cdb(uint32_t lba, uint16_t blocks);
std::vector<uint8_t> read_cd_cdb(uint32_t lba, uint32_t blocks);

}  // namespace corv::iscsi::testing
