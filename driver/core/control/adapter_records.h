#pragma once
// The platform's SCSI adapter and storage query records that the bus and the
// drives answer with. All integers little-endian; BOOLEAN fields are one byte.
//
//   IO_SCSI_CAPABILITIES    24 bytes   IOCTL_SCSI_GET_CAPABILITIES
//   SCSI_ADDRESS             8 bytes   IOCTL_SCSI_GET_ADDRESS
//   STORAGE_HOTPLUG_INFO     8 bytes   IOCTL_STORAGE_GET_HOTPLUG_INFO
//   SCSI_ADAPTER_BUS_INFO   12 bytes   IOCTL_SCSI_GET_INQUIRY_DATA, followed by
//   SCSI_INQUIRY_DATA       52 bytes   per present drive (36 INQUIRY bytes inside)
//   STORAGE_PROPERTY_QUERY   8 bytes   input of IOCTL_STORAGE_QUERY_PROPERTY
//   STORAGE_ADAPTER_DESCRIPTOR 32, STORAGE_DEVICE_DESCRIPTOR 40,
//   STORAGE_DEVICE_ID_DESCRIPTOR 16    its answers
#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/inquiry_data.h"
#include "shared/records/layout.h"

namespace ondrel {

namespace scsi_capabilities {
inline constexpr corv::FieldSpec kLength{0, 4};
inline constexpr corv::FieldSpec kMaximumTransferLength{4, 4};
inline constexpr corv::FieldSpec kMaximumPhysicalPages{8, 4};
inline constexpr corv::FieldSpec kSupportedAsynchronousEvents{12, 4};
inline constexpr corv::FieldSpec kAlignmentMask{16, 4};
inline constexpr corv::FieldSpec kTaggedQueuing{20, 1};
inline constexpr corv::FieldSpec kAdapterScansDown{21, 1};
inline constexpr corv::FieldSpec kAdapterUsesPio{22, 1};
inline constexpr corv::FieldSpec kPadding{23, 1};
inline constexpr std::size_t kSize = 24;
inline constexpr corv::FieldSpec kFields[] = {kLength, kMaximumTransferLength, kMaximumPhysicalPages,
                                              kSupportedAsynchronousEvents, kAlignmentMask, kTaggedQueuing,
                                              kAdapterScansDown, kAdapterUsesPio, kPadding};
static_assert(corv::fields_are_contiguous(kFields, kSize));
// Alignment masks: the bus asks for 4-byte aligned buffers, a drive for 2.
inline constexpr uint32_t kBusAlignmentMask = 3;
inline constexpr uint32_t kDriveAlignmentMask = 1;
}  // namespace scsi_capabilities

// Largest transfer and page count the virtual adapter announces [bytes, pages].
inline constexpr uint32_t kMaximumTransferLength = 0x10000;
inline constexpr uint32_t kMaximumPhysicalPages = 16;

namespace scsi_address {
inline constexpr corv::FieldSpec kLength{0, 4};
inline constexpr corv::FieldSpec kPortNumber{4, 1};
inline constexpr corv::FieldSpec kPathId{5, 1};
inline constexpr corv::FieldSpec kTargetId{6, 1};
inline constexpr corv::FieldSpec kLun{7, 1};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kLength, kPortNumber, kPathId, kTargetId, kLun};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace scsi_address

namespace hotplug_info {
inline constexpr corv::FieldSpec kSize{0, 4};
inline constexpr corv::FieldSpec kMediaRemovable{4, 1};
inline constexpr corv::FieldSpec kMediaHotplug{5, 1};
inline constexpr corv::FieldSpec kDeviceHotplug{6, 1};
inline constexpr corv::FieldSpec kWriteCacheEnableOverride{7, 1};
inline constexpr std::size_t kRecordSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kSize, kMediaRemovable, kMediaHotplug, kDeviceHotplug,
                                              kWriteCacheEnableOverride};
static_assert(corv::fields_are_contiguous(kFields, kRecordSize));
}  // namespace hotplug_info

// SCSI_ADAPTER_BUS_INFO with its one SCSI_BUS_DATA.
namespace adapter_bus_info {
inline constexpr corv::FieldSpec kNumberOfBuses{0, 1};
inline constexpr corv::FieldSpec kPadding{1, 3};
inline constexpr corv::FieldSpec kNumberOfLogicalUnits{4, 1};
inline constexpr corv::FieldSpec kInitiatorBusId{5, 1};
inline constexpr corv::FieldSpec kBusDataPadding{6, 2};
inline constexpr corv::FieldSpec kInquiryDataOffset{8, 4};  // from the start of the answer; 0 = no drives
inline constexpr std::size_t kSize = 12;
inline constexpr corv::FieldSpec kFields[] = {kNumberOfBuses, kPadding, kNumberOfLogicalUnits, kInitiatorBusId,
                                              kBusDataPadding, kInquiryDataOffset};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kInitiatorId = 0xFF;
}  // namespace adapter_bus_info

// SCSI_INQUIRY_DATA: one per present drive, in slot order.
namespace scsi_inquiry_entry {
inline constexpr corv::FieldSpec kPathId{0, 1};
inline constexpr corv::FieldSpec kTargetId{1, 1};
inline constexpr corv::FieldSpec kLun{2, 1};
inline constexpr corv::FieldSpec kDeviceClaimed{3, 1};
inline constexpr corv::FieldSpec kInquiryDataLength{4, 4};
inline constexpr corv::FieldSpec kNextInquiryDataOffset{8, 4};  // from the start of the answer; 0 in the last
inline constexpr corv::FieldSpec kInquiryData{12, inquiry_data::kSize};
inline constexpr corv::FieldSpec kPadding{48, 4};
inline constexpr std::size_t kSize = 52;
inline constexpr corv::FieldSpec kFields[] = {kPathId, kTargetId, kLun, kDeviceClaimed, kInquiryDataLength,
                                              kNextInquiryDataOffset, kInquiryData, kPadding};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace scsi_inquiry_entry

namespace property_query {
inline constexpr corv::FieldSpec kPropertyId{0, 4};
inline constexpr corv::FieldSpec kQueryType{4, 4};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kPropertyId, kQueryType};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint32_t kDeviceProperty = 0;
inline constexpr uint32_t kAdapterProperty = 1;
inline constexpr uint32_t kDeviceIdProperty = 2;
inline constexpr uint32_t kStandardQuery = 0;
}  // namespace property_query

// The header every storage descriptor starts with.
namespace descriptor_header {
inline constexpr corv::FieldSpec kVersion{0, 4};
inline constexpr corv::FieldSpec kSize{4, 4};
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kVersion, kSize};
static_assert(corv::fields_are_contiguous(kFields, kHeaderSize));
inline constexpr uint32_t kVersionValue = 1;
}  // namespace descriptor_header

namespace adapter_descriptor {
inline constexpr corv::FieldSpec kMaximumTransferLength{8, 4};
inline constexpr corv::FieldSpec kMaximumPhysicalPages{12, 4};
inline constexpr corv::FieldSpec kAlignmentMask{16, 4};
inline constexpr corv::FieldSpec kAdapterUsesPio{20, 1};
inline constexpr corv::FieldSpec kAdapterScansDown{21, 1};
inline constexpr corv::FieldSpec kCommandQueueing{22, 1};
inline constexpr corv::FieldSpec kAcceleratedTransfer{23, 1};
inline constexpr corv::FieldSpec kBusType{24, 1};
inline constexpr corv::FieldSpec kPadding{25, 1};
inline constexpr corv::FieldSpec kBusMajorVersion{26, 2};
inline constexpr corv::FieldSpec kBusMinorVersion{28, 2};
inline constexpr corv::FieldSpec kTailPadding{30, 2};
inline constexpr std::size_t kSize = 32;
inline constexpr corv::FieldSpec kFields[] = {descriptor_header::kVersion, descriptor_header::kSize,
                                              kMaximumTransferLength, kMaximumPhysicalPages, kAlignmentMask,
                                              kAdapterUsesPio, kAdapterScansDown, kCommandQueueing,
                                              kAcceleratedTransfer, kBusType, kPadding, kBusMajorVersion,
                                              kBusMinorVersion, kTailPadding};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace adapter_descriptor

namespace device_descriptor {
inline constexpr corv::FieldSpec kDeviceType{8, 1};
inline constexpr corv::FieldSpec kDeviceTypeModifier{9, 1};
inline constexpr corv::FieldSpec kRemovableMedia{10, 1};
inline constexpr corv::FieldSpec kCommandQueueing{11, 1};
inline constexpr corv::FieldSpec kVendorIdOffset{12, 4};
inline constexpr corv::FieldSpec kProductIdOffset{16, 4};
inline constexpr corv::FieldSpec kProductRevisionOffset{20, 4};
inline constexpr corv::FieldSpec kSerialNumberOffset{24, 4};
inline constexpr corv::FieldSpec kBusType{28, 4};
inline constexpr corv::FieldSpec kRawPropertiesLength{32, 4};
inline constexpr corv::FieldSpec kRawDeviceProperties{36, 4};  // none; padding of the record
inline constexpr std::size_t kSize = 40;
inline constexpr corv::FieldSpec kFields[] = {descriptor_header::kVersion, descriptor_header::kSize,
                                              kDeviceType, kDeviceTypeModifier, kRemovableMedia,
                                              kCommandQueueing, kVendorIdOffset, kProductIdOffset,
                                              kProductRevisionOffset, kSerialNumberOffset, kBusType,
                                              kRawPropertiesLength, kRawDeviceProperties};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kCdRomDeviceType = 5;
}  // namespace device_descriptor

namespace device_id_descriptor {
inline constexpr std::size_t kSize = 16;  // version, size, identifier count, one identifier slot
}  // namespace device_id_descriptor

// Writers. Each REQUIRES: `out` holds at least the record's size.
void write_scsi_capabilities(std::span<uint8_t> out, uint32_t alignment_mask);
void write_scsi_address(std::span<uint8_t> out, const ScsiAddress& address);
void write_hotplug_info(std::span<uint8_t> out);

// One present drive as the inquiry-data answer lists it.
struct InquiryEntry {
  uint8_t slot = 0;
  uint8_t device_claimed = 0;
};
// Size of the inquiry-data answer for `count` drives [bytes].
constexpr std::size_t inquiry_answer_size(std::size_t count) {
  return adapter_bus_info::kSize + scsi_inquiry_entry::kSize * count;
}
// REQUIRES: out.size() >= inquiry_answer_size(entries.size()).
void write_inquiry_answer(std::span<uint8_t> out, std::span<const InquiryEntry> entries);

}  // namespace ondrel
