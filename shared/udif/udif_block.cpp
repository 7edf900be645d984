/*
 * Parses one big-endian 'mish' block table into UdifBlock entries. Each block's first sector is
 * moved by the table's first sector and its data offset by the table's data offset, and each
 * result must lie inside the data fork. Comment blocks are checked but not kept, and
 * *table_end_sector is set only when the whole table parses.
 */
#include "shared/udif/udif_block.h"

#include <cstring>

#include "shared/records/endian.h"
#include "shared/udif/udif_layout.h"

namespace corv {
namespace {

bool HasComment(const uint8_t* block, const char* text) {
  return std::memcmp(block + udif::kBlockComment.offset, text, 4) == 0;
}

}  // namespace

bool AppendUdifBlockTable(const uint8_t* bytes, uint64_t size, uint64_t data_fork_length, bool require_begin,
                          std::vector<UdifBlock>* out, uint64_t* table_end_sector) {
  using namespace udif;
  if (size < kTableHeaderSize + kBlockSize) return false;
  if (std::memcmp(bytes + kTableSignature.offset, "mish", 4) != 0) return false;
  const uint64_t table_sector = load_be64(bytes + kTableFirstSector.offset);
  const uint64_t sector_count = load_be64(bytes + kTableSectorCount.offset);
  const uint64_t data_offset = load_be64(bytes + kTableDataOffset.offset);
  if (data_offset >= data_fork_length) return false;
  // Sector numbers far beyond any real disc would overflow the byte offsets.
  constexpr uint64_t kMaxSectors = uint64_t(1) << 50;
  // With at most 2^50 sectors per field, a rebased sector stays under 2^51 and its byte offset,
  // times 512, under 2^60.
  if (table_sector > kMaxSectors || sector_count > kMaxSectors) return false;

  const bool begin_marked = HasComment(bytes + kTableHeaderSize, "+beg");
  if (require_begin && !begin_marked) return false;
  // The '+beg' block itself holds no data, so reading starts after it.
  uint64_t at = kTableHeaderSize + (begin_marked ? kBlockSize : 0);
  // A '+beg' table has no block count to go by: only '+end' or the end of the bytes stops it.
  uint64_t remaining = begin_marked ? UINT64_MAX : load_be32(bytes + kTableBlockCount.offset);
  for (; remaining > 0 && at + kBlockSize <= size; at += kBlockSize, --remaining) {
    const uint8_t* b = bytes + at;
    const uint32_t type = load_be32(b + kBlockType.offset);
    if (begin_marked ? HasComment(b, "+end") : type == kTypeEnd) break;
    UdifBlock block;
    block.type = type;
    block.first_sector = load_be64(b + kBlockFirstSector.offset);
    block.sector_count = load_be64(b + kBlockSectorCount.offset);
    const uint64_t offset = load_be64(b + kBlockDataOffset.offset);
    block.data_length = load_be64(b + kBlockDataLength.offset);
    if (block.first_sector > kMaxSectors || block.sector_count > kMaxSectors) return false;
    if (offset > data_fork_length || block.data_length > data_fork_length) return false;
    block.first_sector += table_sector;
    block.data_offset = data_offset + offset;
    // Written as a subtraction so the block's end, data_offset + data_length, is never computed
    // and cannot wrap.
    if (block.data_offset > data_fork_length || block.data_length > data_fork_length - block.data_offset) {
      return false;
    }
    if (type == kTypeComment) continue;
    // On a later failure, blocks already appended here stay in `out`.
    out->push_back(block);
  }
  *table_end_sector = table_sector + sector_count;
  return true;
}

}  // namespace corv
