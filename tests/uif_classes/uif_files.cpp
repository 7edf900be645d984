/*
 * Builds UIF files for the tests with WriteUifImage, and makes small byte-level edits of written
 * files. A file is built either from a plain source file or through a source callback that serves
 * a byte buffer, an optional track table and an optional descriptor. Both writers start from
 * InitUifWriteOptions and return the writer's result code, or -1 when a file can't be opened or
 * created. noise gives deterministic filler, and one_track_table builds a track table by way of a
 * mount request.
 */
#include "tests/uif_classes/uif_files.h"

#include <cstring>

#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/uif/write_uif_image.h"

namespace corv::uiftest {
namespace {

// Answers the writer's source requests from a CallbackContent: the total size, reads at an offset,
// the track table and the descriptor. Returning 0 tells the writer that an item is absent or that
// the operation is unknown.
uint8_t feed(void* user_data, int operation, void* buffer, uint32_t) {
  const auto& content = *static_cast<const CallbackContent*>(user_data);
  switch (operation) {
    case kUifSourceTotalSize:
      *static_cast<uint64_t*>(buffer) = content.stream.size();
      return 1;
    case kUifSourceRead: {
      auto* request = static_cast<UifSourceReadRequest*>(buffer);
      std::memcpy(request->destination, content.stream.data() + request->offset, request->byte_count);
      // The full count is copied first; short_read then reports one byte fewer than was asked.
      if (content.short_read) --request->byte_count;
      return 1;
    }
    case kUifSourceTrackTable:
      if (!content.track_table) return 0;
      std::memcpy(buffer, content.track_table->data(), content.track_table->size());
      return 1;
    case kUifSourceDescriptor: {
      if (!content.descriptor) return 0;
      auto* request = static_cast<UifSourceDescriptorRequest*>(buffer);
      std::memcpy(request->buffer, content.descriptor->second.data(), content.descriptor->second.size());
      // The kind and length go back to the writer in the same request as the bytes.
      request->length = uint32_t(content.descriptor->second.size());
      request->kind = content.descriptor->first;
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

std::vector<uint8_t> noise(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  // This is xorshift over a 32-bit state. The +1 keeps seed 0 from starting at zero, a state
  // xorshift never leaves. Each output byte is the low byte of the state, and the same seed always
  // gives the same bytes.
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return bytes;
}

int32_t write_uif_from_bytes(const std::string& source_path, const std::string& uif_path,
                             const std::vector<uint8_t>& content, const std::optional<std::string>& password) {
  corv::testing::write_file(source_path, content);
  ZellFile source, target;
  if (!source.Open(source_path.c_str(), "rb") || !target.Create(uif_path.c_str())) return -1;
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  if (password) {
    options.flags |= kUifWriteFlagPassword;
    // snprintf cuts a long password to the buffer's size and always ends it with a terminator.
    std::snprintf(options.password, sizeof options.password, "%s", password->c_str());
  }
  WriteUifImage(&source, &target, &options);
  return options.result;
}

int32_t write_uif_from_callback(const std::string& uif_path, const CallbackContent& content) {
  ZellFile target;
  if (!target.Create(uif_path.c_str())) return -1;
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  options.source_callback = &feed;
  // user_data is untyped. feed only reads through it, so the content is left unchanged.
  options.user_data = const_cast<CallbackContent*>(&content);
  // There is no source object, so the writer takes everything through feed.
  WriteUifImage(nullptr, &target, &options);
  return options.result;
}

std::vector<uint8_t> one_track_table(uint32_t sectors) {
  std::vector<ZVX_TRACK_STRUCTURE> entries(4);
  // The lead-out comes 150 frames after LBA 0, since track 1 starts at MSF 00:02:00 (psec 2
  // below). With 1000 sectors it is 1150, giving pmin 0, psec 15 and pframe 25.
  const uint32_t lead_out = sectors + 150;
  const uint8_t points[] = {0xA0, 0xA1, 0xA2, 1};
  for (int i = 0; i < 4; ++i) {
    ZVX_TRACK_STRUCTURE& e = entries[size_t(i)];
    e.session = 1;
    e.adr_control = 0x14;
    e.point = points[i];
    e.track_mode = 1;
    e.stride = 2048;
    e.main_sector_size = 2048;
    e.user_data_stored = zvx_track::kStored;
    e.header_template = {0, 0, 0, 1};
  }
  // A0 and A1 give the first and last track numbers, both 1; A2 holds the lead-out address.
  entries[0].pmin = 1;
  entries[1].pmin = 1;
  entries[2].pmin = uint8_t(lead_out / 4500);
  entries[2].psec = uint8_t(lead_out / 75 % 60);
  entries[2].pframe = uint8_t(lead_out % 75);
  entries[3].psec = 2;
  entries[3].length = sectors;
  const std::vector<uint8_t> request = build_table_mount_request(0, "stream.bin", "", entries);
  // The length field sits at the payload offset and counts from there, so the returned slice keeps
  // the field itself.
  const uint32_t length = load_le32(request.data() + mount_request::kPayloadOffset);
  return std::vector<uint8_t>(request.begin() + mount_request::kPayloadOffset,
                              request.begin() + mount_request::kPayloadOffset + length);
}

void set_version(const std::string& uif_path, uint16_t version) {
  std::vector<uint8_t> bytes = corv::testing::read_file(uif_path);
  // The trailer is the last 64 bytes of the file, and its little-endian version field is at byte 8
  // of it.
  store_le16(bytes.data() + bytes.size() - 64 + 8, version);
  corv::testing::write_file(uif_path, bytes);
}

void flip_byte(const std::string& path, uint64_t offset) {
  std::vector<uint8_t> bytes = corv::testing::read_file(path);
  // XOR with 0xFF inverts all eight bits.
  bytes[offset] ^= 0xFF;
  corv::testing::write_file(path, bytes);
}

}  // namespace corv::uiftest
