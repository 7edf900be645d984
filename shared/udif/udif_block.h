#pragma once
// One block of a UDIF block table as the reader keeps it: which sectors of
// the image it holds and where its data lies in the file.
#include <cstdint>
#include <vector>

namespace corv {

struct UdifBlock {
  uint32_t type = 0;
  uint64_t first_sector = 0;   // [512-byte sectors from the image start]
  uint64_t sector_count = 0;
  uint64_t data_offset = 0;    // [bytes from the file start]: table data offset + block offset
  uint64_t data_length = 0;    // [bytes]
};

// Appends the blocks of one "mish" table (`bytes`, `size` bytes) to `out`.
// A table whose first block is the comment "+beg" is read up to the block
// with the comment "+end"; otherwise its block count (header offset 200)
// says how many follow, ending early at an end block. `require_begin` refuses
// tables without "+beg" (the classic resource fork holds only such tables).
// Sectors are placed after the table's first sector. False when the bytes are
// no block table, a block runs past `size`, or a data offset lies at or past
// `data_fork_length`.
bool AppendUdifBlockTable(const uint8_t* bytes, uint64_t size, uint64_t data_fork_length, bool require_begin,
                          std::vector<UdifBlock>* out, uint64_t* table_end_sector);

}  // namespace corv
