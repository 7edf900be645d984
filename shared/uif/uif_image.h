#pragma once
// A UIF file opened for reading at the format level: checked trailer, keys,
// block table, and reads of the logical stream through a one-block cache.
// The driver's UIF image sources and the tray program's UIF reader classes
// build on this (or on the pieces it is made of: uif_header.h,
// password_check.h, block_table.h, block_decode.h, sections.h).
//
// Not safe for concurrent use; one reader belongs to one thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shared/crypto/des.h"
#include "shared/uif/block_decode.h"
#include "shared/uif/block_table.h"
#include "shared/uif/byte_source.h"
#include "shared/uif/uif_header.h"
#include "shared/uif/uif_keys.h"

namespace corv {

struct UifOpenOptions {
  // 8 or 9 to accept only that image type; 0 accepts both.
  uint16_t image_type = 0;
  // Also load the "blms" track table and fail without it (kNoTrackTable).
  bool require_track_table = false;
  // For password-protected files: asked for a candidate key before each
  // attempt, with the number of failed attempts so far; no value ends the
  // attempts. At most `password_attempts` candidates are tried.
  std::function<std::optional<DesSchedules>(unsigned failed_attempts)> password;
  unsigned password_attempts = 1;
};

class UifImage {
 public:
  // Opens `source`, which must outlive the image. Steps: header checks and
  // version rules; for a protected file the "bsdr" check (kNoPasswordCheck,
  // kPasswordRequired, kWrongPassword); the built-in keys otherwise; the block
  // table; and the track table when asked for.
  [[nodiscard]] static UifStatus open(UifByteSource& source, const UifOpenOptions& options,
                                      std::unique_ptr<UifImage>* out);

  const UifHeader& header() const { return header_; }
  uint64_t size() const { return header_.stream_size; }
  const UifBlockTable& blocks() const { return blocks_; }
  // The "blms" track table; empty unless the options asked for it.
  const std::vector<uint8_t>& track_table() const { return track_table_; }

  // Copies up to `length` bytes of the logical stream from `offset`; `*done`
  // gets the count. Reads past the stream end are cut. A unit without record
  // or a block that cannot be decoded ends the copy early with that status.
  [[nodiscard]] UifStatus read(uint64_t offset, uint8_t* out, size_t length, size_t* done);

  // The record covering `unit`, searched from the last record used.
  size_t find_record(uint64_t unit) const { return blocks_.find(unit, cached_index_); }
  [[nodiscard]] UifStatus decode_block(size_t index, UifDecodedBlock* out);
  // The decrypted stored bytes of record `index` (read_uif_stored_bytes), for
  // a reader that decodes them its own way.
  [[nodiscard]] UifStatus read_stored_bytes(size_t index, std::vector<uint8_t>* out);

  [[nodiscard]] UifStatus read_track_table(std::vector<uint8_t>* out);
  [[nodiscard]] UifStatus read_descriptor(uint32_t* kind, std::vector<uint8_t>* out);

  // Blocks decoded so far (a cached block is decoded once).
  uint64_t blocks_decoded() const { return blocks_decoded_; }

 private:
  explicit UifImage(UifByteSource& source) : source_(&source) {}

  UifByteSource* source_;
  UifHeader header_;
  UifCipher cipher_;
  UifBlockTable blocks_;
  std::vector<uint8_t> track_table_;
  UifDecodedBlock cache_;
  size_t cached_index_ = 0;
  uint64_t blocks_decoded_ = 0;
};

}  // namespace corv
