// The read-ahead of the image writers: pieces in order with their lengths,
// never more than its buffers ahead of the writer, and a cancel that stops
// the reader.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstring>

#include "tray/app/imaging/read_ahead.h"

namespace corv::app {
namespace {

TEST(ReadAhead, PiecesComeInOrderAndTheReaderStaysWithinItsBuffers) {
  constexpr std::size_t kDepth = 3;
  std::atomic<uint32_t> filled{0};
  std::atomic<uint32_t> released{0};
  std::atomic<uint32_t> furthest_ahead{0};
  // Pieces of 4 sectors, cut at every multiple of 10 (as at track starts).
  ReadAhead ahead(
      47, 4, 2, [](uint32_t at) { return std::min<uint32_t>(4, 10 - at % 10); },
      [&](uint32_t at, uint32_t count, uint8_t* buffer) {
        for (uint32_t i = 0; i < count * 2; ++i) buffer[i] = uint8_t(at * 2 + i);
        const uint32_t ahead_now = ++filled - released;
        if (ahead_now > furthest_ahead) furthest_ahead = ahead_now;
      },
      [] { return false; }, kDepth);
  ReadAhead::Piece p;
  uint32_t expect_at = 0;
  while (ahead.next(&p)) {
    ASSERT_EQ(p.at, expect_at);
    EXPECT_EQ(p.count, std::min<uint32_t>({4, 10 - p.at % 10, 47 - p.at}));
    for (uint32_t i = 0; i < p.count * 2; ++i) ASSERT_EQ(p.data[i], uint8_t(p.at * 2 + i));
    expect_at += p.count;
    ++released;
  }
  EXPECT_EQ(expect_at, 47u);
  EXPECT_LE(furthest_ahead.load(), kDepth + 1) << "the piece held by the writer and the buffers ahead of it";
}

TEST(ReadAhead, ACancelStopsTheReader) {
  std::atomic<bool> cancel{false};
  std::atomic<uint32_t> fills{0};
  ReadAhead ahead(
      1000, 1, 1, [](uint32_t) { return 1u; }, [&](uint32_t, uint32_t, uint8_t*) { ++fills; },
      [&] { return cancel.load(); }, 2);
  ReadAhead::Piece p;
  ASSERT_TRUE(ahead.next(&p));
  cancel = true;
  uint32_t more = 0;
  while (ahead.next(&p)) ++more;
  EXPECT_LE(more, 3u) << "only pieces read before the cancel";
  EXPECT_LT(fills.load(), 10u);
}

}  // namespace
}  // namespace corv::app
