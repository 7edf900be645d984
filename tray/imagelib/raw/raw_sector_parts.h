#pragma once
// The parts of a raw data sector, in their fixed order, and how a track entry
// says which of them its data file stores. Stored parts lie in the file in
// this order with no gaps from the sector's file offset: sync (12), header
// (4), subheader (8, Mode 2 only), user data (2048, or 2324 for Mode 2 Form
// 2), EDC/ECC (288 Mode 1, 280 Mode 2 Form 1, 4 Mode 2 Form 2).
#include <cstddef>
#include <cstdint>

#include "tray/imagelib/layout/zell_track.h"

namespace corv {

struct SectorParts {
  std::size_t sync = 0, header = 0, subheader = 0, user = 0, edc_ecc = 0;  // [bytes] each
  std::size_t total() const { return sync + header + subheader + user + edc_ecc; }
};

// Sizes of every part of a sector of `mode` (1 or 2) and form (Mode 2 only).
SectorParts FullParts(uint8_t mode, bool form2);

// Sizes of the parts a track entry stores (0 for a part that is not stored).
SectorParts StoredParts(const ZELL_TRACK_STRUCTURE& track, uint8_t mode, bool form2);

// Sizes of the parts that READ CD flags (byte 9: 0x80 sync, 0x20 header, 0x40
// subheader, 0x10 user data, 0x08 EDC/ECC) ask for.
SectorParts RequestedParts(uint8_t flags, uint8_t mode, bool form2);

}  // namespace corv
