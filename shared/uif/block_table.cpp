/*
 * Loads the "blhr" tags of a UIF file into a UifBlockTable and finds the record that covers a
 * unit. load_uif_block_table walks the tags and hands each one to load_one_table, which reads the
 * prefix and then reads, decrypts and, if needed, decompresses the records. The last table that
 * loads is kept and sorted by first unit, and find relies on that order.
 */
#include "shared/uif/block_table.h"

#include <algorithm>
#include <new>

#include "shared/records/endian.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/payload_codec.h"
#include "shared/uif/tag.h"

namespace corv {

UifBlockTable::UifBlockTable(std::vector<UifBlockRecord> records) : records_(std::move(records)) {
  // A stable sort keeps records with equal first units in their file order.
  std::stable_sort(records_.begin(), records_.end(),
                   [](const UifBlockRecord& a, const UifBlockRecord& b) { return a.first_unit < b.first_unit; });
}

size_t UifBlockTable::find(uint64_t unit, size_t start) const {
  const size_t count = records_.size();
  if (start >= count) start = 0;
  if (start != 0 && unit < records_[start].first_unit) {
    // Example with records at units 0, 100, 200 and 300 and start = 3: unit 250 is 50 from record
    // 3 and 250 from unit 0, so the search goes back and meets record 2; unit 40 is 260 away, so
    // the search restarts from record 0.
    if (records_[start].first_unit - unit < unit) {
      for (size_t i = start; i-- > 0;) {
        if (records_[i].covers(unit)) return i;
        if (records_[i].end_unit() <= unit) return kUifNoRecord;
      }
      return kUifNoRecord;
    }
    start = 0;
  }
  for (size_t i = start; i < count; ++i) {
    if (records_[i].covers(unit)) return i;
    // Records are sorted, so once one starts past the unit, every later one does too.
    if (records_[i].first_unit > unit) return kUifNoRecord;
  }
  return kUifNoRecord;
}

namespace {

// Loads one "blhr" tag into `records`.
UifStatus load_one_table(UifByteSource& source, const UifHeader& header, UifCipher& cipher, const UifTag& tag,
                         std::vector<UifBlockRecord>* records) {
  uint8_t prefix[uif_tag::kTablePrefixSize];
  if (!source.read_at(tag.content_offset, prefix, sizeof prefix)) return UifStatus::kReadFailed;
  const bool compressed = load_le32(prefix + uif_tag::kCompressedFlag.offset) != 0;
  const uint64_t count = load_le32(prefix + uif_tag::kCountOrRawSize.offset);
  // The count is bounded before it is multiplied, which limits table_bytes and the allocation to
  // at most 384 MiB.
  if (count > kUifMaxBlockRecords) return UifStatus::kTooLarge;
  const uint64_t table_bytes = count * uif_block::kSize;
  const uint64_t payload_offset = tag.content_offset + uif_tag::kTablePrefixSize;

  std::vector<uint8_t> table;
  try {
    if (compressed) {
      const size_t stored = tag.length - uif_tag::kTablePrefixSize;
      if (stored > source.size()) return UifStatus::kReadFailed;  // cannot all be there
      std::vector<uint8_t> payload(stored);
      if (!source.read_at(payload_offset, payload.data(), stored)) return UifStatus::kReadFailed;
      if (header.encrypted()) cipher.decrypt_table(payload.data(), payload.size());
      const CodecStatus status = uif_decompress(header.method, payload.data(), payload.size(), table_bytes, &table);
      if (status == CodecStatus::kOutOfMemory) return UifStatus::kOutOfMemory;
      if (status != CodecStatus::kOk || table.size() < table_bytes) return UifStatus::kBlockTableShort;
    } else {
      if (table_bytes > source.size()) return UifStatus::kReadFailed;  // cannot all be there
      table.resize(table_bytes);
      if (!source.read_at(payload_offset, table.data(), table.size())) return UifStatus::kReadFailed;
      if (header.encrypted()) cipher.decrypt_table(table.data(), table.size());
    }
    records->clear();
    records->reserve(count);
  } catch (const std::bad_alloc&) {
    return UifStatus::kOutOfMemory;
  }
  // Both paths leave at least count * 24 bytes in table, so each record read stays inside it.
  for (uint64_t i = 0; i < count; ++i) records->push_back(decode_uif_block_record(table.data() + i * uif_block::kSize));
  return UifStatus::kOk;
}

}  // namespace

UifStatus load_uif_block_table(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                               UifBlockTable* out) {
  std::vector<UifBlockRecord> loaded;
  UifStatus walk_error = UifStatus::kOk;
  walk_uif_tags(source, header, [&](const UifTag& tag) {
    // Other tags, and "blhr" tags with nothing past the 8-byte prefix, are skipped and the walk
    // continues.
    if (!tag.is(kUifTagBlockTable) || tag.length <= uif_tag::kTablePrefixSize) return true;
    std::vector<UifBlockRecord> records;
    walk_error = load_one_table(source, header, cipher, tag, &records);
    if (walk_error != UifStatus::kOk) return false;
    // A later table replaces an earlier one; a later table with zero records leaves loaded empty.
    loaded = std::move(records);
    return true;
  });
  // The error that stopped the walk is returned only when nothing is loaded; a table loaded before
  // the failing one is kept.
  if (loaded.empty()) return walk_error != UifStatus::kOk ? walk_error : UifStatus::kNoBlockTable;
  *out = UifBlockTable(std::move(loaded));
  return UifStatus::kOk;
}

}  // namespace corv
