#pragma once
// Reading a disc with its reads sent ahead: on a drive that takes several
// commands at once (a virtual drive, whose daemon answers a connection's
// commands in order), the next pieces' reads are sent before the current
// piece is taken, so the drive reads them while the writer writes this one.
// All on the writer's thread: no reader thread, no hand-over between
// threads per piece.
//
// Memory is bounded: `ahead` + 1 buffers of one piece each (the pieces sent
// and the one the writer holds). Pieces come out in order and hold exactly
// what `receive` put there, so the output is what a loop of read, then write
// would make.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tray/app/imaging/piece_source.h"

namespace corv::app {

class QueuedReads : public PieceSource {
 public:
  // Sends the read of `count` sectors at `at` into `buffer`; false when
  // nothing was sent (refused, or a piece that needs no read).
  using Send = std::function<bool(uint32_t at, uint32_t count, uint8_t* buffer)>;
  // Completes the piece in `buffer` (room for count sectors): from the
  // answer of its read when `sent`, else as it likes (a read of its own,
  // zeros; no read is outstanding then). Whatever it leaves there is the
  // piece.
  using Receive = std::function<void(uint32_t at, uint32_t count, bool sent, uint8_t* buffer)>;
  // Completes a read sent for a piece nobody will take (after a cancel), so
  // that the drive's later commands get their own answers.
  using Discard = std::function<void()>;

  // Reads [0, end) in pieces of at most `max_piece` sectors of `sector_size`
  // bytes, at most `ahead` (at least 1) reads outstanding. Sends nothing
  // before the first next().
  QueuedReads(uint32_t end, uint32_t max_piece, std::size_t sector_size, std::size_t ahead, PieceLength length,
              Send send, Receive receive, Discard discard, std::function<bool()> cancelled);
  ~QueuedReads() override;  // discards the reads still outstanding
  QueuedReads(const QueuedReads&) = delete;
  QueuedReads& operator=(const QueuedReads&) = delete;

  // Sends reads until `ahead` are outstanding (none once `cancelled` says
  // so: checked before each), then completes the oldest. False at the end
  // or once a cancel stopped the sending and every piece sent before it was
  // taken.
  bool next(Piece* piece) override;

 private:
  struct Slot {
    Piece piece;
    bool sent = false;
  };

  const uint32_t end_;
  const std::size_t ahead_;
  PieceLength length_;
  Send send_;
  Receive receive_;
  Discard discard_;
  std::function<bool()> cancelled_;
  std::vector<std::vector<uint8_t>> buffers_;
  std::vector<Slot> slots_;  // what each buffer holds once its read is sent
  uint32_t next_at_ = 0;     // first sector of the next piece to send
  std::size_t started_ = 0;  // pieces whose reads were started (sent or not)
  std::size_t taken_ = 0;    // pieces handed to the writer
  bool stopped_ = false;     // a cancel stopped the sending
};

}  // namespace corv::app
