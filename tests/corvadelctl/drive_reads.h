#pragma once
// The disc a virtual drive presents, read the way a program reads an opened
// "\\.\D:": buffered SCSI pass-through requests over a connection of its own
// to the daemon's bus socket. Each read checks that the command succeeded
// (good SCSI status) and fails the test otherwise.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/control_client/control_client.h"

namespace corv::cli::testing {

// Expected sector types of READ CD (bits 2..4 of CDB byte 1).
enum class SectorType : uint8_t { kAny = 0, kCdda = 1, kMode1 = 2 };

// READ CD flag bytes (CDB byte 9).
inline constexpr uint8_t kUserDataOnly = 0x10;
inline constexpr uint8_t kWholeRawSector = 0xF8;  // sync, headers, user data, EDC/ECC

class DriveReader {
 public:
  // Connects to `runtime_directory`/ondrel; `letter` names the drive ('D' is
  // the frame target 4). Null when the socket cannot be reached.
  static std::unique_ptr<DriveReader> connect(const std::string& runtime_directory, char letter);

  // READ TOC/PMA/ATIP of `format` from track or session 0: the whole answer.
  std::optional<std::vector<uint8_t>> read_toc(uint8_t format, bool msf);
  // READ TRACK INFORMATION of track `number` (address type 1): the whole answer.
  std::optional<std::vector<uint8_t>> read_track_info(uint32_t number);
  // READ (10) of `count` 2048-byte sectors.
  std::optional<std::vector<uint8_t>> read10(uint32_t lba, uint32_t count);
  // READ CD of `count` sectors of `bytes_per_sector` each.
  std::optional<std::vector<uint8_t>> read_cd(SectorType type, uint8_t flags, uint32_t lba, uint32_t count,
                                              uint32_t bytes_per_sector);

 private:
  DriveReader(std::unique_ptr<host::ControlClient> client, uint32_t target)
      : client_(std::move(client)), target_(target) {}
  std::optional<std::vector<uint8_t>> data_in(const std::vector<uint8_t>& cdb, uint32_t length);

  std::unique_ptr<host::ControlClient> client_;
  uint32_t target_;
};

}  // namespace corv::cli::testing
