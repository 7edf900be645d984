/*
 * Converts ZELL_TRACK_STRUCTURE to and from its 120 bytes. The shared track-entry prefix code
 * moves the common fields, then byte 7 and the pregap are handled here.
 */
#include "tray/imagelib/layout/zell_track.h"

#include <cstring>

#include "shared/records/endian.h"
#include "shared/records/track_entry_prefix.h"

namespace corv {

using namespace zell_track;

void ZELL_TRACK_STRUCTURE::set_address_frames(uint32_t frames) {
  // Example: 1,200,000 frames give 266 minutes, so pmin_high 1 and pmin 10; the remaining 3000
  // frames give psec 40 and pframe 0.
  const uint32_t minutes = frames / 4500;
  pmin_high = uint8_t(minutes / 256);
  pmin = uint8_t(minutes % 256);
  psec = uint8_t((frames % 4500) / 75);
  pframe = uint8_t(frames % 75);
}

ZELL_TRACK_STRUCTURE decode_zell_track(const uint8_t* b) {
  ZELL_TRACK_STRUCTURE t;
  track_entry_prefix::decode(b, t);
  t.pmin_high = b[kPminHigh.offset];
  t.pregap = load_le32(b + kPregap.offset);
  return t;
}

void encode_zell_track(const ZELL_TRACK_STRUCTURE& t, uint8_t* b) {
  track_entry_prefix::encode(t, b);
  b[kPminHigh.offset] = t.pmin_high;
  store_le32(b + kPregap.offset, t.pregap);
  // Zeroing the reserved bytes keeps the encoded entry free of leftover buffer contents.
  std::memset(b + kReserved.offset, 0, kReserved.width);
}

}  // namespace corv
