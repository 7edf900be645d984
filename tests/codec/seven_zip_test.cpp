// Cross-checks of the LZMA86 codec against 7-Zip, an independent LZMA
// implementation: an LZMA86 payload without its filter byte is a .lzma file.
#include <gtest/gtest.h>

#include "shared/codec/lzma86.h"
#include "shared/records/endian.h"
#include "tests/codec/sample_data.h"

namespace corv {
namespace {

std::string seven_zip() {
  for (const char* name : {"7zz", "7z", "7za"}) {
    if (codec_test::run_command(std::string("command -v ") + name + " >/dev/null 2>&1") == 0) return name;
  }
  return {};
}

// Finds the LZMA coder's 5 property bytes and the packed stream in a .7z
// archive written with an uncompressed header and a single LZMA-coded file.
bool extract_lzma_from_7z(const std::vector<uint8_t>& archive, uint8_t props[5], std::vector<uint8_t>* stream) {
  constexpr size_t kSignatureHeaderSize = 32;
  if (archive.size() < kSignatureHeaderSize) return false;
  const uint64_t header_offset = load_le64(archive.data() + 12);  // relative to byte 32
  if (header_offset > archive.size() - kSignatureHeaderSize) return false;
  stream->assign(archive.begin() + kSignatureHeaderSize, archive.begin() + kSignatureHeaderSize + header_offset);
  // Coder record: flags 0x23 (3-byte id, has properties), id 03 01 01, 5 property bytes.
  const uint8_t coder[] = {0x23, 0x03, 0x01, 0x01, 0x05};
  for (size_t at = kSignatureHeaderSize + header_offset; at + sizeof coder + 5 <= archive.size(); ++at) {
    if (std::equal(std::begin(coder), std::end(coder), archive.begin() + at)) {
      std::copy(archive.begin() + at + sizeof coder, archive.begin() + at + sizeof coder + 5, props);
      return true;
    }
  }
  return false;
}

class SevenZip : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = seven_zip();
    if (tool_.empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed; run scripts/install-deps.sh";
    ASSERT_TRUE(dir_.ok());
  }
  std::string tool_;
  codec_test::TempDir dir_;
};

TEST_F(SevenZip, DecodesOurPayloadWithoutItsFilterByte) {
  const auto data = codec_test::mixed_bytes(400000, 21);
  std::vector<uint8_t> payload(lzma86_encode_bound(data.size()));
  size_t len = payload.size();
  ASSERT_EQ(lzma86_encode(payload.data(), &len, data.data(), data.size()), CodecStatus::kOk);
  ASSERT_TRUE(codec_test::write_file(dir_.path() / "ours.lzma",
                                     std::vector<uint8_t>(payload.begin() + 1, payload.begin() + len)));
  const std::string out = (dir_.path() / "decoded").string();
  ASSERT_EQ(codec_test::run_command("'" + tool_ + "' e -y -so '" + (dir_.path() / "ours.lzma").string() + "' > '" +
                                    out + "' 2>/dev/null"),
            0);
  EXPECT_EQ(codec_test::read_file(out), data);
}

TEST_F(SevenZip, WeDecodeItsLzmaStreamWithAZeroByteInFront) {
  const auto data = codec_test::mixed_bytes(300000, 22);
  const auto input = dir_.path() / "input.bin";
  const auto archive = dir_.path() / "made.7z";
  ASSERT_TRUE(codec_test::write_file(input, data));
  ASSERT_EQ(codec_test::run_command("cd '" + dir_.path().string() + "' && '" + tool_ +
                                    "' a -t7z -m0=LZMA:d=16m -mx=5 -mhc=off -mhe=off '" + archive.string() +
                                    "' input.bin >/dev/null 2>&1"),
            0);
  uint8_t props[5];
  std::vector<uint8_t> stream;
  ASSERT_TRUE(extract_lzma_from_7z(codec_test::read_file(archive), props, &stream));

  // The .lzma form: properties, unpacked size, stream; and a 0 filter byte in front.
  std::vector<uint8_t> payload(lzma86::kHeaderSize);
  payload[0] = 0;
  std::copy(props, props + 5, payload.begin() + 1);
  store_le64(payload.data() + 6, data.size());
  payload.insert(payload.end(), stream.begin(), stream.end());

  std::vector<uint8_t> out(data.size());
  size_t len = out.size();
  size_t in_len = payload.size();
  ASSERT_EQ(lzma86_decode(out.data(), &len, payload.data(), &in_len), CodecStatus::kOk);
  ASSERT_EQ(len, data.size());
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace corv
