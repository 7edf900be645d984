// Gathered writes on a non-blocking socket whose buffer takes only part of
// each piece at a time: the stream that arrives is the pieces in order.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "shared/control_client/socket_io.h"

namespace corv::host {
namespace {

std::vector<uint8_t> pattern(std::size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7 + (i >> 9));
  return bytes;
}

TEST(SocketIo, GatheredPiecesArriveInOrderThroughASmallBuffer) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int small = 4096;
  ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_TRUE(set_nonblocking(fds[0]));
  ASSERT_TRUE(set_nonblocking(fds[1]));

  // Sizes chosen so that partial sends end inside pieces and on their edges;
  // the empty piece must be skipped.
  const std::vector<uint8_t> a = pattern(20, 1), b = pattern(300001, 2), c = pattern(0, 3), d = pattern(65536, 4);
  std::vector<uint8_t> expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  expected.insert(expected.end(), d.begin(), d.end());

  std::vector<uint8_t> received(expected.size());
  IoResult read_result = IoResult::kBroken;
  std::thread reader([&] { read_result = read_exact(fds[1], received.data(), received.size(), -1); });
  const std::span<const uint8_t> pieces[] = {a, b, c, d};
  EXPECT_EQ(write_gather(fds[0], pieces, -1), IoResult::kOk);
  reader.join();
  EXPECT_EQ(read_result, IoResult::kOk);
  EXPECT_TRUE(received == expected);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(SocketIo, GatherRefusesTooManyPiecesAndReportsAClosedPeer) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ASSERT_TRUE(set_nonblocking(fds[0]));
  const std::vector<uint8_t> one = pattern(8, 5);
  const std::span<const uint8_t> five[] = {one, one, one, one, one};
  EXPECT_EQ(write_gather(fds[0], five, -1), IoResult::kBroken);
  ::close(fds[1]);
  const std::span<const uint8_t> two[] = {one, one};
  EXPECT_EQ(write_gather(fds[0], two, -1), IoResult::kBroken);
  ::close(fds[0]);
}

}  // namespace
}  // namespace corv::host
