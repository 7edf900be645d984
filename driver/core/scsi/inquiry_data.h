#pragma once
// The drive's standard INQUIRY data: 36 bytes, also stored in the SCSI device
// map and returned by the bus's inquiry-data query.
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace ondrel {

namespace inquiry_data {
inline constexpr corv::FieldSpec kPeripheral{0, 1};  // qualifier 0, device type 5 (CD/DVD)
inline constexpr corv::FieldSpec kRemovable{1, 1};   // bit 7: removable medium
inline constexpr corv::FieldSpec kVersion{2, 1};
inline constexpr corv::FieldSpec kResponseFormat{3, 1};
inline constexpr corv::FieldSpec kAdditionalLength{4, 1};  // bytes after this field
inline constexpr corv::FieldSpec kFlags5{5, 1};
inline constexpr corv::FieldSpec kFlags6{6, 1};
inline constexpr corv::FieldSpec kFlags7{7, 1};  // bit 4: synchronous transfer
inline constexpr corv::FieldSpec kVendor{8, 8};
inline constexpr corv::FieldSpec kProduct{16, 16};
inline constexpr corv::FieldSpec kRevision{32, 4};
inline constexpr std::size_t kSize = 36;
inline constexpr corv::FieldSpec kFields[] = {kPeripheral, kRemovable, kVersion, kResponseFormat,
                                              kAdditionalLength, kFlags5, kFlags6, kFlags7,
                                              kVendor, kProduct, kRevision};
static_assert(corv::fields_are_contiguous(kFields, kSize));
// Vendor, product and revision as one text.
inline constexpr char kIdentification[] = "QuorvaneVirtual DVD-ROM 1.0A";
static_assert(sizeof kIdentification - 1 == kSize - kVendor.offset);
}  // namespace inquiry_data

using InquiryData = std::array<uint8_t, inquiry_data::kSize>;

constexpr InquiryData make_inquiry_data() {
  InquiryData d{};
  d[inquiry_data::kPeripheral.offset] = 0x05;
  d[inquiry_data::kRemovable.offset] = 0x80;
  d[inquiry_data::kVersion.offset] = 0x02;
  d[inquiry_data::kResponseFormat.offset] = 0x02;
  d[inquiry_data::kAdditionalLength.offset] = inquiry_data::kSize - 4;
  d[inquiry_data::kFlags7.offset] = 0x10;
  for (std::size_t i = 0; i + 1 < sizeof inquiry_data::kIdentification; ++i) {
    d[inquiry_data::kVendor.offset + i] = uint8_t(inquiry_data::kIdentification[i]);
  }
  return d;
}

inline constexpr InquiryData kInquiryData = make_inquiry_data();

}  // namespace ondrel
