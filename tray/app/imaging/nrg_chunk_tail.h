#pragma once
// The chunk tail of an NRG image made from a disc layout: per session with
// tracks and a lead-out a "CUEX" and a "DAOX" chunk, then one "SINF" per such
// session, "MTYP", "END!" and the footer "NER5" with the offset of the first
// chunk. Every multi-byte value big-endian.
//
// Sector n of the image (absolute frame n, 150 frames before logical block
// 0 included) lies at byte n x bytes per sector.
#include <cstdint>
#include <vector>

#include "tray/imagelib/layout/zell_track.h"

namespace corv::app {

std::vector<uint8_t> build_nrg_chunk_tail(const std::vector<ZELL_TRACK_STRUCTURE>& entries,
                                          uint32_t bytes_per_sector, uint64_t chunk_offset);

}  // namespace corv::app
