/*
 * Opens a UIF file for reading and serves reads of its logical stream. open runs its steps in a
 * fixed order: header checks, then key choice, then cipher creation, then the block table load,
 * then the optional track table. Key choice uses the built-in keys, or a password verified against
 * the "bsdr" tag. The image is handed out only after every step succeeds. read maps an offset to a
 * unit, finds the record that covers it, and decodes that block into a one-block cache that later
 * reads reuse.
 */
#include "shared/uif/uif_image.h"

#include <algorithm>
#include <new>

#include "shared/uif/password_check.h"
#include "shared/uif/sections.h"

namespace corv {

namespace {

UifStatus choose_keys(UifByteSource& source, const UifHeader& header, const UifOpenOptions& options,
                      UifKeySet* key_set) {
  // Unprotected files take their keys from the method, key index and selector, and the password
  // callback is never called.
  if (!header.password_protected()) {
    *key_set = uif_builtin_keys(header.method, header.key_index, header.trailer.key_selector);
    return UifStatus::kOk;
  }
  uint8_t check[uif_tag::kPasswordCheckSize];
  // A protected file whose 64-byte check cannot be read fails here, before any password is asked
  // for.
  const UifStatus status = read_uif_password_check(source, header, check);
  if (status != UifStatus::kOk) return status;
  // The count of rejected candidates is passed to the callback. For example, with 3 attempts the
  // callback is asked with 0, 1 and 2. An empty result on the first ask gives kPasswordRequired,
  // and on a later ask gives kWrongPassword.
  for (unsigned failed = 0; failed < options.password_attempts; ++failed) {
    std::optional<DesSchedules> candidate;
    if (options.password) candidate = options.password(failed);
    if (!candidate) return failed == 0 ? UifStatus::kPasswordRequired : UifStatus::kWrongPassword;
    if (uif_password_matches(check, header, *candidate)) {
      *key_set = uif_password_keys(*candidate);
      return UifStatus::kOk;
    }
  }
  // With zero attempts allowed no candidate was ever asked for, so the result is kPasswordRequired
  // rather than kWrongPassword.
  return options.password_attempts == 0 ? UifStatus::kPasswordRequired : UifStatus::kWrongPassword;
}

}  // namespace

UifStatus UifImage::open(UifByteSource& source, const UifOpenOptions& options, std::unique_ptr<UifImage>* out) {
  out->reset();
  // The nothrow form turns an allocation failure into a status instead of an exception.
  std::unique_ptr<UifImage> image(new (std::nothrow) UifImage(source));
  if (!image) return UifStatus::kOutOfMemory;
  UifStatus status = read_uif_header(source, options.image_type, &image->header_);
  if (status != UifStatus::kOk) return status;

  UifKeySet key_set;
  status = choose_keys(source, image->header_, options, &key_set);
  if (status != UifStatus::kOk) return status;
  status = UifCipher::create(key_set, &image->cipher_);
  if (status != UifStatus::kOk) return status;

  status = load_uif_block_table(source, image->header_, image->cipher_, &image->blocks_);
  // The table key is dropped straight after the block table load, whether or not the load
  // succeeded; after this, decrypt_table leaves cascade payloads untouched.
  image->cipher_.drop_table_key();
  if (status != UifStatus::kOk) return status;

  if (options.require_track_table) {
    status = read_uif_track_table(source, image->header_, image->cipher_, &image->track_table_);
    // A file with no "blms" tag is reported with the open-specific status kNoTrackTable.
    if (status == UifStatus::kNoSection) return UifStatus::kNoTrackTable;
    if (status != UifStatus::kOk) return status;
  }
  *out = std::move(image);
  return UifStatus::kOk;
}

UifStatus UifImage::decode_block(size_t index, UifDecodedBlock* out) {
  if (index >= blocks_.size()) return UifStatus::kNoRecord;
  const UifStatus status = decode_uif_block(*source_, header_, cipher_, blocks_[index], index, out);
  // Only successful decodes are counted; reads served from the cache do not decode again.
  if (status == UifStatus::kOk) ++blocks_decoded_;
  return status;
}

UifStatus UifImage::read_stored_bytes(size_t index, std::vector<uint8_t>* out) {
  if (index >= blocks_.size()) return UifStatus::kNoRecord;
  return read_uif_stored_bytes(*source_, header_, cipher_, blocks_[index], out);
}

UifStatus UifImage::read(uint64_t offset, uint8_t* out, size_t length, size_t* done) {
  *done = 0;
  // An offset at or past the stream end copies nothing and still returns kOk.
  if (offset >= size()) return UifStatus::kOk;
  uint64_t remaining = std::min<uint64_t>(length, size() - offset);
  const uint64_t unit_size = header_.trailer.unit_size;
  while (remaining > 0) {
    // Units have a fixed size; for example, offset 5000 with 2048-byte units is unit 2. The search
    // starts from the last record used.
    const size_t index = find_record(offset / unit_size);
    if (index == kUifNoRecord) return UifStatus::kNoRecord;
    // The block is decoded again only when the record needed differs from the one held in the
    // cache.
    if (cache_.record != index) {
      UifDecodedBlock decoded;
      const UifStatus status = decode_block(index, &decoded);
      if (status != UifStatus::kOk) return status;
      cache_ = std::move(decoded);
    }
    cached_index_ = index;
    // This is the offset inside the decoded block, which starts at first_unit * unit_size; with
    // first_unit 2 and offset 5000 it is 904.
    const uint64_t at = offset - uint64_t{blocks_[index].first_unit} * unit_size;
    // A block that decodes shorter than the offset needs ends the read with kNoRecord; the bytes
    // already copied remain counted in done.
    if (at >= cache_.length) return UifStatus::kNoRecord;
    // Each pass copies up to the end of this block or up to what is still asked for, whichever is
    // smaller, and the loop goes on into the next record.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(cache_.length - at, remaining));
    cache_.copy_out(at, out + *done, n);
    *done += n;
    offset += n;
    remaining -= n;
  }
  return UifStatus::kOk;
}

UifStatus UifImage::read_track_table(std::vector<uint8_t>* out) {
  return read_uif_track_table(*source_, header_, cipher_, out);
}

UifStatus UifImage::read_descriptor(uint32_t* kind, std::vector<uint8_t>* out) {
  return read_uif_descriptor(*source_, header_, cipher_, kind, out);
}

}  // namespace corv
