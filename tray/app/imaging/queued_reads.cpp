#include "tray/app/imaging/queued_reads.h"

#include <algorithm>

namespace corv::app {

QueuedReads::QueuedReads(uint32_t end, uint32_t max_piece, std::size_t sector_size, std::size_t ahead,
                         PieceLength length, Send send, Receive receive, Discard discard,
                         std::function<bool()> cancelled)
    : end_(end),
      ahead_(std::max<std::size_t>(1, ahead)),
      length_(std::move(length)),
      send_(std::move(send)),
      receive_(std::move(receive)),
      discard_(std::move(discard)),
      cancelled_(std::move(cancelled)),
      buffers_(ahead_ + 1, std::vector<uint8_t>(std::size_t(std::max<uint32_t>(1, max_piece)) * sector_size)),
      slots_(buffers_.size()) {}

QueuedReads::~QueuedReads() {
  for (std::size_t i = taken_; i < started_; ++i)
    if (slots_[i % slots_.size()].sent) discard_();
}

bool QueuedReads::next(Piece* piece) {
  // The piece handed out last is released by this call: its buffer is the
  // one the next send may use.
  while (!stopped_ && next_at_ < end_ && started_ - taken_ < ahead_) {
    // A piece whose read was not sent is completed at its turn, perhaps by a
    // read of its own: no read may be outstanding behind it then.
    if (started_ > taken_ && !slots_[(started_ - 1) % slots_.size()].sent) break;
    if (cancelled_()) {
      stopped_ = true;
      break;
    }
    const uint32_t count = std::min(length_(next_at_), end_ - next_at_);
    const std::size_t index = started_ % slots_.size();
    Slot& slot = slots_[index];
    slot.piece = Piece{next_at_, count, buffers_[index].data()};
    slot.sent = send_(next_at_, count, buffers_[index].data());
    next_at_ += count;
    ++started_;
  }
  if (taken_ == started_) return false;
  Slot& slot = slots_[taken_ % slots_.size()];
  receive_(slot.piece.at, slot.piece.count, slot.sent, buffers_[taken_ % slots_.size()].data());
  ++taken_;
  *piece = slot.piece;
  return true;
}

}  // namespace corv::app
