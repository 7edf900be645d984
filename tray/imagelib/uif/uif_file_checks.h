#pragma once
// Free functions over UIF files: recognise one by its trailer, verify its
// digest, and take the MD5 of a range of a byte stream.
#include <cstdint>

#include "shared/codec/md5.h"
#include "tray/imagelib/file/zell_raw_file.h"
#include "tray/imagelib/uif/uif_progress.h"

namespace corv {

// The trailer test, without a version limit: the file is longer than 64
// bytes, its last 64 begin with "bbis", image type 8 or 9, unit size >= last-
// unit bytes, tag area offset <= file size - 64. Reports the image type and
// the 16-bit version (callers refuse versions above 4 themselves). Either out
// pointer may be null.
bool IsUifImage(const char* path, uint16_t* image_type, uint16_t* version);

// The trailer test, then the MD5 of the first file size - 64 bytes compared
// with the trailer's digest. False for a damaged file, and when `progress`
// (optional) asked to stop.
bool VerifyUifImage(const char* path, UifProgressCallback progress, void* context);

// MD5 of `length` bytes of `source` from `start`, read in 4096-byte pieces.
// `progress` (optional) is called once before the first piece with (length,
// 0) and after every piece with (length, bytes done); a zero answer or a
// short read gives false. The stream's position is restored at the end.
bool Md5OfFileRange(ZellRAWFile* source, uint64_t start, uint64_t length, Md5Digest* digest,
                    UifProgressCallback progress, void* context);

}  // namespace corv
