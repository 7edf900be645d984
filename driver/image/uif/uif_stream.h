#pragma once
// The UIF container behind a kind 4 or kind 5 image source: the password
// given before open, the checked trailer with its version rules, the cipher
// state, the block table and the one cached decoded block, read through the
// source's open KernelFile.
//
// Compressed blocks are decoded only as far as reads reach into them
// (partial_block.h): the last such block stays, with how far it is decoded,
// so that the next read in it continues from there. Raw blocks and zero runs
// go through the container's own one-block cache.
//
// Lifetime: set_password (optional) -> open -> read ... -> close. A password
// serves the next open only: close forgets it, so a protected file needs it
// again before every open. release_container drops everything but the
// password, for a source that reopens.
//
// Not locked: the owning source is used by one thread at a time (reads one
// request after the other, open and close under the drive's lock).
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/image/uif/partial_block.h"
#include "shared/crypto/des.h"
#include "shared/uif/uif_image.h"
#include "shared/uif/uif_status.h"

namespace ondrel {

class KernelFile;
class KernelFileByteSource;

class UifStream {
 public:
  UifStream();
  ~UifStream();
  UifStream(const UifStream&) = delete;
  UifStream& operator=(const UifStream&) = delete;

  // Derives both DES schedules from `password` (the pass-phrase derivation of
  // the format) and keeps them for the next open. A null password is ignored.
  void set_password(const char* password);
  bool has_password() const { return has_password_; }

  // Opens the container held by `file`, which must stay open until close or
  // release_container. Checks the trailer (image type `image_type`: 8 or 9)
  // and the version rules, chooses the keys (a protected file needs the
  // password set before, checked against its "bsdr" tag), loads the block
  // table, and for type 9 reads the embedded track table ("blms") into
  // `track_table`. Any failure leaves the container closed and is returned.
  [[nodiscard]] corv::UifStatus open(KernelFile* file, uint16_t image_type, std::vector<uint8_t>* track_table);

  // Frees the block table, the cached block and the cipher contexts; the
  // password stays.
  void release_container();
  // release_container, and the password schedules are wiped.
  void close();

  bool is_open() const { return image_ != nullptr; }
  // Bytes of the decoded stream: unit count x unit size, less the unused end
  // of the last unit. Held as i64 like every source size; a stream beyond
  // 2^63 - 1 bytes (possible only in a malformed trailer) is cut there.
  int64_t size() const;

  // read_bytes of the UIF kinds: 1 when not open or `offset` is negative;
  // otherwise 0, with *bytes = what could be delivered. A read stops early,
  // with the bytes so far, at the end of the stream, at a unit no record
  // covers, or at a block that cannot be read or decoded.
  uint32_t read(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes);

 private:
  // Copies `n` bytes at position `at` of record `index`'s block, which
  // starts at stream offset `block_start`; false when they cannot be had.
  bool copy_from_block(size_t index, uint64_t block_start, uint64_t at, uint8_t* out, size_t n);

  bool has_password_ = false;
  corv::DesSchedules password_{};
  // Declared before image_: the image reads through it and goes first.
  std::unique_ptr<KernelFileByteSource> file_bytes_;
  std::unique_ptr<corv::UifImage> image_;
  PartialBlock partial_;
  size_t last_record_ = 0;  // where the next record lookup starts
};

}  // namespace ondrel
