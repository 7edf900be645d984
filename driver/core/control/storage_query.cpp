/*
 * Answers a standard storage property query from fixed values. The input's property id and query
 * type choose which descriptor goes into the output, and the bytes written become the request's
 * Information. When the output cannot hold the full descriptor, only the version-and-size header
 * is written, so the caller learns the size to ask for. When even the header does not fit, nothing
 * is written. Every query whose input is long enough completes with STATUS_SUCCESS.
 */
#include "driver/core/control/storage_query.h"

#include <cstring>

#include "driver/core/control/adapter_records.h"
#include "driver/core/control/request_buffers.h"
#include "shared/records/endian.h"

namespace ondrel {
namespace {

using corv::store_le16;
using corv::store_le32;

// Writes the descriptor header when the output holds it; returns the
// Information of a header-only answer, or 0 when not even that fits.
uint64_t write_header(std::span<uint8_t> out, uint32_t full_size) {
  // Information is 0 when the output cannot hold even the header.
  if (out.size() < descriptor_header::kHeaderSize) return 0;
  store_le32(out.data() + descriptor_header::kVersion.offset, descriptor_header::kVersionValue);
  store_le32(out.data() + descriptor_header::kSize.offset, full_size);
  return descriptor_header::kHeaderSize;
}

uint64_t write_adapter_descriptor(std::span<uint8_t> out) {
  namespace f = adapter_descriptor;
  // A short output still receives the header with the full size, so the caller can retry with that
  // many bytes.
  if (out.size() < f::kSize) return write_header(out, f::kSize);
  uint8_t* p = out.data();
  // The whole descriptor is zeroed before the header goes in, so the header survives and every
  // field not set below reads 0.
  std::memset(p, 0, f::kSize);
  write_header(out, f::kSize);
  store_le32(p + f::kMaximumTransferLength.offset, kMaximumTransferLength);
  store_le32(p + f::kMaximumPhysicalPages.offset, kMaximumPhysicalPages);
  store_le32(p + f::kAlignmentMask.offset, scsi_capabilities::kDriveAlignmentMask);
  // Fixed adapter answers: PIO is reported, and down-scanning, queueing and accelerated transfer
  // are not; bus type is 0 and bus version 1.0.
  p[f::kAdapterUsesPio.offset] = 1;
  p[f::kAdapterScansDown.offset] = 0;
  p[f::kCommandQueueing.offset] = 0;
  p[f::kAcceleratedTransfer.offset] = 0;
  p[f::kBusType.offset] = 0;
  store_le16(p + f::kBusMajorVersion.offset, 1);
  store_le16(p + f::kBusMinorVersion.offset, 0);
  return f::kSize;
}

uint64_t write_device_descriptor(std::span<uint8_t> out) {
  namespace f = device_descriptor;
  if (out.size() < f::kSize) return write_header(out, f::kSize);
  uint8_t* p = out.data();
  std::memset(p, 0, f::kSize);
  write_header(out, f::kSize);
  // Every drive reports itself as a CD-ROM with removable media and no command queueing.
  p[f::kDeviceType.offset] = f::kCdRomDeviceType;
  p[f::kDeviceTypeModifier.offset] = 0;
  p[f::kRemovableMedia.offset] = 1;
  p[f::kCommandQueueing.offset] = 0;
  // Vendor, product, revision and serial offsets, bus type and raw length stay 0.
  return f::kSize;
}

}  // namespace

corv::NTSTATUS answer_storage_query(corv::platform::Request& request) {
  const auto input = request_input(request);
  if (input.size() < property_query::kSize) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  const uint32_t property = corv::load_le32(input.data() + property_query::kPropertyId.offset);
  const uint32_t query = corv::load_le32(input.data() + property_query::kQueryType.offset);

  const auto out = request_output(request);
  uint64_t information = 0;
  // Any other query type, like any property not listed, leaves Information at 0.
  if (query == property_query::kStandardQuery) {
    switch (property) {
      case property_query::kAdapterProperty:
        information = write_adapter_descriptor(out);
        break;
      case property_query::kDeviceProperty:
        information = write_device_descriptor(out);
        break;
      case property_query::kDeviceIdProperty:
        // The device-id property gets only a header announcing the descriptor's full size; no body
        // is ever written, so Information is the header size or 0.
        information = write_header(out, device_id_descriptor::kSize);
        break;
      default:
        break;
    }
  }
  return finish_request(request, corv::STATUS_SUCCESS, information);
}

}  // namespace ondrel
