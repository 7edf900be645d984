#pragma once
// Where an image writer takes a disc's sectors from: pieces of consecutive
// sectors, in order, from sector 0 to the end of the run.
#include <cstdint>
#include <functional>

namespace corv::app {

struct Piece {
  uint32_t at = 0;     // first sector
  uint32_t count = 0;  // sectors
  const uint8_t* data = nullptr;  // count sectors; valid until the next call of next()
};

// The length [sectors] of the piece starting at `at` (at least 1): a source
// never cuts a piece longer, so callers keep pieces inside a track.
using PieceLength = std::function<uint32_t(uint32_t at)>;

class PieceSource {
 public:
  virtual ~PieceSource() = default;
  // The next piece in order; false at the end or once a cancel stopped the
  // reading. Releases the piece returned before.
  virtual bool next(Piece* piece) = 0;
};

}  // namespace corv::app
