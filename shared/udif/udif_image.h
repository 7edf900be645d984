#pragma once
// A UDIF disk image read as the plain byte stream of the disk it holds: its
// 512-byte sectors one after another. Shared by the tray program's
// ZellUDIFFile and the daemon's mount-in-place source.
//
// Open reads the trailer and the block tables: from the classic resource
// fork when the trailer names one, else from the XML property list the
// trailer points to. Blocks are kept sorted by data offset (a stable sort:
// zero-fill blocks share data offsets with their neighbours, and their table
// order is what keeps the sector order). Reads find the block of a sector
// starting from the block used last, and keep the decoded bytes of the last
// compressed block, so reading on inside it decodes nothing again.
//
// Blocks with bit 31 of the type clear are stored (their data, then zeros:
// a zero-fill block has no data); zlib and bzip2 blocks are decoded; other
// compressed kinds (LZFSE, ADC) stop the read with kUnsupportedBlock, and
// unsupported_kind() names the kind.
//
// Not thread-safe: one reader at a time. The byte source must outlive it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/udif/udif_block.h"
#include "shared/udif/udif_status.h"
#include "shared/uif/byte_source.h"

namespace corv {

class UdifImage {
 public:
  // Largest block table or property list read [bytes]; larger ones fail the open.
  static constexpr uint64_t kMaxTableBytes = 64u << 20;
  // Largest decoded block kept [bytes]; a block that claims more fails the read.
  static constexpr uint64_t kMaxBlockBytes = 256u << 20;

  [[nodiscard]] UdifStatus Open(UifByteSource* source);
  void Close();
  bool IsOpen() const { return source_ != nullptr; }

  // Bytes of the disk image: sector count x 512.
  uint64_t Size() const { return size_; }
  const std::vector<UdifBlock>& Blocks() const { return blocks_; }
  // The first block whose kind this reader cannot decode; nullptr when none.
  const UdifBlock* FirstUndecodableBlock() const;

  // Copies up to `length` bytes at `offset` of the disk image; *done = bytes
  // delivered (cut at the end of the image). kOk when all asked for (within
  // the image) arrived; otherwise the reason the read stopped.
  [[nodiscard]] UdifStatus Read(uint64_t offset, uint8_t* out, std::size_t length, std::size_t* done);

  // After kUnsupportedBlock: the kind that stopped the read ("LZFSE", ...).
  const char* unsupported_kind() const { return unsupported_kind_; }
  // Number of block decodes so far (for checking the kept copy is used).
  uint64_t decode_count() const { return decode_count_; }

 private:
  UdifStatus ReadResourceFork(uint64_t offset, uint64_t limit, uint64_t data_fork_length);
  UdifStatus ReadPlist(uint64_t offset, uint64_t length, uint64_t limit, uint64_t data_fork_length);
  // Index of the block holding `sector`, or -1.
  long FindBlock(uint64_t sector);
  UdifStatus DecodeBlock(std::size_t index);

  UifByteSource* source_ = nullptr;
  std::vector<UdifBlock> blocks_;
  uint64_t size_ = 0;
  long last_block_ = -1;
  long decoded_block_ = -1;  // the block whose bytes `decoded_` holds
  std::vector<uint8_t> decoded_;
  const char* unsupported_kind_ = "";
  uint64_t decode_count_ = 0;
};

}  // namespace corv
