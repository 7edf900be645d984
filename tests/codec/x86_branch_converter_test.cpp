#include "shared/codec/x86_branch_converter.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include "tests/codec/sample_data.h"

namespace corv {
namespace {

std::vector<uint8_t> convert(std::vector<uint8_t> data, bool encoding) {
  X86ConverterState state;
  x86_convert(data.data(), data.size(), 0, &state, encoding);
  return data;
}

TEST(X86BranchConverter, ConvertsKnownCallAndJump) {
  // At offset 16 a CALL +0x10: next instruction at 21, so the absolute form is 0x25.
  // At offset 32 a JMP -4 (FFFFFFFC): next instruction at 37, absolute 33 = 0x21.
  std::vector<uint8_t> code(48, 0x90);
  const uint8_t call[] = {0xE8, 0x10, 0x00, 0x00, 0x00};
  const uint8_t jump[] = {0xE9, 0xFC, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(call), std::end(call), code.begin() + 16);
  std::copy(std::begin(jump), std::end(jump), code.begin() + 32);

  const auto encoded = convert(code, true);
  const std::vector<uint8_t> call_abs = {0xE8, 0x25, 0x00, 0x00, 0x00};
  const std::vector<uint8_t> jump_abs = {0xE9, 0x21, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin() + 16, encoded.begin() + 21), call_abs);
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin() + 32, encoded.begin() + 37), jump_abs);
  EXPECT_EQ(convert(encoded, false), code);

  // A displacement whose top byte is not 00/FF is left alone, and so are the last 4 bytes.
  std::vector<uint8_t> other = {0xE8, 1, 2, 3, 0x40, 0x90, 0x90, 0x90, 0xE8, 0, 0, 0};
  EXPECT_EQ(convert(other, true), other);
}

TEST(X86BranchConverter, DecodeUndoesEncode) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    const auto data = codec_test::branchy_bytes(20000 + seed * 131, seed);
    const auto encoded = convert(data, true);
    EXPECT_NE(encoded, data);
    EXPECT_EQ(convert(encoded, false), data);
  }
}

TEST(X86BranchConverter, PiecesWithCarriedStateEqualOneCall) {
  const auto data = codec_test::branchy_bytes(30000, 6);
  const auto whole = convert(data, true);
  for (size_t piece : {size_t{5}, size_t{17}, size_t{4096}}) {
    std::vector<uint8_t> buffer = data;
    X86ConverterState state;
    size_t done = 0;
    for (;;) {
      // Bytes not processed by one call are offered again at the start of the next.
      const size_t offered = std::min(piece, buffer.size() - done);
      const bool last = done + offered == buffer.size();
      done += x86_convert(buffer.data() + done, offered, static_cast<uint32_t>(done), &state, true);
      if (last) break;
    }
    EXPECT_EQ(buffer, whole) << "piece " << piece;
  }
}

// liblzma's BCJ filter is an independent implementation of the same converter.
TEST(X86BranchConverter, MatchesLiblzmaFilter) {
  const auto data = codec_test::branchy_bytes(40000, 7);
  // liblzma applies its filter in front of LZMA2; decoding LZMA2 alone shows
  // the filtered bytes.
  lzma_options_lzma options{};
  ASSERT_FALSE(lzma_lzma_preset(&options, 0));
  lzma_filter with_x86[3] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_filter lzma2_only[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::vector<uint8_t> packed(data.size() * 2);
  size_t packed_len = 0;
  ASSERT_EQ(lzma_raw_buffer_encode(with_x86, nullptr, data.data(), data.size(), packed.data(), &packed_len,
                                   packed.size()),
            LZMA_OK);
  std::vector<uint8_t> filtered(data.size());
  size_t in_pos = 0, out_pos = 0;
  ASSERT_EQ(lzma_raw_buffer_decode(lzma2_only, nullptr, packed.data(), &in_pos, packed_len, filtered.data(),
                                   &out_pos, filtered.size()),
            LZMA_OK);
  ASSERT_EQ(out_pos, data.size());
  EXPECT_EQ(convert(data, true), filtered);
}

}  // namespace
}  // namespace corv
