#pragma once
// The integrity digest of a UIF file: MD5 of every byte before the trailer.
#include <cstdint>
#include <functional>

#include "shared/codec/md5.h"
#include "shared/uif/byte_source.h"
#include "shared/uif/uif_status.h"

namespace corv {

// Progress of a long pass over a file: (total bytes, bytes done) -> continue?
using UifProgressFn = std::function<bool(uint64_t total, uint64_t done)>;

// Piece size of a digest pass [bytes].
inline constexpr size_t kUifDigestPiece = 4096;

// MD5 of `length` bytes from `start`, read in 4096-byte pieces. `progress`
// (optional) is called once with (length, 0) before the first piece and after
// every piece with (length, bytes done); false stops with kStopped. A short
// read gives kReadFailed.
[[nodiscard]] UifStatus md5_of_source_range(UifByteSource& source, uint64_t start, uint64_t length,
                                            const UifProgressFn& progress, Md5Digest* out);

// The trailer test (see test_uif_trailer), then the digest of the first
// size - 64 bytes compared with the trailer's: kDigestMismatch when they differ.
[[nodiscard]] UifStatus verify_uif_digest(UifByteSource& source, const UifProgressFn& progress);

}  // namespace corv
