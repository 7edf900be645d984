#pragma once
// DVD region (RPC Phase II) state of a drive: 4 bytes, reported by REPORT KEY
// format 8, changed by SEND KEY format 6, kept in the drive's properties record.
//   byte 0: type code (bits 7..6), vendor resets left (bits 5..3), user changes left (bits 2..0)
//   byte 1: region mask (0xFF: no region set)
//   byte 2: RPC scheme (1 = Phase II)
//   byte 3: reserved
#include <array>
#include <cstdint>

namespace ondrel {

using RpcState = std::array<uint8_t, 4>;

namespace rpc_state {
inline constexpr std::size_t kTypeCounters = 0;
inline constexpr std::size_t kRegionMask = 1;
inline constexpr std::size_t kScheme = 2;
inline constexpr uint8_t kNoRegionSet = 0x25;  // type 0, 4 vendor resets, 5 user changes
inline constexpr uint8_t kRegionSet = 0x65;    // type 1, same counters
inline constexpr uint8_t kNoRegion = 0xFF;
inline constexpr RpcState kInitial = {kNoRegionSet, kNoRegion, 0x01, 0x00};
}  // namespace rpc_state

}  // namespace ondrel
