// The chunk tail of an NRG image made from a disc, byte for byte.
#include <gtest/gtest.h>

#include "shared/records/endian.h"
#include "tray/app/imaging/nrg_chunk_tail.h"

namespace corv::app {
namespace {

// Sets the entry's address and start_frames from the same frame count. The defaults are track_mode
// 15 and a pregap of 150.
ZELL_TRACK_STRUCTURE entry(uint8_t session, uint8_t adr_control, uint8_t point, uint32_t frames, uint32_t length,
                           uint8_t mode = 15, uint32_t pregap = 150) {
  ZELL_TRACK_STRUCTURE e;
  e.session = session;
  e.adr_control = adr_control;
  e.point = point;
  e.set_address_frames(frames);
  e.start_frames = int32_t(frames);
  e.length = length;
  e.track_mode = mode;
  e.pregap = pregap;
  return e;
}

std::vector<uint8_t> hex(std::initializer_list<int> bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

// A two-track audio CD: track 1 at LBA 0 (300 sectors), track 2 at LBA 300
// (200 sectors, no pregap), lead-out at 500.
TEST(NrgChunkTail, TwoTrackAudioDiscByteForByte) {
  // The first three entries are points 0xA0, 0xA1 and 0xA2. 0xA2 sits at 650 frames, which is LBA
  // 500, the lead-out. Tracks 1 and 2 sit at frames 150 and 450, which are LBAs 0 and 300.
  const std::vector<ZELL_TRACK_STRUCTURE> entries = {
      entry(1, 0x10, 0xA0, 1 * 4500, 0), entry(1, 0x10, 0xA1, 2 * 4500, 0), entry(1, 0x10, 0xA2, 650, 0),
      entry(1, 0x10, 1, 150, 300), entry(1, 0x10, 2, 450, 200, 15, 0)};
  // The footer must hold this offset, where the chunk tail starts in the file.
  const uint64_t offset = 650ull * 2352;
  const std::vector<uint8_t> tail = build_nrg_chunk_tail(entries, 2352, offset);

  // The CUEX size 48 is six points of 8 bytes each.
  std::vector<uint8_t> expected = hex({'C', 'U', 'E', 'X', 0, 0, 0, 48});
  // Each point is the bytes 0x01, track, index and 0, followed by its LBA as a big-endian 32-bit
  // value; -150 is stored in two's complement.
  auto point = [&](uint8_t track, uint8_t index, int32_t address) {
    const std::vector<uint8_t> p = hex({0x01, track, index, 0});
    expected.insert(expected.end(), p.begin(), p.end());
    uint8_t a[4];
    store_be32(a, uint32_t(address));
    expected.insert(expected.end(), a, a + 4);
  };
  // Track 1's 150-sector pregap puts index 0 at -150. Track 2 has no pregap, so its index 0 and
  // index 1 are both 300. The lead-out, 0xAA, is at 500.
  point(0, 0, -150);
  point(1, 0, -150);
  point(1, 1, 0);
  point(2, 0, 300);
  point(2, 1, 300);
  point(0xAA, 1, 500);
  // The size 106 appears twice. It is 4 + 16 + 2 = 22 bytes of head plus two tracks of 12 + 6 + 24
  // = 42 bytes each: 22 + 84 = 106.
  const std::vector<uint8_t> daox_head = hex({'D', 'A', 'O', 'X', 0, 0, 0, 106, 0, 0, 0, 106});
  expected.insert(expected.end(), daox_head.begin(), daox_head.end());
  expected.insert(expected.end(), 16, 0);
  expected.push_back(1);
  expected.push_back(2);
  // The three positions are counted in sectors from the file's start, pregap included, and stored
  // as big-endian byte offsets. Track 1 gives 0, 150 × 2352 = 352800, and 450 × 2352 = 1058400.
  auto track = [&](uint64_t index0, uint64_t index1, uint64_t end) {
    expected.insert(expected.end(), 12, 0);
    const std::vector<uint8_t> mode = hex({0x09, 0x30, 7, 0, 0, 1});
    expected.insert(expected.end(), mode.begin(), mode.end());
    for (uint64_t v : {index0, index1, end}) {
      uint8_t b[8];
      store_be64(b, v * 2352);
      expected.insert(expected.end(), b, b + 8);
    }
  };
  track(0, 150, 450);
  track(450, 450, 650);
  const std::vector<uint8_t> rest = hex({'S', 'I', 'N', 'F', 0, 0, 0, 4, 0, 0, 0, 15,  //
                                         'M', 'T', 'Y', 'P', 0, 0, 0, 4, 0, 0, 0, 1,   //
                                         'E', 'N', 'D', '!', 0, 0, 0, 0,               //
                                         'N', 'E', 'R', '5'});
  expected.insert(expected.end(), rest.begin(), rest.end());
  uint8_t footer[8];
  // The tail ends with the 'NER5' id and this 8-byte big-endian offset.
  store_be64(footer, offset);
  expected.insert(expected.end(), footer, footer + 8);
  EXPECT_EQ(tail, expected);
}

// Two sessions: one CUEX and DAOX pair each, then both SINF chunks; a DVD
// (2048 bytes a sector) writes sector mode 0.
TEST(NrgChunkTail, SessionsInOrderAndDvdSectorMode) {
  const std::vector<ZELL_TRACK_STRUCTURE> entries = {
      entry(1, 0x14, 0xA2, 1000, 0), entry(1, 0x14, 1, 150, 850, 1),
      entry(2, 0x14, 0xA2, 3000, 0), entry(2, 0x14, 2, 2000, 1000, 2)};
  // With 2048 bytes a sector and offset 0, the test checks only chunk order, the SINF values and
  // the DAOX sector mode.
  const std::vector<uint8_t> tail = build_nrg_chunk_tail(entries, 2048, 0);
  std::vector<std::string> ids;
  // The walk stops before the final 12 bytes, the 'NER5' id and its 8-byte offset, and moves past
  // each 8-byte chunk header plus its size. END! has size 0.
  for (std::size_t at = 0; at + 8 <= tail.size() - 12;) {
    ids.emplace_back(tail.begin() + std::ptrdiff_t(at), tail.begin() + std::ptrdiff_t(at) + 4);
    const uint32_t size = load_be32(tail.data() + at + 4);
    if (ids.back() == "SINF") {
      // The first SINF, the fifth id, must hold 1 and the second must hold 2.
      EXPECT_EQ(load_be32(tail.data() + at + 8), ids.size() == 5 ? 1u : 2u);
    }
    if (ids.back() == "DAOX") {
      // The offset is 8 bytes of chunk header, 22 bytes of DAOX head, then 14 bytes into the first
      // track entry, that is 12 zero bytes and two mode bytes. It is the byte that is 7 in the
      // audio test.
      EXPECT_EQ(tail[at + 8 + 22 + 14], 0) << "sector mode at 2048 bytes";
    }
    at += 8 + size;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"CUEX", "DAOX", "CUEX", "DAOX", "SINF", "SINF", "MTYP", "END!"}));
}

}  // namespace
}  // namespace corv::app
