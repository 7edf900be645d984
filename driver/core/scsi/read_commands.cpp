// READ (10), READ (12), READ CD and READ CD MSF: decode the CDB into one sector
// request and run it through the shared read path.
#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"

namespace ondrel::commands {
namespace {

struct SectorRequest {
  uint32_t expected_type = 0;  // 0 = any
  uint8_t flags = 0x10;        // READ CD flag byte; 0x10 = user data only
  uint32_t lba = 0;
  uint32_t count = 0;  // sectors
};

// Frames before LBA 0 (00:02:00).
inline constexpr uint32_t kLeadInFrames = 150;
inline constexpr uint8_t kUserDataOnly = 0x10;

uint32_t sector_type_of(uint32_t cdb_byte1) { return (cdb_byte1 >> 2) & 0x07; }

uint32_t msf_frames(uint32_t minute, uint32_t second, uint32_t frame) { return minute * 4500 + second * 75 + frame; }

// The shared read path. The image is read without the drive lock, so that a
// mount or unmount need not wait for it; the extra reference keeps the source
// alive even when it is replaced meanwhile (the read then finishes on the old
// image, and its release frees it).
corv::NTSTATUS read_sectors_unlocked(CommandContext& c, const SectorRequest& r) {
  ImageSource* image = c.drive.image;
  image->add_ref();
  c.lock.unlock();
  uint32_t sectors_done = 0;
  uint32_t bytes = 0;
  const uint32_t code = image->read_sectors(r.expected_type, r.flags, r.lba, r.count, c.srb.data_buffer,
                                            c.srb.data_transfer_length, &sectors_done, &bytes);
  image->release();
  c.lock.lock();
  if (code == read_code::kOk) {
    c.srb.data_transfer_length = bytes;
    return corv::STATUS_SUCCESS;
  }
  return c.fail(code == read_code::kRange ? sense::kReadErrorStreaming : sense::kInvalidFieldInCdb);
}

}  // namespace

corv::NTSTATUS read10(CommandContext& c) {
  SectorRequest r;
  r.lba = cdb_field<cdb::read10::kLba>(c.srb);
  r.count = cdb_field<cdb::read10::kCount>(c.srb);
  r.flags = kUserDataOnly;
  return read_sectors_unlocked(c, r);
}

corv::NTSTATUS read12(CommandContext& c) {
  SectorRequest r;
  r.lba = cdb_field<cdb::read12::kLba>(c.srb);
  r.count = cdb_field<cdb::read12::kCount>(c.srb);
  r.flags = kUserDataOnly;
  return read_sectors_unlocked(c, r);
}

corv::NTSTATUS read_cd(CommandContext& c) {
  SectorRequest r;
  r.expected_type = sector_type_of(cdb_field<cdb::read_cd::kSectorType>(c.srb));
  r.lba = cdb_field<cdb::read_cd::kLba>(c.srb);
  r.count = cdb_field<cdb::read_cd::kCount>(c.srb);
  r.flags = uint8_t(cdb_field<cdb::read_cd::kFlags>(c.srb));
  return read_sectors_unlocked(c, r);
}

corv::NTSTATUS read_cd_msf(CommandContext& c) {
  SectorRequest r;
  r.expected_type = sector_type_of(cdb_field<cdb::read_cd_msf::kSectorType>(c.srb));
  r.flags = uint8_t(cdb_field<cdb::read_cd_msf::kFlags>(c.srb));
  const uint32_t start = msf_frames(cdb_field<cdb::read_cd_msf::kStartMinute>(c.srb),
                                    cdb_field<cdb::read_cd_msf::kStartSecond>(c.srb),
                                    cdb_field<cdb::read_cd_msf::kStartFrame>(c.srb));
  const uint32_t end = msf_frames(cdb_field<cdb::read_cd_msf::kEndMinute>(c.srb),
                                  cdb_field<cdb::read_cd_msf::kEndSecond>(c.srb),
                                  cdb_field<cdb::read_cd_msf::kEndFrame>(c.srb));
  // An end before the start, or a start inside the lead-in, is a bad field.
  if (end < start || start < kLeadInFrames) return c.fail(sense::kInvalidFieldInCdb);
  r.count = end - start;
  r.lba = start - kLeadInFrames;
  return read_sectors_unlocked(c, r);
}

}  // namespace ondrel::commands
