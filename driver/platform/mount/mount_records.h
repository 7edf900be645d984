#pragma once
// The mount manager's request records and control codes. Names in them are
// UTF-16LE without a terminator; every offset counts from the start of the
// record's buffer, every length is in bytes.
//
// MOUNTMGR_MOUNT_POINT (24 bytes; input of query and delete, and each entry of
// their answer): symbolic link name offset (u32) and length (u16), 2 reserved,
// unique id offset (u32) and length (u16), 2 reserved, device name offset
// (u32) and length (u16), 2 reserved. In an input, the non-empty fields are the
// criteria a mount point must match; all empty matches every mount point.
//
// MOUNTMGR_MOUNT_POINTS (answer of query and delete): total size of the answer
// (u32), number of mount points (u32), the MOUNTMGR_MOUNT_POINT entries, then
// the names and ids they point at.
//
// MOUNTMGR_CREATE_POINT_INPUT (8 bytes): symbolic link name offset and length,
// device name offset and length (each u16).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/records/layout.h"

namespace corv::platform {

inline constexpr uint32_t IOCTL_MOUNTMGR_CREATE_POINT = 0x6DC000;
inline constexpr uint32_t IOCTL_MOUNTMGR_DELETE_POINTS = 0x6DC004;
inline constexpr uint32_t IOCTL_MOUNTMGR_QUERY_POINTS = 0x6D0008;

namespace mount_point {
inline constexpr FieldSpec kLinkOffset{0, 4};
inline constexpr FieldSpec kLinkLength{4, 2};
inline constexpr FieldSpec kReserved1{6, 2};
inline constexpr FieldSpec kUniqueIdOffset{8, 4};
inline constexpr FieldSpec kUniqueIdLength{12, 2};
inline constexpr FieldSpec kReserved2{14, 2};
inline constexpr FieldSpec kDeviceOffset{16, 4};
inline constexpr FieldSpec kDeviceLength{20, 2};
inline constexpr FieldSpec kReserved3{22, 2};
inline constexpr std::size_t kSize = 24;
inline constexpr FieldSpec kFields[] = {kLinkOffset,     kLinkLength, kReserved1,   kUniqueIdOffset, kUniqueIdLength,
                                        kReserved2,      kDeviceOffset, kDeviceLength, kReserved3};
static_assert(fields_are_contiguous(kFields, kSize));
}  // namespace mount_point

namespace mount_points {
inline constexpr FieldSpec kSize{0, 4};
inline constexpr FieldSpec kCount{4, 4};
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr FieldSpec kHeader[] = {kSize, kCount};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
}  // namespace mount_points

namespace create_point_input {
inline constexpr FieldSpec kLinkOffset{0, 2};
inline constexpr FieldSpec kLinkLength{2, 2};
inline constexpr FieldSpec kDeviceOffset{4, 2};
inline constexpr FieldSpec kDeviceLength{6, 2};
inline constexpr std::size_t kSize = 8;
inline constexpr FieldSpec kFields[] = {kLinkOffset, kLinkLength, kDeviceOffset, kDeviceLength};
static_assert(fields_are_contiguous(kFields, kSize));
}  // namespace create_point_input

// One mount point, names in UTF-8; the unique id as its bytes.
struct MountPoint {
  std::string symbolic_link;
  std::vector<uint8_t> unique_id;
  std::string device_name;
};

// A MOUNTMGR_MOUNT_POINT with the given fields (empty = no criterion) and the
// names after it.
std::vector<uint8_t> build_mount_point_input(const MountPoint& criteria);
// A MOUNTMGR_CREATE_POINT_INPUT with the names after it.
std::vector<uint8_t> build_create_point_input(const std::string& symbolic_link, const std::string& device_name);

// Reads a MOUNTMGR_MOUNT_POINT at the start of `bytes`, its names checked to
// lie inside `bytes`. False when they do not (or a name has an odd length).
bool parse_mount_point_input(std::span<const uint8_t> bytes, MountPoint* criteria);
bool parse_create_point_input(std::span<const uint8_t> bytes, std::string* symbolic_link, std::string* device_name);

// Writes a MOUNTMGR_MOUNT_POINTS answer for `points` into `out`; returns its
// total size. Writes only when it all fits (else only the header when that
// fits: size and count).
uint32_t write_mount_points(const std::vector<MountPoint>& points, std::span<uint8_t> out);
// Reads an answer, every entry checked against the bytes passed.
bool parse_mount_points(std::span<const uint8_t> bytes, std::vector<MountPoint>* points);

}  // namespace corv::platform
