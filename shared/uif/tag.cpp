/*
 * Walks the tag chain by reading 8-byte heads from the tag area start, passing each tag to a
 * visitor and jumping past its content. find_uif_tag builds on the walk and stops at the first
 * name match. encode_uif_tag_head writes the same head layout for the writer.
 */
#include "shared/uif/tag.h"

#include <cstring>

#include "shared/records/endian.h"

namespace corv {

void walk_uif_tags(UifByteSource& source, const UifHeader& header, const std::function<bool(const UifTag&)>& visit) {
  uint64_t at = header.tag_area_start;
  for (;;) {
    uint8_t head[uif_tag::kHeadSize];
    // A head that cannot be read, for example one past the end of the file, ends the walk quietly
    // with no error.
    if (!source.read_at(at, head, sizeof head)) return;
    UifTag tag;
    std::memcpy(tag.name, head + uif_tag::kName.offset, uif_tag::kName.width);
    // The trailer's signature ends the chain, and its length field is never read as a tag length.
    if (tag.is(kUifTagEnd)) return;
    tag.length = load_le32(head + uif_tag::kLength.offset);
    tag.content_offset = at + uif_tag::kHeadSize;
    if (!visit(tag)) return;
    // Every step moves at least 8 bytes forward, so the walk ends.
    at = tag.content_offset + tag.length;
  }
}

bool find_uif_tag(UifByteSource& source, const UifHeader& header, std::string_view name, UifTag* out) {
  bool found = false;
  walk_uif_tags(source, header, [&](const UifTag& tag) {
    if (!tag.is(name)) return true;
    *out = tag;
    found = true;
    return false;
  });
  return found;
}

void encode_uif_tag_head(std::string_view name, uint32_t length, uint8_t out[uif_tag::kHeadSize]) {
  std::memset(out, 0, uif_tag::kHeadSize);
  // Names longer than 4 characters are cut to 4; shorter names are zero-padded by the memset
  // above.
  std::memcpy(out, name.data(), name.size() < 4 ? name.size() : 4);
  store_le32(out + uif_tag::kLength.offset, length);
}

}  // namespace corv
