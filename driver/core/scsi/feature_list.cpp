#include "driver/core/scsi/feature_list.h"

#include <algorithm>
#include <initializer_list>

namespace ondrel {
namespace {

// clang-format off
constexpr FeatureList kInitialList = {
    // code      flags addl  data
    0x00, 0x00,  0x03, 0x08, 0x00, 0x08, 0x00, 0x00,   // Profile List: CD-ROM, not current
                             0x00, 0x10, 0x00, 0x00,   //               DVD-ROM, not current
    0x00, 0x01,  0x03, 0x04, 0x00, 0x00, 0x00, 0x01,   // Core: physical interface 1 (SCSI)
    0x00, 0x02,  0x03, 0x04, 0x00, 0x00, 0x00, 0x00,   // Morphing
    0x00, 0x03,  0x03, 0x04, 0x29, 0x00, 0x00, 0x00,   // Removable Medium: tray, eject, lock
    0x00, 0x10,  0x00, 0x08, 0x00, 0x00, 0x08, 0x00,   // Random Readable: 2048-byte blocks,
                             0x00, 0x01, 0x00, 0x00,   //                  blocking 1
    0x00, 0x1D,  0x00, 0x00,                           // Multi-Read
    0x00, 0x1E,  0x04, 0x04, 0x03, 0x00, 0x00, 0x00,   // CD Read (version 1): C2 flags, CD-Text
    0x00, 0x1F,  0x00, 0x00,                           // DVD Read
    0x00, 0x2A,  0x00, 0x04, 0x00, 0x00, 0x00, 0x00,   // DVD+RW
    0x00, 0x2B,  0x00, 0x04, 0x00, 0x00, 0x00, 0x00,   // DVD+R
    0x01, 0x00,  0x03, 0x00,                           // Power Management
    0x01, 0x05,  0x00, 0x00,                           // Timeout
    0x01, 0x07,  0x0C, 0x04, 0x08, 0x00, 0x00, 0x00,   // Real Time Streaming (version 3): SET CD SPEED
};
// clang-format on

// The descriptors must tile the 96 bytes exactly (13 of them), so that the
// walk over the list never reads past it.
constexpr int descriptor_count(const FeatureList& list) {
  std::size_t at = 0;
  int n = 0;
  while (at < list.size()) {
    at += feature_descriptor::kHeaderSize + list[at + feature_descriptor::kAdditionalLength.offset];
    ++n;
  }
  return at == list.size() ? n : -1;
}
static_assert(descriptor_count(kInitialList) == 13);

bool profile_makes_current(uint16_t profile_code, uint16_t code) {
  if (profile_code == profile::kCdRom) {
    for (uint16_t f : {feature::kRandomReadable, feature::kMultiRead, feature::kCdRead, feature::kCdAudioExternalPlay})
      if (f == code) return true;
  } else if (profile_code == profile::kDvdRom) {
    for (uint16_t f : {feature::kRandomReadable, feature::kDvdRead, feature::kRealTimeStreaming})
      if (f == code) return true;
  }
  return false;
}

// Visits the entries of the Profile List descriptor at `at`: visit(entry offset, profile number).
template <typename Visit>
void for_each_profile_entry(const FeatureList& list, std::size_t at, Visit&& visit) {
  const std::size_t end = at + feature_descriptor::kHeaderSize + list[at + feature_descriptor::kAdditionalLength.offset];
  for (std::size_t entry = at + feature_descriptor::kHeaderSize; entry + profile_descriptor::kSize <= end;
       entry += profile_descriptor::kSize) {
    visit(entry, uint16_t((list[entry] << 8) | list[entry + 1]));
  }
}

}  // namespace

const FeatureList& initial_feature_list() { return kInitialList; }

void apply_profile(FeatureList& list, uint16_t profile_code, bool current) {
  std::size_t profile_list_at = list.size();
  for_each_feature(list, [&](std::size_t at, uint16_t code) {
    uint8_t& flags = list[at + feature_descriptor::kFlags.offset];
    if (!(flags & feature_descriptor::kPersistent)) {
      flags &= uint8_t(~feature_descriptor::kCurrent);
      if (current && profile_makes_current(profile_code, code)) flags |= feature_descriptor::kCurrent;
    }
    if (code == feature::kRandomReadable) {
      // low byte of the blocking field
      list[at + random_readable::kBlocking.end() - 1] = profile_code == profile::kCdRom ? kCdBlocking : kDvdBlocking;
    }
    if (code == feature::kProfileList) profile_list_at = at;
  });
  if (profile_list_at == list.size()) return;
  for_each_profile_entry(list, profile_list_at, [&](std::size_t entry, uint16_t number) {
    if (number != profile_code) return;
    uint8_t& flags = list[entry + profile_descriptor::kFlags.offset];
    flags = current ? uint8_t(flags | 0x01) : uint8_t(flags & ~0x01);
  });
}

uint16_t current_profile(const FeatureList& list) {
  uint16_t result = profile::kNone;
  for_each_feature(list, [&](std::size_t at, uint16_t code) {
    if (code != feature::kProfileList) return;
    for_each_profile_entry(list, at, [&](std::size_t entry, uint16_t number) {
      if (list[entry + profile_descriptor::kFlags.offset] & 0x01) result = number;
    });
  });
  return result;
}

}  // namespace ondrel
