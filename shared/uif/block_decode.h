#pragma once
// Decoding one block record into the bytes of the units it covers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/uif/block_record.h"
#include "shared/uif/byte_source.h"
#include "shared/uif/uif_header.h"
#include "shared/uif/uif_keys.h"

namespace corv {

// The decoded units of one record: byte b of unit f lies at
// (f - first unit) * U + b. `length` is unit count * U; positions at or after
// bytes.size() read as zero (zero runs hold no bytes at all, raw blocks
// stored shorter than their units are zero-filled).
struct UifDecodedBlock {
  size_t record = static_cast<size_t>(-1);  // index in the block table
  uint64_t length = 0;
  std::vector<uint8_t> bytes;

  // Copies `n` bytes from position `at`. REQUIRES: at + n <= length.
  void copy_out(uint64_t at, uint8_t* out, size_t n) const;
};

// Decodes `record` (index `index` of the table):
//   zero run (flag bit 1)  -> unit count * U zero bytes, no file access
//   flag bit 0 clear       -> kBlockNotStored
//   stored                 -> the stored bytes are read at their offset (a
//                             short read is kReadFailed) and decrypted with
//                             the data key (floor(stored / 8) groups); then
//     compressed (bit 2)   -> decoded with the file's codec into at most
//                             unit count * U + U bytes; fewer than unit count
//                             * U bytes out is kBlockCorrupt (the writer always
//                             stores whole units)
//     raw                  -> the first min(stored, unit count * U) bytes
// The stored bytes of a stored record, read at their offset (a short read or
// bytes outside the file are kReadFailed) and decrypted with the data key:
// the input of the codec for a compressed record.
[[nodiscard]] UifStatus read_uif_stored_bytes(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                                              const UifBlockRecord& record, std::vector<uint8_t>* out);

[[nodiscard]] UifStatus decode_uif_block(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                                         const UifBlockRecord& record, size_t index, UifDecodedBlock* out);

}  // namespace corv
