#include "shared/codec/x86_branch_converter.h"

#include "shared/records/endian.h"

namespace corv {

namespace {

// E8 and E9 differ only in the lowest bit.
bool is_branch_opcode(uint8_t b) { return (b & 0xFE) == 0xE8; }

// A displacement is converted only when its top byte is a sign extension.
bool is_sign_byte(uint8_t b) { return b == 0x00 || b == 0xFF; }

// The history mask has bit k set when the byte k + 1 positions before the
// current opcode was itself a branch opcode that was skipped. Some patterns of
// recent opcodes make the current one unlikely to be a real instruction:
constexpr bool kHistoryAllowsConversion[8] = {true, true, true, false, true, false, false, false};
// ... and for the others this names the operand byte (counted from the top)
// that an overlapping earlier opcode would have claimed.
constexpr unsigned kHistoryOperandByte[8] = {0, 1, 2, 2, 3, 3, 3, 3};

// Opcode plus its 4-byte operand.
constexpr size_t kInstructionSize = 5;

}  // namespace

size_t x86_convert(uint8_t* data, size_t size, uint32_t position, X86ConverterState* state, bool encoding) {
  if (size < kInstructionSize) return 0;
  const size_t scan_end = size - (kInstructionSize - 1);  // an opcode here has a whole operand
  uint32_t mask = state->previous_mask & 7;
  // Distance arithmetic is modular: "one before the start" keeps the mask
  // carried over from the previous piece.
  size_t previous = static_cast<size_t>(0) - 1;
  size_t at = 0;
  for (;;) {
    while (at < scan_end && !is_branch_opcode(data[at])) ++at;
    if (at >= scan_end) break;

    const size_t distance = at - previous;
    if (distance > 3) {
      mask = 0;
    } else {
      mask = (mask << (distance - 1)) & 7;
      if (mask != 0) {
        const uint8_t claimed = data[at + 4 - kHistoryOperandByte[mask]];
        if (!kHistoryAllowsConversion[mask] || is_sign_byte(claimed)) {
          previous = at;
          mask = ((mask << 1) & 7) | 1;
          ++at;
          continue;
        }
      }
    }
    previous = at;

    if (!is_sign_byte(data[at + 4])) {
      mask = ((mask << 1) & 7) | 1;
      ++at;
      continue;
    }

    const uint32_t next_instruction = position + static_cast<uint32_t>(at) + static_cast<uint32_t>(kInstructionSize);
    uint32_t operand = load_le32(data + at + 1);
    uint32_t converted = 0;
    for (;;) {
      converted = encoding ? operand + next_instruction : operand - next_instruction;
      if (mask == 0) break;
      const unsigned shift = kHistoryOperandByte[mask] * 8;
      if (!is_sign_byte(static_cast<uint8_t>(converted >> (24 - shift)))) break;
      operand = converted ^ ((uint32_t{1} << (32 - shift)) - 1);
    }
    // Keep the result a sign-extended 25-bit value, so the top byte stays 00/FF.
    const uint8_t top = ((converted >> 24) & 1) != 0 ? 0xFF : 0x00;
    data[at + 1] = static_cast<uint8_t>(converted);
    data[at + 2] = static_cast<uint8_t>(converted >> 8);
    data[at + 3] = static_cast<uint8_t>(converted >> 16);
    data[at + 4] = top;
    at += kInstructionSize;
  }
  const size_t distance = at - previous;
  state->previous_mask = distance > 3 ? 0 : (mask << (distance - 1)) & 7;
  return at;
}

}  // namespace corv
