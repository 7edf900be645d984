#pragma once
// Settings of the driver that the daemon may take from its own configuration.
#include <array>
#include <cstdint>

namespace ondrel {

// DES key of the drive records and properties records kept in the registry.
// Only this driver reads those values back, so any fixed key serves as long as
// the records are written and read with the same one; the daemon may replace
// this default from its settings (records written under another key then read
// as damaged and the drives start empty).
inline constexpr std::array<uint8_t, 8> kDefaultRecordKey = {0x6F, 0x6E, 0x64, 0x72, 0x5A, 0x76, 0x78, 0x31};

struct DriverConfig {
  std::array<uint8_t, 8> record_key = kDefaultRecordKey;
};

}  // namespace ondrel
