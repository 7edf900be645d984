// Reads sent ahead on the writer's thread: pieces in order with their
// lengths, never more than `ahead` reads outstanding, a piece whose read was
// not sent completed with nothing outstanding behind it, and a cancel that
// stops the sending and leaves no answer unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

#include "tray/app/imaging/queued_reads.h"

namespace corv::app {
namespace {

// A drive that answers the reads sent to it in order; sectors hold
// (sector * 2 + byte) as their bytes, 2 bytes a sector.
struct QueueingDrive {
  struct Sent {
    uint32_t at, count;
    uint8_t* buffer;
  };
  std::deque<Sent> outstanding;
  std::set<uint32_t> refused;  // pieces whose sends are refused
  std::size_t most_outstanding = 0;
  std::size_t sends = 0, discards = 0;
  std::vector<std::string> faults;

  static void fill(uint32_t at, uint32_t count, uint8_t* buffer) {
    for (uint32_t i = 0; i < count * 2; ++i) buffer[i] = uint8_t(at * 2 + i);
  }
  bool send(uint32_t at, uint32_t count, uint8_t* buffer) {
    if (refused.count(at) != 0) return false;
    for (const Sent& s : outstanding)
      if (s.buffer == buffer) faults.push_back("a buffer was sent twice while its read was outstanding");
    outstanding.push_back({at, count, buffer});
    most_outstanding = std::max(most_outstanding, outstanding.size());
    ++sends;
    return true;
  }
  void receive(uint32_t at, uint32_t count, bool sent, uint8_t* buffer) {
    if (!sent) {
      if (!outstanding.empty()) faults.push_back("a read was outstanding behind a piece read at its turn");
      return fill(at, count, buffer);
    }
    if (outstanding.empty() || outstanding.front().at != at || outstanding.front().buffer != buffer) {
      faults.push_back("answer out of order");
      return;
    }
    outstanding.pop_front();
    fill(at, count, buffer);
  }
  void discard() {
    if (outstanding.empty()) faults.push_back("discarded an answer that was never asked for");
    else outstanding.pop_front();
    ++discards;
  }
};

QueuedReads queued(QueueingDrive& drive, uint32_t end, std::size_t ahead, PieceLength length,
                   std::function<bool()> cancelled) {
  return QueuedReads(
      end, 4, 2, ahead, std::move(length),
      [&drive](uint32_t at, uint32_t count, uint8_t* buffer) { return drive.send(at, count, buffer); },
      [&drive](uint32_t at, uint32_t count, bool sent, uint8_t* buffer) { drive.receive(at, count, sent, buffer); },
      [&drive] { drive.discard(); }, std::move(cancelled));
}

TEST(QueuedReads, PiecesComeInOrderWithinTheirReadsAhead) {
  // Pieces of 4 sectors, cut at every multiple of 10 (as at track starts);
  // the pieces at 10 and 24 are refused, so they are read at their turn.
  for (std::size_t ahead : {1u, 2u, 3u}) {
    SCOPED_TRACE(ahead);
    QueueingDrive drive;
    drive.refused = {10, 24};
    {
      QueuedReads reads = queued(
          drive, 47, ahead, [](uint32_t at) { return std::min<uint32_t>(4, 10 - at % 10); }, [] { return false; });
      Piece p;
      uint32_t expect_at = 0;
      while (reads.next(&p)) {
        ASSERT_EQ(p.at, expect_at);
        ASSERT_EQ(p.count, std::min<uint32_t>({4, 10 - p.at % 10, 47 - p.at}));
        for (uint32_t i = 0; i < p.count * 2; ++i) ASSERT_EQ(p.data[i], uint8_t(p.at * 2 + i)) << p.at;
        expect_at += p.count;
      }
      EXPECT_EQ(expect_at, 47u);
    }
    EXPECT_EQ(drive.most_outstanding, ahead);
    EXPECT_TRUE(drive.outstanding.empty());
    EXPECT_EQ(drive.discards, 0u);
    EXPECT_EQ(drive.faults, std::vector<std::string>{});
  }
}

TEST(QueuedReads, ACancelStopsTheSendingAndEveryAnswerIsTaken) {
  QueueingDrive drive;
  bool cancel = false;
  {
    QueuedReads reads = queued(drive, 1000, 3, [](uint32_t) { return 1u; }, [&] { return cancel; });
    Piece p;
    ASSERT_TRUE(reads.next(&p));
    ASSERT_TRUE(reads.next(&p));
    EXPECT_EQ(drive.outstanding.size(), 2u) << "four sent, two of them taken";
    cancel = true;
    EXPECT_TRUE(reads.next(&p)) << "a piece sent before the cancel is still handed out";
    EXPECT_EQ(drive.sends, 4u) << "nothing sent after the cancel";
    // The writer stops here, with one read outstanding.
  }
  EXPECT_EQ(drive.discards, 1u);
  EXPECT_TRUE(drive.outstanding.empty());
  EXPECT_EQ(drive.faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace corv::app
