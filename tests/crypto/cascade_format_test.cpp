#include <gtest/gtest.h>

#include <vector>

#include "shared/crypto/cascade.h"
#include "tests/crypto/hex.h"

namespace corv {
namespace {

// Cascade-encrypted payloads are stored in UIF files, so the cipher's output
// must never change. These results were recorded from this implementation
// when the system's constants were fixed; they pin every component's key
// loading, byte order and constants. If one of them changes, existing images
// can no longer be read: fix the code, never the expected value.
TEST(CascadeFormat, OutputIsFixedForEveryComponent) {
  struct Case {
    uint32_t mask;
    const char* cipher;
  };
  const Case cases[] = {
      {0x01, "e2d4a13dde4d7447d44a639cc7446c50b8b63bad5912dc35"},
      {0x02, "2957bf79c9789b853f8edc6ba2b1ca506f70a63c40c3e226"},
      {0x04, "b46f48c881accfd672864f016e58c095e33a828f95f6b1cf"},
      {0x08, "f953b42c853fb6b1088541cc18a6e9d82dd771fdfa983b48"},
      {0x10, "a368cf829661c5b61dbd75a57a8d08c6827d80e629522565"},
      {0x20, "04f54123d5f566ef640dcc543a63d7928133ae66a2c58c5c"},
      {0x40, "340d51b52a8713a707e4e77b08987b6f4be0892d79df75c3"},
      {0x80, "c8058211a61d65db884d36e05a74eb6812cd78b4698bc114"},
      {0xFF, "8e2586ca7272fb1376d1a69481fb761d5b0f32f0dd560db8"},
  };
  CascadeParams params{};
  for (int i = 0; i < 32; ++i) params.key[i] = uint8_t(i * 0x1D + 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    params.mask = c.mask;
    CascadeContextPtr ctx(cascade_create());
    ASSERT_TRUE(ctx);
    cascade_init(ctx.get(), params);
    std::vector<uint8_t> buffer(24);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i);
    cascade_encrypt(ctx.get(), buffer.data(), 3);
    EXPECT_EQ(test::to_hex(buffer), c.cipher);
  }
}

}  // namespace
}  // namespace corv
