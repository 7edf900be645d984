// GET CONFIGURATION: the feature header and the descriptors of the drive's
// feature list that the request type and starting feature select.
#include <array>
#include <cstring>

#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"

namespace ondrel::commands {
namespace {

namespace feature_header {
// Holds the count of bytes after this field, so it is written as total - 4.
inline constexpr corv::FieldSpec kDataLength{0, 4};  // bytes after this field
inline constexpr corv::FieldSpec kReserved{4, 2};
inline constexpr corv::FieldSpec kCurrentProfile{6, 2};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kDataLength, kReserved, kCurrentProfile};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace feature_header

// Values of the whole request-type byte. Anything above 2 is rejected before any descriptor is
// built.
enum RequestType : uint8_t { kAllFeatures = 0, kCurrentFeatures = 1, kOneFeature = 2 };

}  // namespace

corv::NTSTATUS get_configuration(CommandContext& c) {
  const uint32_t type = cdb_field<cdb::get_configuration::kRequestType>(c.srb);
  // Sets the invalid-field-in-CDB sense and completes the request with STATUS_INVALID_PARAMETER.
  if (type > kOneFeature) {
    c.fail(sense::kInvalidFieldInCdb);
    return corv::STATUS_INVALID_PARAMETER;
  }
  const uint16_t starting = uint16_t(cdb_field<cdb::get_configuration::kStartingFeature>(c.srb));

  const FeatureList& list = c.drive.features;
  // Sized for the header plus the whole feature list, so copying every descriptor still fits.
  std::array<uint8_t, feature_header::kSize + kFeatureListSize> answer{};
  uint32_t total = feature_header::kSize;
  // Each descriptor is visited at byte offset `at` with its feature code. Codes below `starting`
  // are skipped. Type 1 keeps only descriptors whose current bit is set. Type 2 keeps only the
  // descriptor whose code equals `starting`, so an unknown code yields the bare header.
  for_each_feature(list, [&](std::size_t at, uint16_t code) {
    if (code < starting) return;
    const uint8_t flags = list[at + feature_descriptor::kFlags.offset];
    if (type == kCurrentFeatures && !(flags & feature_descriptor::kCurrent)) return;
    if (type == kOneFeature && code != starting) return;
    // The descriptor's length is its fixed header plus its additional-length byte.
    const std::size_t size = feature_descriptor::kHeaderSize + list[at + feature_descriptor::kAdditionalLength.offset];
    std::memcpy(answer.data() + total, list.data() + at, size);
    total += uint32_t(size);
  });

  // An empty buffer gets no data and its transfer length stays 0.
  if (c.capacity() == 0) return corv::STATUS_SUCCESS;
  // For example, two descriptors of 12 bytes give total 8 + 24 = 32, so 28 is written here.
  put_be<feature_header::kDataLength>(answer, total - 4);
  put_be<feature_header::kCurrentProfile>(answer, current_profile(list));
  return_answer(c.srb, answer.data(), total, ClearBuffer::kYes);
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel::commands
