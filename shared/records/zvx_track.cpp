/*
 * Moves a track entry between its bytes and ZVX_TRACK_STRUCTURE: track_entry_prefix handles the
 * shared part, then the zero byte is copied at its own offset.
 */
#include "shared/records/zvx_track.h"

#include "shared/records/track_entry_prefix.h"

namespace corv {

ZVX_TRACK_STRUCTURE decode_zvx_track(const uint8_t* b) {
  ZVX_TRACK_STRUCTURE t;
  track_entry_prefix::decode(b, t);
  t.zero = b[zvx_track::kZero.offset];
  return t;
}

void encode_zvx_track(const ZVX_TRACK_STRUCTURE& t, uint8_t* b) {
  track_entry_prefix::encode(t, b);
  b[zvx_track::kZero.offset] = t.zero;
}

}  // namespace corv
