#pragma once
// The block table of an open UIF file: its records sorted by first unit, and
// the lookup of the record that covers a unit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/uif/block_record.h"
#include "shared/uif/byte_source.h"
#include "shared/uif/uif_header.h"
#include "shared/uif/uif_keys.h"

namespace corv {

inline constexpr size_t kUifNoRecord = static_cast<size_t>(-1);

class UifBlockTable {
 public:
  UifBlockTable() = default;
  explicit UifBlockTable(std::vector<UifBlockRecord> records);  // sorts them by first unit

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const UifBlockRecord& operator[](size_t i) const { return records_[i]; }
  const std::vector<UifBlockRecord>& records() const { return records_; }

  // Index of the record covering `unit`, or kUifNoRecord. The search starts
  // at `start` (the record a reader last used): forwards when the unit lies
  // at or after that record; backwards from start - 1 when it lies before it
  // but closer to it than to unit 0; otherwise forwards from record 0. A
  // forward search stops at a record starting after the unit, a backward one
  // at a record ending at or before it.
  size_t find(uint64_t unit, size_t start = 0) const;

 private:
  std::vector<UifBlockRecord> records_;
};

// Walks the tags and loads every "blhr" whose length exceeds 8 (a later one
// replaces an earlier one); a read or decode error ends the walk. Compressed
// tables are decrypted (floor((length - 8) / 8) groups) with the table key,
// then decoded into 24R bytes, at least 24R of which must come out; raw tables
// are read as 24R bytes and 3R groups decrypted.
// Fails with kNoBlockTable when no table with R > 0 was loaded, or with the
// error that ended the walk (kBlockTableShort for a table that decodes short
// or not at all, kReadFailed, kOutOfMemory).
[[nodiscard]] UifStatus load_uif_block_table(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                                             UifBlockTable* out);

}  // namespace corv
