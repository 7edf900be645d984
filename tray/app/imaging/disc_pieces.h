#pragma once
// How the image writers read a disc piece by piece: with the reads sent
// ahead on a drive that takes several commands at once (QueuedReads, on the
// writer's thread), else with a reader thread of its own (ReadAhead). Either
// way the pieces hold the same bytes: the sectors read, or zeros for a piece
// whose read failed or that needs none.
#include <cstdint>
#include <functional>
#include <memory>

#include "tray/app/device/cdc_commands.h"
#include "tray/app/imaging/piece_source.h"

namespace corv::app {

enum class SectorRead {
  kUser,  // READ (10): 2048-byte sectors
  kRaw,   // READ CD: 2352-byte raw sectors
};

struct DiscPieces {
  uint32_t end = 0;        // sectors [0, end) are read
  uint32_t max_piece = 1;  // [sectors] per command
  SectorRead read = SectorRead::kUser;
  // The length [sectors] of the piece at `at` (at least 1); empty: max_piece.
  PieceLength length;
  // False when the piece at `at` is zeros without a read (an audio track in
  // a user-data image); empty: every piece is read.
  std::function<bool(uint32_t at)> readable;
};

std::unique_ptr<PieceSource> read_disc(CdcCommands& drive, DiscPieces plan, std::function<bool()> cancelled);

}  // namespace corv::app
