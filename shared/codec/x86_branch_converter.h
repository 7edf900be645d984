#pragma once
// The x86 branch converter (BCJ): rewrites the 32-bit displacement after every
// E8 (CALL) and E9 (JMP) opcode whose top byte is 00 or FF between relative
// form (as in machine code) and absolute form (displacement + position of the
// next instruction), which makes repeated calls to one target compress better.
// Encoding adds the position, decoding subtracts it; decode(encode(x)) == x.
// The last 4 bytes of a buffer are never converted.
#include <cstddef>
#include <cstdint>

namespace corv {

// Carry-over between calls over consecutive pieces of one stream; start at 0.
struct X86ConverterState {
  uint32_t previous_mask = 0;
};

// Converts `data` in place. `position` is the stream offset of data[0].
// Returns the number of bytes fully processed; the rest (at most 4 bytes, or
// an opcode whose operand is cut off) must be offered again with the next piece.
size_t x86_convert(uint8_t* data, size_t size, uint32_t position, X86ConverterState* state, bool encoding);

}  // namespace corv
