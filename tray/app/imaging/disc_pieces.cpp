/*
 * Builds the piece source for one pass over a disc. It fixes the sector size from the read kind,
 * puts in defaults for an empty length or readable function, and wraps the drive's read commands
 * in closures. A drive that takes at most one read at a time gets ReadAhead with a single waited
 * fill. Other drives get QueuedReads, which sends reads ahead, receives them in turn and uses the
 * waited fill for a piece it did not send.
 */
#include "tray/app/imaging/disc_pieces.h"

#include <cstring>

#include "tray/app/imaging/queued_reads.h"
#include "tray/app/imaging/read_ahead.h"

namespace corv::app {

std::unique_ptr<PieceSource> read_disc(CdcCommands& drive, DiscPieces plan, std::function<bool()> cancelled) {
  const std::size_t sector = plan.read == SectorRead::kRaw ? 2352 : 2048;
  // A max_piece of 0 becomes 1, so the default length always moves forward.
  const uint32_t max_piece = plan.max_piece == 0 ? 1 : plan.max_piece;
  auto length = plan.length ? plan.length : [max_piece](uint32_t) { return max_piece; };
  auto readable = plan.readable ? plan.readable : [](uint32_t) { return true; };
  const bool raw = plan.read == SectorRead::kRaw;
  // A read of its own, waited for; zeros when it fails or is not wanted.
  auto fill = [&drive, readable, raw, sector](uint32_t at, uint32_t count, uint8_t* buffer) {
    const std::size_t bytes = std::size_t(count) * sector;
    const bool read = readable(at) && (raw ? drive.read_raw_sectors(at, count, buffer, bytes)
                                           : drive.read_sectors(at, count, buffer, bytes));
    if (!read) std::memset(buffer, 0, bytes);
  };
  if (drive.reads_ahead() <= 1)
    return std::make_unique<ReadAhead>(plan.end, max_piece, sector, std::move(length), fill, std::move(cancelled));
  auto send = [&drive, readable, raw, sector](uint32_t at, uint32_t count, uint8_t* buffer) {
    const std::size_t bytes = std::size_t(count) * sector;
    return readable(at) && (raw ? drive.send_read_raw_sectors(at, count, buffer, bytes)
                                : drive.send_read_sectors(at, count, buffer, bytes));
  };
  auto receive = [&drive, fill, sector](uint32_t at, uint32_t count, bool sent, uint8_t* buffer) {
    // A piece that was not sent, because it was not wanted or the drive refused it, gets a waited
    // read of its own; that read again gives zeros when the piece is not wanted.
    if (!sent) return fill(at, count, buffer);
    if (!drive.receive_read()) std::memset(buffer, 0, std::size_t(count) * sector);
  };
  // Takes the answer of a read that was sent and ignores it.
  auto discard = [&drive] { drive.receive_read(); };
  return std::make_unique<QueuedReads>(plan.end, max_piece, sector, drive.reads_ahead(), std::move(length),
                                       std::move(send), std::move(receive), std::move(discard),
                                       std::move(cancelled));
}

}  // namespace corv::app
