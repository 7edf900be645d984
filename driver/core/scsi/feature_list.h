#pragma once
// The drive's MMC feature list: 13 feature descriptors in 96 bytes, reported by
// GET CONFIGURATION. Each drive owns a copy; mounting and unmounting switch the
// current profile (CD-ROM or DVD-ROM) and with it the current bits of the
// profile-dependent features (update_media_profile).
//
// Descriptor: feature code (u16 BE), flags (version in bits 5..2, persistent
// bit 1, current bit 0), additional length, then that many data bytes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace ondrel {

inline constexpr std::size_t kFeatureListSize = 96;
using FeatureList = std::array<uint8_t, kFeatureListSize>;

namespace feature_descriptor {
inline constexpr corv::FieldSpec kCode{0, 2};
inline constexpr corv::FieldSpec kFlags{2, 1};
inline constexpr corv::FieldSpec kAdditionalLength{3, 1};
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr corv::FieldSpec kHeader[] = {kCode, kFlags, kAdditionalLength};
static_assert(corv::fields_are_contiguous(kHeader, kHeaderSize));
inline constexpr uint8_t kCurrent = 0x01;
inline constexpr uint8_t kPersistent = 0x02;
}  // namespace feature_descriptor

// Entries of the Profile List's data (4 bytes each).
namespace profile_descriptor {
inline constexpr corv::FieldSpec kProfile{0, 2};
inline constexpr corv::FieldSpec kFlags{2, 1};  // bit 0: current
inline constexpr corv::FieldSpec kReserved{3, 1};
inline constexpr std::size_t kSize = 4;
inline constexpr corv::FieldSpec kFields[] = {kProfile, kFlags, kReserved};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace profile_descriptor

// Data of the Random Readable feature (after its 4-byte header).
namespace random_readable {
inline constexpr corv::FieldSpec kBlockSize{4, 4};  // bytes
inline constexpr corv::FieldSpec kBlocking{8, 2};   // blocks per ECC unit
inline constexpr corv::FieldSpec kFlags{10, 1};
inline constexpr corv::FieldSpec kReserved{11, 1};
inline constexpr std::size_t kSize = 12;
}  // namespace random_readable

namespace feature {
inline constexpr uint16_t kProfileList = 0x0000;
inline constexpr uint16_t kCore = 0x0001;
inline constexpr uint16_t kMorphing = 0x0002;
inline constexpr uint16_t kRemovableMedium = 0x0003;
inline constexpr uint16_t kRandomReadable = 0x0010;
inline constexpr uint16_t kMultiRead = 0x001D;
inline constexpr uint16_t kCdRead = 0x001E;
inline constexpr uint16_t kDvdRead = 0x001F;
inline constexpr uint16_t kDvdPlusRw = 0x002A;
inline constexpr uint16_t kDvdPlusR = 0x002B;
inline constexpr uint16_t kPowerManagement = 0x0100;
inline constexpr uint16_t kCdAudioExternalPlay = 0x0103;  // made current for CD-ROM; not in the list
inline constexpr uint16_t kTimeout = 0x0105;
inline constexpr uint16_t kRealTimeStreaming = 0x0107;
}  // namespace feature

namespace profile {
inline constexpr uint16_t kNone = 0x0000;
inline constexpr uint16_t kCdRom = 0x0008;
inline constexpr uint16_t kDvdRom = 0x0010;
}  // namespace profile

// Blocking that the Random Readable feature reports for each profile.
inline constexpr uint8_t kCdBlocking = 1;
inline constexpr uint8_t kDvdBlocking = 16;

// The list every drive starts with: no profile current, Random Readable blocking 1.
const FeatureList& initial_feature_list();

// Walks the descriptors in list order; `visit(offset, code)` gets each one's
// byte offset and feature code.
template <typename Visit>
void for_each_feature(const FeatureList& list, Visit&& visit) {
  std::size_t at = 0;
  while (at + feature_descriptor::kHeaderSize <= list.size()) {
    const std::size_t size = feature_descriptor::kHeaderSize + list[at + feature_descriptor::kAdditionalLength.offset];
    if (at + size > list.size()) break;
    visit(at, uint16_t((list[at] << 8) | list[at + 1]));
    at += size;
  }
}

// Makes `profile_code` current (or not current): clears the current bit of every
// non-persistent feature, sets it for the features the profile makes current,
// sets the Random Readable blocking for the profile, and sets or clears the
// profile's entry in the Profile List.
void apply_profile(FeatureList& list, uint16_t profile_code, bool current);

// The last profile of the Profile List whose current bit is set; 0 when none.
uint16_t current_profile(const FeatureList& list);

}  // namespace ondrel
