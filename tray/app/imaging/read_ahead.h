#pragma once
// Reading a disc ahead of the writer: a thread of its own reads the pieces
// of a run in order into a small ring of buffers while the writer writes the
// ones already read, so the drive and the output file work at the same time.
// Memory is bounded: `depth` buffers of one piece each.
//
// The reader stops at the end, or once `cancelled` says so (checked before
// each piece); the writer then gets no further piece. Pieces come out in
// order and hold exactly what `fill` put there, so the output is what a
// loop of read, then write would make.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tray/app/imaging/piece_source.h"

namespace corv::app {

class ReadAhead : public PieceSource {
 public:
  // Reads `count` sectors at `at` into `buffer` (room for count sectors);
  // whatever it leaves there is the piece (zeros for a failed read are its
  // own choice). Runs on the reader thread.
  using Fill = std::function<void(uint32_t at, uint32_t count, uint8_t* buffer)>;

  using Piece = corv::app::Piece;

  // Reads [0, end) in pieces of at most `max_piece` sectors of `sector_size` bytes.
  ReadAhead(uint32_t end, uint32_t max_piece, std::size_t sector_size, PieceLength length, Fill fill,
            std::function<bool()> cancelled, std::size_t depth = 4);
  ~ReadAhead() override;  // stops the reader and waits for it
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next piece in order; false at the end or once the reader stopped
  // for a cancel. Releases the piece returned before.
  bool next(Piece* piece) override;

 private:
  void read_all();

  const uint32_t end_;
  const std::size_t piece_bytes_;
  PieceLength length_;
  Fill fill_;
  std::function<bool()> cancelled_;
  std::vector<std::vector<uint8_t>> buffers_;
  std::vector<Piece> slots_;  // what each buffer holds once filled

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;    // pieces the reader has finished
  std::size_t consumed_ = 0;  // pieces the writer has released
  bool reader_done_ = false;
  bool stop_ = false;
  bool holding_ = false;  // the writer holds piece consumed_
  std::thread reader_;
};

}  // namespace corv::app
