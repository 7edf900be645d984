/*
 * Fills the fixed-layout answer records for SCSI adapter and storage queries in the caller's
 * buffer, placing each field at the offset its layout namespace gives, with integers
 * little-endian. Each writer is independent, and callers check the buffer size before calling. The
 * inquiry answer is a 12-byte bus header followed by one 52-byte entry per drive, chained by
 * offsets counted from the start of the answer.
 */
#include "driver/core/control/adapter_records.h"

#include <algorithm>
#include <cstring>

#include "shared/records/endian.h"

namespace ondrel {

void write_scsi_capabilities(std::span<uint8_t> out, uint32_t alignment_mask) {
  namespace f = scsi_capabilities;
  uint8_t* p = out.data();
  // Zeroing first covers the padding byte and any field not set below, since the whole 24-byte
  // record goes back to the caller.
  std::memset(p, 0, f::kSize);
  corv::store_le32(p + f::kLength.offset, f::kSize);
  corv::store_le32(p + f::kMaximumTransferLength.offset, kMaximumTransferLength);
  corv::store_le32(p + f::kMaximumPhysicalPages.offset, kMaximumPhysicalPages);
  corv::store_le32(p + f::kSupportedAsynchronousEvents.offset, 0);
  corv::store_le32(p + f::kAlignmentMask.offset, alignment_mask);
  p[f::kTaggedQueuing.offset] = 0;
  p[f::kAdapterScansDown.offset] = 0;
  p[f::kAdapterUsesPio.offset] = 1;
}

void write_scsi_address(std::span<uint8_t> out, const ScsiAddress& address) {
  namespace f = scsi_address;
  uint8_t* p = out.data();
  // Every byte of the 8-byte record is set below, so no zeroing is needed.
  corv::store_le32(p + f::kLength.offset, f::kSize);
  p[f::kPortNumber.offset] = address.port_number;
  p[f::kPathId.offset] = address.path_id;
  p[f::kTargetId.offset] = address.target_id;
  p[f::kLun.offset] = address.lun;
}

void write_hotplug_info(std::span<uint8_t> out) {
  namespace f = hotplug_info;
  uint8_t* p = out.data();
  corv::store_le32(p + f::kSize.offset, f::kRecordSize);
  p[f::kMediaRemovable.offset] = 1;
  p[f::kMediaHotplug.offset] = 0;
  p[f::kDeviceHotplug.offset] = 0;
  p[f::kWriteCacheEnableOverride.offset] = 0;
}

void write_inquiry_answer(std::span<uint8_t> out, std::span<const InquiryEntry> entries) {
  namespace bus = adapter_bus_info;
  namespace entry = scsi_inquiry_entry;
  uint8_t* p = out.data();
  // Zeroing clears the header's padding and each entry's 4 tail bytes, which no store below
  // touches.
  std::memset(p, 0, inquiry_answer_size(entries.size()));
  p[bus::kNumberOfBuses.offset] = 1;
  p[bus::kNumberOfLogicalUnits.offset] = uint8_t(entries.size());
  p[bus::kInitiatorBusId.offset] = bus::kInitiatorId;
  // Offset 0 tells the reader there are no entries; otherwise the first entry starts right after
  // the 12-byte header.
  corv::store_le32(p + bus::kInquiryDataOffset.offset, entries.empty() ? 0 : uint32_t(bus::kSize));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // inquiry_answer_size(i) is also the offset of entry i; for example, i = 2 gives 12 + 52 * 2 =
    // 116.
    uint8_t* e = p + inquiry_answer_size(i);
    e[entry::kPathId.offset] = 0;
    e[entry::kTargetId.offset] = entries[i].slot;
    e[entry::kLun.offset] = 0;
    e[entry::kDeviceClaimed.offset] = entries[i].device_claimed;
    corv::store_le32(e + entry::kInquiryDataLength.offset, uint32_t(inquiry_data::kSize));
    const bool last = i + 1 == entries.size();
    // Each entry holds the offset of the next one, so entry 0 points to 64; the last holds 0 to
    // end the chain.
    corv::store_le32(e + entry::kNextInquiryDataOffset.offset, last ? 0 : uint32_t(inquiry_answer_size(i + 1)));
    // Every entry carries the same fixed INQUIRY bytes, and only the slot and the claim flag
    // differ.
    std::copy(kInquiryData.begin(), kInquiryData.end(), e + entry::kInquiryData.offset);
  }
}

}  // namespace ondrel
