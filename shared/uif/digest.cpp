/*
 * Computes MD5 over a byte range of a source in fixed pieces, with optional progress reports and
 * stopping. It checks a UIF file by hashing everything before its trailer and comparing the result
 * with the digest stored in the trailer.
 */
#include "shared/uif/digest.h"

#include <algorithm>

#include "shared/uif/trailer.h"
#include "shared/uif/uif_header.h"

namespace corv {

UifStatus md5_of_source_range(UifByteSource& source, uint64_t start, uint64_t length, const UifProgressFn& progress,
                              Md5Digest* out) {
  // This call comes before any read, so a zero-length range still reports once and can be stopped.
  if (progress && !progress(length, 0)) return UifStatus::kStopped;
  Md5Context ctx;
  md5_init(&ctx);
  uint8_t piece[kUifDigestPiece];
  for (uint64_t done = 0; done < length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof piece, length - done));
    if (!source.read_at(start + done, piece, n)) return UifStatus::kReadFailed;
    md5_update(&ctx, piece, n);
    done += n;
    if (progress && !progress(length, done)) return UifStatus::kStopped;
  }
  md5_final(&ctx, out->data());
  return UifStatus::kOk;
}

UifStatus verify_uif_digest(UifByteSource& source, const UifProgressFn& progress) {
  UifTrailer trailer;
  UifStatus status = test_uif_trailer(source, &trailer);
  if (status != UifStatus::kOk) return status;
  Md5Digest digest{};
  // The hashed range ends where the trailer begins.
  status = md5_of_source_range(source, 0, source.size() - uif_trailer::kSize, progress, &digest);
  if (status != UifStatus::kOk) return status;
  return digest == trailer.digest ? UifStatus::kOk : UifStatus::kDigestMismatch;
}

}  // namespace corv
