#pragma once
// The tag area: a chain of tagged sections between the data area and the
// trailer. A tag is a 4-character name, a u32 length n, then n bytes; the
// next tag starts 8 + n bytes later. The chain starts at the tag area start
// and ends at the name "bbis" (the trailer's own signature) or where 8 bytes
// can no longer be read.
//
//   "bsdr"  password check: the trailer before its digest, DES-encrypted (64 bytes)
//   "blhr"  block table: u32 compressed flag, u32 record count R, table payload
//   "blms"  track table (type 9): u32 compressed flag, u32 raw size, payload
//   "blss"  layout descriptor: u32 compressed flag, u32 raw size, u32 kind, payload
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "shared/records/layout.h"
#include "shared/uif/byte_source.h"
#include "shared/uif/uif_header.h"

namespace corv {

namespace uif_tag {
inline constexpr FieldSpec kName{0, 4};
inline constexpr FieldSpec kLength{4, 4};  // bytes after this field
inline constexpr std::size_t kHeadSize = 8;
inline constexpr FieldSpec kHead[] = {kName, kLength};
static_assert(fields_are_contiguous(kHead, kHeadSize));

// Fixed fields after the head, by tag.
inline constexpr FieldSpec kCompressedFlag{0, 4};
inline constexpr FieldSpec kCountOrRawSize{4, 4};  // "blhr": record count; "blms"/"blss": raw size
inline constexpr FieldSpec kDescriptorKind{8, 4};  // "blss" only
inline constexpr std::size_t kTablePrefixSize = 8;       // "blhr", "blms"
inline constexpr std::size_t kDescriptorPrefixSize = 12;  // "blss"
inline constexpr std::size_t kPasswordCheckSize = 64;    // "bsdr"
}  // namespace uif_tag

inline constexpr std::string_view kUifTagPasswordCheck = "bsdr";
inline constexpr std::string_view kUifTagBlockTable = "blhr";
inline constexpr std::string_view kUifTagTrackTable = "blms";
inline constexpr std::string_view kUifTagDescriptor = "blss";
inline constexpr std::string_view kUifTagEnd = "bbis";

// Descriptor kinds of "blss".
inline constexpr uint32_t kUifDescriptorCue = 1;
inline constexpr uint32_t kUifDescriptorMds = 2;
inline constexpr uint32_t kUifDescriptorCcdSub = 3;  // u32 CCD size, u32 SUB size, CCD bytes, SUB bytes
inline constexpr uint32_t kUifDescriptorNrg = 4;     // no payload

struct UifTag {
  char name[4] = {};
  uint32_t length = 0;         // bytes after the head
  uint64_t content_offset = 0;  // file offset of the first byte after the head

  bool is(std::string_view n) const { return n.size() == 4 && std::string_view(name, 4) == n; }
};

// Calls `visit` for every tag from the tag area start until "bbis", a head
// that cannot be read, or `visit` returning false. Each tag's content may run
// past the end of the file; readers check that when they read it.
void walk_uif_tags(UifByteSource& source, const UifHeader& header, const std::function<bool(const UifTag&)>& visit);

// The first tag named `name`; false when the walk ends without one.
bool find_uif_tag(UifByteSource& source, const UifHeader& header, std::string_view name, UifTag* out);

// Writes a tag head.
void encode_uif_tag_head(std::string_view name, uint32_t length, uint8_t out[uif_tag::kHeadSize]);

}  // namespace corv
