/*
 * Tests the LZMA86 codec, whose payload is a 14-byte header followed by the raw LZMA stream: a
 * filter flag, an LZMA properties byte, a 32-bit dictionary size and a 64-bit unpacked size, both
 * little-endian. Decoding runs against a capacity each test chooses. The cases show output
 * stopping at that capacity and the stored size being ignored, bad headers and damaged streams
 * giving defined statuses, and streams made by liblzma's own x86 filter decoding correctly.
 */
#include "shared/codec/lzma86.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include "shared/codec/x86_branch_converter.h"
#include "shared/records/endian.h"
#include "tests/codec/sample_data.h"

namespace corv {
namespace {

// Sizes the buffer with the bound and lets lzma86_encode report the written length through len,
// then shrinks the vector to that length; a non-kOk status fails the calling test, but the buffer
// is still returned.
std::vector<uint8_t> encode(const std::vector<uint8_t>& data, const Lzma86EncodeParams& params = {}) {
  std::vector<uint8_t> out(lzma86_encode_bound(data.size()));
  size_t len = out.size();
  EXPECT_EQ(lzma86_encode(out.data(), &len, data.data(), data.size(), params), CodecStatus::kOk);
  out.resize(len);
  return out;
}

// Decodes with the given capacity; returns the status and fills `out`.
CodecStatus decode(const std::vector<uint8_t>& payload, size_t capacity, std::vector<uint8_t>* out) {
  // Filling with 0xAA makes any byte the decoder left unwritten stand out from zero-valued data,
  // and the later resize keeps only the length the decoder reports.
  out->assign(capacity, 0xAA);
  size_t len = capacity;
  size_t in_len = payload.size();
  const CodecStatus status = lzma86_decode(out->data(), &len, payload.data(), &in_len);
  out->resize(len);
  return status;
}

TEST(Lzma86, HeaderCarriesFlagPropertiesAndSize) {
  const auto data = codec_test::mixed_bytes(100000, 1);
  const auto payload = encode(data);
  ASSERT_GT(payload.size(), lzma86::kHeaderSize);
  EXPECT_EQ(payload[0], 0);                                 // filter off
  // The properties byte is (pb * 5 + lp) * 9 + lc, which here gives (2 * 5 + 0) * 9 + 3 = 93.
  EXPECT_EQ(payload[1], (2 * 5 + 0) * 9 + 3);               // level 5: lc 3, lp 0, pb 2
  EXPECT_EQ(load_le32(payload.data() + 2), 16777216u);      // the announced dictionary
  EXPECT_EQ(load_le64(payload.data() + 6), data.size());    // unpacked size
  EXPECT_LT(payload.size(), data.size());
}

TEST(Lzma86, RoundTripsWithExactAndLargerCapacity) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {7}, codec_test::random_bytes(13, 2), codec_test::mixed_bytes(262144, 3),
      codec_test::random_bytes(70000, 4), std::vector<uint8_t>(262144, 0)};
  for (const auto& data : inputs) {
    const auto payload = encode(data);
    std::vector<uint8_t> out;
    ASSERT_EQ(decode(payload, data.size(), &out), CodecStatus::kOk);
    EXPECT_EQ(out, data);
    // With room to spare (as the block readers give) the data comes first.
    ASSERT_EQ(decode(payload, data.size() + 2048, &out), CodecStatus::kOk);
    ASSERT_GE(out.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << "size " << data.size();
    std::vector<uint8_t> grown;
    ASSERT_EQ(lzma86_decode_bounded(&grown, data.size(), payload.data(), payload.size()), CodecStatus::kOk);
    EXPECT_EQ(grown, data);
  }
}

TEST(Lzma86, DecoderStopsAtTheCapacity) {
  const auto data = codec_test::mixed_bytes(50000, 5);
  const auto payload = encode(data);
  std::vector<uint8_t> out;
  // A capacity of 1000, well below the 50000 unpacked bytes, still returns kOk, and the output is
  // exactly the first 1000 bytes of the data.
  ASSERT_EQ(decode(payload, 1000, &out), CodecStatus::kOk);
  EXPECT_EQ(out, std::vector<uint8_t>(data.begin(), data.begin() + 1000));
}

TEST(Lzma86, StoredSizeIsNotUsed) {
  const auto data = codec_test::mixed_bytes(40000, 6);
  auto payload = encode(data);
  // Overwriting the unpacked-size field at bytes 6 to 13 with 5 leaves decoding unchanged, because
  // the capacity and not the stored size decides how much is produced.
  store_le64(payload.data() + 6, 5);
  std::vector<uint8_t> out;
  ASSERT_EQ(decode(payload, data.size(), &out), CodecStatus::kOk);
  EXPECT_EQ(out, data);
}

TEST(Lzma86, EncoderCapacityLimits) {
  const auto data = codec_test::random_bytes(20000, 7);
  std::vector<uint8_t> out(lzma86_encode_bound(data.size()));
  // 13 bytes cannot even hold the 14-byte header.
  size_t len = 13;
  EXPECT_EQ(lzma86_encode(out.data(), &len, data.data(), data.size()), CodecStatus::kOutputFull);
  len = data.size();  // random data does not shrink
  EXPECT_EQ(lzma86_encode(out.data(), &len, data.data(), data.size()), CodecStatus::kOutputFull);
  const auto exact = encode(data);
  len = exact.size();
  EXPECT_EQ(lzma86_encode(out.data(), &len, data.data(), data.size()), CodecStatus::kOk);
  EXPECT_EQ(len, exact.size());
}

TEST(Lzma86, MalformedHeadersAreRejected) {
  const auto data = codec_test::mixed_bytes(5000, 8);
  const auto good = encode(data);
  std::vector<uint8_t> out(data.size(), 0);

  // Fewer than 14 bytes: input end.
  size_t len = out.size();
  size_t in_len = 13;
  EXPECT_EQ(lzma86_decode(out.data(), &len, good.data(), &in_len), CodecStatus::kInputEnd);

  // Filter flag 2: unsupported, nothing written.
  auto flag2 = good;
  flag2[0] = 2;
  len = out.size();
  in_len = flag2.size();
  EXPECT_EQ(lzma86_decode(out.data(), &len, flag2.data(), &in_len), CodecStatus::kUnsupported);
  EXPECT_EQ(len, 0u);

  // Properties byte beyond lc 8 / lp 4 / pb 4.
  auto bad_props = good;
  // 225 is 9 * 5 * 5, one past the largest valid byte: lc 8, lp 4, pb 4 gives (4 * 5 + 4) * 9 + 8
  // = 224.
  bad_props[1] = 225;
  len = out.size();
  in_len = bad_props.size();
  EXPECT_EQ(lzma86_decode(out.data(), &len, bad_props.data(), &in_len), CodecStatus::kUnsupported);
}

TEST(Lzma86, DamagedStreamsGiveDefinedResults) {
  const auto data = codec_test::mixed_bytes(100000, 9);
  const auto good = encode(data);
  // A first stream byte other than 0 is invalid LZMA.
  auto bad_start = good;
  bad_start[14] = 0x80;
  std::vector<uint8_t> out;
  EXPECT_EQ(decode(bad_start, data.size(), &out), CodecStatus::kCorruptData);

  // A truncated stream ends early: what was decoded is a prefix of the data.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  // Half the payload still decodes with kOk but gives a shorter output, and only the first half of
  // that output is compared with the data.
  ASSERT_EQ(decode(truncated, data.size(), &out), CodecStatus::kOk);
  EXPECT_LT(out.size(), data.size());
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + out.size() / 2, data.begin()));

  // Random damage in the middle: any status, never beyond the capacity.
  for (int i = 0; i < 20; ++i) {
    auto damaged = good;
    // Offsets start at 20, past the header and the first stream bytes, and step through the rest
    // of the payload modulo its length; XOR with 1 + i is never zero, so each pass really changes
    // a byte.
    damaged[20 + (i * 7919) % (good.size() - 20)] ^= static_cast<uint8_t>(1 + i);
    const CodecStatus status = decode(damaged, data.size(), &out);
    EXPECT_LE(out.size(), data.size()) << codec_status_name(status);
  }
}

TEST(Lzma86, X86FilterFlagRoundTrips) {
  const auto data = codec_test::branchy_bytes(60000, 10);
  Lzma86EncodeParams params;
  params.x86_filter = true;
  const auto payload = encode(data, params);
  EXPECT_EQ(payload[0], 1);
  std::vector<uint8_t> out;
  ASSERT_EQ(decode(payload, data.size(), &out), CodecStatus::kOk);
  EXPECT_EQ(out, data);
}

// liblzma's own x86 filter in front of its LZMA1 encoder gives a stream that
// our decoder, with filter flag 1, must turn back into the original.
TEST(Lzma86, DecodesLiblzmaX86FilteredStreams) {
  const auto data = codec_test::branchy_bytes(50000, 11);
  lzma_options_lzma options{};
  // lzma_lzma_preset returns false on success, hence ASSERT_FALSE; preset 5 gives lc 3, lp 0, pb
  // 2, which the properties byte written below assumes.
  ASSERT_FALSE(lzma_lzma_preset(&options, 5));
  options.ext_flags = 0;
  // The raw encoder writes no header, so the size it needs comes from these options, and the
  // 14-byte header is built by hand below.
  lzma_set_ext_size(options, data.size());
  lzma_filter filters[3] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::vector<uint8_t> payload(lzma86::kHeaderSize + data.size() * 2);
  size_t written = 0;
  ASSERT_EQ(lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), payload.data() + 14, &written,
                                   payload.size() - 14),
            LZMA_OK);
  payload.resize(14 + written);
  // The hand-made header matches what the encoder writes: flag 1 for the x86 filter, the
  // properties byte 93, liblzma's dictionary size and the true unpacked size.
  payload[0] = 1;
  payload[1] = (2 * 5 + 0) * 9 + 3;
  store_le32(payload.data() + 2, options.dict_size);
  store_le64(payload.data() + 6, data.size());
  std::vector<uint8_t> out;
  ASSERT_EQ(decode(payload, data.size(), &out), CodecStatus::kOk);
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace corv
