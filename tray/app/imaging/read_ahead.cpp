/*
 * A reader thread fills a ring of piece buffers in order while next hands them out; both sides
 * share filled_, consumed_ and the done and stop flags under mutex_, and wake each other through
 * changed_.
 */
#include "tray/app/imaging/read_ahead.h"

#include <algorithm>

namespace corv::app {

// Pieces hold at least one sector and the ring holds at least two buffers: with depth 4, max_piece
// 27 and 2048-byte sectors, there are four buffers of 55296 bytes.
ReadAhead::ReadAhead(uint32_t end, uint32_t max_piece, std::size_t sector_size, PieceLength length, Fill fill,
                     std::function<bool()> cancelled, std::size_t depth)
    : end_(end),
      piece_bytes_(std::size_t(std::max<uint32_t>(1, max_piece)) * sector_size),
      length_(std::move(length)),
      fill_(std::move(fill)),
      cancelled_(std::move(cancelled)),
      buffers_(std::max<std::size_t>(2, depth), std::vector<uint8_t>(piece_bytes_)),
      slots_(buffers_.size()) {
  reader_ = std::thread([this] { read_all(); });
}

// stop_ is only looked at while the reader waits for a buffer, so a fill already under way
// finishes before join returns.
ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAhead::read_all() {
  uint32_t at = 0;
  std::size_t index = 0;
  while (at < end_) {
    {
      // Wait for a free buffer: at most buffers_.size() pieces ahead of the writer.
      std::unique_lock<std::mutex> lock(mutex_);
      // Keeping index minus consumed_ below the ring size leaves the held piece's buffer
      // untouched: with 4 buffers and piece 2 held, pieces up to 5 may be filled.
      changed_.wait(lock, [&] { return stop_ || index - consumed_ < buffers_.size(); });
      if (stop_) break;
    }
    if (cancelled_()) break;
    const uint32_t count = std::min(length_(at), end_ - at);
    Piece& slot = slots_[index % buffers_.size()];
    slot.at = at;
    slot.count = count;
    slot.data = buffers_[index % buffers_.size()].data();
    fill_(at, count, buffers_[index % buffers_.size()].data());
    at += count;
    ++index;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      filled_ = index;
    }
    changed_.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reader_done_ = true;
  }
  changed_.notify_all();
}

bool ReadAhead::next(Piece* piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (holding_) {
    ++consumed_;
    holding_ = false;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return filled_ > consumed_ || reader_done_; });
  // Pieces filled before a stop or cancel are still handed out; false comes only once every filled
  // piece has been taken.
  if (filled_ <= consumed_) return false;
  *piece = slots_[consumed_ % buffers_.size()];
  holding_ = true;
  return true;
}

}  // namespace corv::app
