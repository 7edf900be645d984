/*
 * Recognises UIF files by their trailer and checks their MD5. Both public checks open the file
 * raw, wrap it in a byte source and run the trailer test. VerifyUifImage then hashes everything
 * before the 64-byte trailer with Md5OfFileRange and compares it with the stored digest.
 * Md5OfFileRange restores the stream's position whether it succeeds or not.
 */
#include "tray/imagelib/uif/uif_file_checks.h"

#include <limits>
#include <memory>

#include "shared/uif/digest.h"
#include "shared/uif/trailer.h"
#include "shared/uif/uif_header.h"
#include "tray/imagelib/uif/zell_raw_byte_source.h"

namespace corv {

bool IsUifImage(const char* path, uint16_t* image_type, uint16_t* version) {
  std::unique_ptr<ZellRAWFile> file(OpenRawFile(path, "rb"));
  if (!file) return false;
  ZellRawByteSource bytes(*file, StreamSizeOf(*file));
  UifTrailer trailer;
  if (test_uif_trailer(bytes, &trailer) != UifStatus::kOk) return false;
  if (image_type != nullptr) *image_type = trailer.image_type;
  if (version != nullptr) *version = trailer.version;
  return true;
}

bool VerifyUifImage(const char* path, UifProgressCallback progress, void* context) {
  std::unique_ptr<ZellRAWFile> file(OpenRawFile(path, "rb"));
  if (!file) return false;
  const uint64_t size = StreamSizeOf(*file);
  ZellRawByteSource bytes(*file, size);
  UifTrailer trailer;
  if (test_uif_trailer(bytes, &trailer) != UifStatus::kOk) return false;
  Md5Digest digest{};
  // Relies on the trailer test having required more than kSize bytes, so the length cannot wrap.
  if (!Md5OfFileRange(file.get(), 0, size - uif_trailer::kSize, &digest, progress, context)) return false;
  return digest == trailer.digest;
}

bool Md5OfFileRange(ZellRAWFile* source, uint64_t start, uint64_t length, Md5Digest* digest,
                    UifProgressCallback progress, void* context) {
  // A start above the int64_t range could not be passed to Seek.
  if (source == nullptr || start > uint64_t(std::numeric_limits<int64_t>::max())) return false;
  const int64_t here = source->Tell();
  // True means continue; with no callback it always continues.
  auto report = [&](uint64_t done) { return progress == nullptr || progress(context, length, done) != 0; };
  bool ok = report(0);
  if (ok && source->Seek(int64_t(start), kSeekStart) != 0) ok = false;
  Md5Context md5;
  md5_init(&md5);
  uint8_t piece[kUifDigestPiece];
  uint64_t done = 0;
  while (ok && done < length) {
    // The last piece is short: length 10000 reads 4096, 4096, then 1808.
    const size_t n = length - done < sizeof piece ? size_t(length - done) : sizeof piece;
    if (source->Read(piece, 1, n) != n) {
      ok = false;
      break;
    }
    md5_update(&md5, piece, n);
    done += n;
    ok = report(done);
  }
  // The digest is written only on success; after a failure or a stop it is left untouched.
  if (ok) md5_final(&md5, digest->data());
  // Restored on every path, including failure; the result of this Seek is not checked.
  source->Seek(here, kSeekStart);
  return ok;
}

}  // namespace corv
