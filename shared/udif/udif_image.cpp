/*
 * Opens a UDIF image through a byte source and serves reads of the disk inside it. Open checks the
 * 'koly' trailer at the file end, collects blocks from the resource fork or, when there is none
 * but a property list is named, from that list, sorts them and clears everything on any failure.
 * Read maps each offset to a 512-byte sector, asks FindBlock for its block starting from
 * last_block_, and copies stored bytes straight from the source or decoded bytes from decoded_,
 * which DecodeBlock refills only for a different compressed block.
 */
#include "shared/udif/udif_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "shared/codec/zlib_codec.h"
#include "shared/records/endian.h"
#include "shared/udif/bzip2_block.h"
#include "shared/udif/plist_tables.h"
#include "shared/udif/udif_layout.h"

namespace corv {
namespace {

// Offset of the first block's comment inside a "mish" table.
constexpr uint64_t kFirstCommentOffset = udif::kTableHeaderSize + udif::kBlockComment.offset;

bool IsStored(uint32_t type) { return (type & udif::kCompressedBit) == 0; }
bool IsDecodable(uint32_t type) {
  // Compressed kinds other than these two are passed to zlib, as the format's
  // first readers did; LZFSE and ADC are known not to be zlib.
  return IsStored(type) || (type != udif::kTypeAdc && type != udif::kTypeLzfse);
}

}  // namespace

// decode_count_ is left as it is, so the count runs on across reopenings.
void UdifImage::Close() {
  source_ = nullptr;
  blocks_.clear();
  size_ = 0;
  last_block_ = -1;
  decoded_block_ = -1;
  decoded_.clear();
  decoded_.shrink_to_fit();
  unsupported_kind_ = "";
}

UdifStatus UdifImage::Open(UifByteSource* source) {
  Close();
  const uint64_t file_size = source->size();
  uint8_t trailer[udif::kTrailerSize];
  // limit is where the trailer begins; a file no larger than the trailer cannot hold one, and
  // every fork must end before limit.
  if (file_size <= udif::kTrailerSize) return UdifStatus::kNoTrailer;
  const uint64_t limit = file_size - udif::kTrailerSize;
  if (!source->read_at(limit, trailer, sizeof trailer)) return UdifStatus::kReadFailed;
  if (std::memcmp(trailer, "koly", 4) != 0) return UdifStatus::kNoTrailer;
  const uint64_t data_fork_length = load_be64(trailer + udif::kDataForkLength.offset);
  const uint64_t resource_offset = load_be64(trailer + udif::kResourceForkOffset.offset);
  const uint64_t resource_length = load_be64(trailer + udif::kResourceForkLength.offset);
  const uint64_t xml_offset = load_be64(trailer + udif::kXmlOffset.offset);
  const uint64_t xml_length = load_be64(trailer + udif::kXmlLength.offset);
  if (data_fork_length > limit || resource_offset >= limit) return UdifStatus::kForksOutside;

  // Set before the table readers run, as they read through source_; a failed open clears it again.
  source_ = source;
  std::vector<UdifBlock> blocks;
  UdifStatus status;
  try {
    // Present-day images have no resource fork; their tables are in the property list.
    if (resource_length == 0 && xml_length != 0) {
      status = ReadPlist(xml_offset, xml_length, limit, data_fork_length);
    } else {
      // With limit 1000 and resource offset 900, a stated length of 50 ends the fork at 950, while
      // 200 or 0 ends it at 1000.
      const uint64_t end =
          resource_length != 0 && resource_length < limit - resource_offset ? resource_offset + resource_length : limit;
      status = ReadResourceFork(resource_offset, end, data_fork_length);
    }
  } catch (const std::bad_alloc&) {
    status = UdifStatus::kOutOfMemory;
  }
  // A table source that parses but yields no blocks, such as a blkx array without Data entries,
  // still fails the open.
  if (status == UdifStatus::kOk && blocks_.empty()) status = UdifStatus::kNoBlockTable;
  if (status != UdifStatus::kOk) {
    Close();
    return status;
  }
  std::stable_sort(blocks_.begin(), blocks_.end(),
                   [](const UdifBlock& a, const UdifBlock& b) { return a.data_offset < b.data_offset; });
  return UdifStatus::kOk;
}

// The fork's first big-endian word gives where its entries start, relative to the fork; only
// 'mish' entries whose first block is '+beg' are parsed.
UdifStatus UdifImage::ReadResourceFork(uint64_t offset, uint64_t limit, uint64_t data_fork_length) {
  uint8_t word[4];
  if (offset > limit || limit - offset < 4) return UdifStatus::kNoBlockTable;
  if (!source_->read_at(offset, word, 4)) return UdifStatus::kReadFailed;
  uint64_t at = offset + load_be32(word);
  bool found = false;
  std::vector<uint8_t> entry;
  // Each resource entry: u32 length, then that many bytes.
  while (at < limit && limit - at >= 8) {
    uint8_t head[8];
    if (!source_->read_at(at, head, sizeof head)) return UdifStatus::kReadFailed;
    const uint32_t length = load_be32(head);
    const uint64_t data_at = at + 4;
    // The length must reach past the first block's comment, so the '+beg' test reads inside the
    // entry, and must fit before limit.
    if (std::memcmp(head + 4, "mish", 4) == 0 && length >= kFirstCommentOffset + 4 && length <= limit - data_at) {
      if (length > kMaxTableBytes) return UdifStatus::kBadBlockTable;
      entry.resize(length);
      if (!source_->read_at(data_at, entry.data(), length)) return UdifStatus::kReadFailed;
      // A 'mish' entry without '+beg' is passed over, not an error.
      if (std::memcmp(entry.data() + kFirstCommentOffset, "+beg", 4) == 0) {
        uint64_t end_sector = 0;
        if (!AppendUdifBlockTable(entry.data(), length, data_fork_length, true, &blocks_, &end_sector)) {
          return UdifStatus::kBadBlockTable;
        }
        // size_ becomes the largest table end in bytes: a table ending at sector 2048 gives
        // 1048576.
        size_ = std::max(size_, end_sector * udif::kSectorSize);
        found = true;
      }
    } else if (length == 0) {
      // An empty entry ends the walk; before any table it means there is none.
      return found ? UdifStatus::kOk : UdifStatus::kNoBlockTable;
    }
    at = data_at + length;
  }
  return found ? UdifStatus::kOk : UdifStatus::kNoBlockTable;
}

UdifStatus UdifImage::ReadPlist(uint64_t offset, uint64_t length, uint64_t limit, uint64_t data_fork_length) {
  if (offset > limit || length > limit - offset) return UdifStatus::kForksOutside;
  if (length > kMaxTableBytes) return UdifStatus::kBadBlockTable;
  std::vector<uint8_t> text(length);
  if (!source_->read_at(offset, text.data(), text.size())) return UdifStatus::kReadFailed;
  std::vector<std::vector<uint8_t>> tables;
  if (!ExtractUdifPlistTables(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &tables)) {
    return UdifStatus::kNoBlockTable;
  }
  for (const std::vector<uint8_t>& table : tables) {
    uint64_t end_sector = 0;
    if (!AppendUdifBlockTable(table.data(), table.size(), data_fork_length, false, &blocks_, &end_sector)) {
      return UdifStatus::kBadBlockTable;
    }
    size_ = std::max(size_, end_sector * udif::kSectorSize);
  }
  return UdifStatus::kOk;
}

const UdifBlock* UdifImage::FirstUndecodableBlock() const {
  for (const UdifBlock& b : blocks_) {
    if (!IsDecodable(b.type) && b.sector_count != 0) return &b;
  }
  return nullptr;
}

// Relies on blocks_ being in ascending sector order, so a block starting past the sector proves no
// later block holds it.
long UdifImage::FindBlock(uint64_t sector) {
  const long count = long(blocks_.size());
  auto holds = [&](long i) {
    const UdifBlock& b = blocks_[std::size_t(i)];
    return b.first_sector <= sector && sector - b.first_sector < b.sector_count;
  };
  long from = 0;
  if (last_block_ >= 0 && last_block_ < count) {
    if (holds(last_block_)) return last_block_;
    const uint64_t last_first = blocks_[std::size_t(last_block_)].first_sector;
    // With the last block at sector 1000, sector 900 is searched backwards, while sector 300 (700
    // back, 300 from the start) is scanned from block 0.
    if (sector < last_first && last_first - sector < sector) {
      // Nearer to the last block than to the image start: look backwards.
      for (long i = last_block_ - 1; i >= 0; --i) {
        if (holds(i)) return i;
        const UdifBlock& b = blocks_[std::size_t(i)];
        // A non-empty block that ends at or before the sector means no earlier block can hold it.
        if (b.sector_count != 0 && b.first_sector + b.sector_count <= sector) return -1;
      }
      return -1;
    }
    if (sector > last_first) from = last_block_ + 1;
  }
  for (long i = from; i < count; ++i) {
    if (holds(i)) return i;
    if (blocks_[std::size_t(i)].first_sector > sector) return -1;
  }
  return -1;
}

UdifStatus UdifImage::DecodeBlock(std::size_t index) {
  const UdifBlock& b = blocks_[index];
  if (!IsDecodable(b.type)) {
    unsupported_kind_ = UdifBlockKindName(b.type);
    return UdifStatus::kUnsupportedBlock;
  }
  // sector_count is at most 2^50, so this product cannot overflow.
  const uint64_t bytes = b.sector_count * udif::kSectorSize;
  if (bytes > kMaxBlockBytes || b.data_length > 2 * kMaxBlockBytes) return UdifStatus::kCorruptBlock;
  // Cleared before decoded_ is overwritten, so a failed decode leaves no block marked as held.
  decoded_block_ = -1;
  try {
    std::vector<uint8_t> data(b.data_length);
    if (!source_->read_at(b.data_offset, data.data(), data.size())) return UdifStatus::kReadFailed;
    ++decode_count_;
    if (b.type == udif::kTypeBzip2) {
      if (!DecodeBzip2(data.data(), data.size(), bytes, &decoded_)) return UdifStatus::kCorruptBlock;
    } else if (zlib_uncompress_bounded(&decoded_, bytes, data.data(), data.size()) != CodecStatus::kOk) {
      return UdifStatus::kCorruptBlock;
    }
    decoded_.resize(bytes, 0);  // a stream that ends early leaves zeros
  } catch (const std::bad_alloc&) {
    return UdifStatus::kOutOfMemory;
  }
  decoded_block_ = long(index);
  return UdifStatus::kOk;
}

UdifStatus UdifImage::Read(uint64_t offset, uint8_t* out, std::size_t length, std::size_t* done) {
  *done = 0;
  if (source_ == nullptr) return UdifStatus::kReadFailed;
  if (offset >= size_) return UdifStatus::kOk;
  // With size_ 1000, offset 900 and length 500, the read is cut to 100 bytes.
  length = std::size_t(std::min<uint64_t>(length, size_ - offset));
  while (*done < length) {
    const uint64_t at = offset + *done;
    const long index = FindBlock(at / udif::kSectorSize);
    // A sector in no block stops the read; *done keeps the bytes already delivered.
    if (index < 0) return UdifStatus::kNoBlock;
    const UdifBlock& b = blocks_[std::size_t(index)];
    const uint64_t within = at - b.first_sector * udif::kSectorSize;
    // For a block of sectors 10 to 17 and at = 5220, within is 100 and at most 3996 bytes come
    // from this block.
    const std::size_t n =
        std::size_t(std::min<uint64_t>(length - *done, b.sector_count * udif::kSectorSize - within));
    uint8_t* to = out + *done;
    if (IsStored(b.type)) {
      // Bytes past the block's stored data read as zeros; for a zero-fill block, with data_length
      // 0, all of them do.
      const std::size_t stored =
          within < b.data_length ? std::size_t(std::min<uint64_t>(n, b.data_length - within)) : 0;
      if (stored > 0 && !source_->read_at(b.data_offset + within, to, stored)) return UdifStatus::kReadFailed;
      std::memset(to + stored, 0, n - stored);
    } else {
      if (decoded_block_ != index) {
        const UdifStatus status = DecodeBlock(std::size_t(index));
        if (status != UdifStatus::kOk) return status;
      }
      std::memcpy(to, decoded_.data() + within, n);
    }
    // Remembered so the next FindBlock, usually for the following bytes, starts here.
    last_block_ = index;
    *done += n;
  }
  return UdifStatus::kOk;
}

}  // namespace corv
