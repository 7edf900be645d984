/*
 * Turns one block record into the bytes of its units. decode_uif_block handles zero runs without
 * touching the file. For a stored record it calls read_uif_stored_bytes to fetch and decrypt the
 * stored bytes, then either decompresses them with the file's codec or keeps them raw. The result
 * is a UifDecodedBlock, whose copy_out lets a reader take any range and fills with zeros past what
 * is held.
 */
#include "shared/uif/block_decode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "shared/uif/decode_limits.h"
#include "shared/uif/payload_codec.h"

namespace corv {

void UifDecodedBlock::copy_out(uint64_t at, uint8_t* out, size_t n) const {
  const uint64_t held = bytes.size();
  size_t from_bytes = 0;
  // Example: with 100 bytes held, at = 90 and n = 20 copies 10 bytes and zeroes the other 10; at =
  // 150 copies nothing and zeroes all 20.
  if (at < held) {
    from_bytes = static_cast<size_t>(std::min<uint64_t>(n, held - at));
    std::memcpy(out, bytes.data() + at, from_bytes);
  }
  if (from_bytes < n) std::memset(out + from_bytes, 0, n - from_bytes);
}

UifStatus read_uif_stored_bytes(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                                const UifBlockRecord& record, std::vector<uint8_t>* out) {
  out->clear();
  // Stored bytes must lie inside the file before anything is allocated for them.
  if (record.offset > header.file_size || record.stored_size > header.file_size - record.offset) {
    return UifStatus::kReadFailed;
  }
  try {
    out->resize(record.stored_size);
  } catch (const std::bad_alloc&) {
    return UifStatus::kOutOfMemory;
  }
  if (!source.read_at(record.offset, out->data(), out->size())) {
    out->clear();
    return UifStatus::kReadFailed;
  }
  if (header.encrypted()) cipher.decrypt_data(out->data(), out->size());
  return UifStatus::kOk;
}

UifStatus decode_uif_block(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                           const UifBlockRecord& record, size_t index, UifDecodedBlock* out) {
  const uint64_t unit_size = header.trailer.unit_size;
  const uint64_t length = uint64_t{record.unit_count} * unit_size;
  // Reset first, so that every failure return leaves the no-record index and no bytes.
  out->record = static_cast<size_t>(-1);
  out->length = 0;
  out->bytes.clear();

  if ((record.flags & uif_block::kFlagZeroRun) != 0) {
    out->record = index;
    out->length = length;
    return UifStatus::kOk;
  }
  if ((record.flags & uif_block::kFlagStored) == 0) return UifStatus::kBlockNotStored;
  // Checked before anything is read: the length is what the decoder would fill.
  if (length > kUifMaxBlockBytes) return UifStatus::kTooLarge;

  std::vector<uint8_t> stored;
  if (const UifStatus status = read_uif_stored_bytes(source, header, cipher, record, &stored);
      status != UifStatus::kOk) {
    return status;
  }
  try {
    if ((record.flags & uif_block::kFlagCompressed) != 0) {
      // The cap is one unit more than the block's length, so a decoder that writes a little past
      // the units still succeeds; that surplus is cut below, and output shorter than length counts
      // as corrupt.
      const CodecStatus status = uif_decompress(header.method, stored.data(), stored.size(), length + unit_size,
                                                &out->bytes);
      if (status == CodecStatus::kOutOfMemory) return UifStatus::kOutOfMemory;
      if (status != CodecStatus::kOk || out->bytes.size() < length) {
        out->bytes.clear();
        return UifStatus::kBlockCorrupt;
      }
      out->bytes.resize(length);  // anything past the units is not part of the block
    } else {
      if (stored.size() > length) stored.resize(length);
      out->bytes = std::move(stored);
    }
  } catch (const std::bad_alloc&) {
    out->bytes.clear();
    return UifStatus::kOutOfMemory;
  }
  out->record = index;
  out->length = length;
  return UifStatus::kOk;
}

}  // namespace corv
