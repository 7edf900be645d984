// The version rules: below version 2 the key index is not used, below
// version 3 the method byte is not used, and a key index above 16 means no
// cipher unless the method (after the rules) is the cascade.
#include <gtest/gtest.h>

#include "driver/image/uif/uif_single_track_source.h"
#include "shared/uif/trailer.h"
#include "tests/driver_uif/uif_sources_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::uif_test {
namespace {

using corv::UifStatus;
using corv::testing::TempDir;
namespace tr = corv::uif_trailer;

struct VersionCase {
  const char* what;
  uint16_t version;
  uint8_t method_byte;
  uint8_t key_index;
  UifStatus expected;  // kOk: the plain stream reads back
};

TEST(UifVersionRules, FieldsAreReadOnlyFromTheVersionThatHasThem) {
  TempDir dir;
  const Bytes stream = pattern_bytes(kChunk + 3 * kUnit, 101);
  const std::string path = dir.file("plain.uif");
  ASSERT_TRUE(write_uif(path, stream, UifFileOptions{}));  // version 1, zlib, no key
  const Bytes plain = corv::testing::read_file(path);

  const VersionCase cases[] = {
      {"version 2 with method byte 1 is zlib", 2, 1, 0, UifStatus::kOk},
      {"version 3 with method byte 1 is LZMA86", 3, 1, 0, UifStatus::kBlockTableShort},
      {"version 1 ignores key index 3", 1, 0, 3, UifStatus::kOk},
      {"version 2 with key index 3 deciphers", 2, 0, 3, UifStatus::kBlockTableShort},
      {"key index 20 with zlib is no cipher", 2, 0, 20, UifStatus::kOk},
      // The method byte says cascade, but below version 3 the method is zlib:
      // key index 20 then selects no built-in pass phrase (there are 16), so
      // the file is not enciphered.
      {"key index 20 with a cascade method byte below version 3", 2, 2, 20, UifStatus::kOk},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = plain;
    const size_t t = trailer_offset(file);
    put_le16(file, t + tr::kVersion.offset, c.version);
    file[t + tr::kMethod.offset] = c.method_byte;
    file[t + tr::kKeyIndex.offset] = c.key_index;
    const std::string patched = dir.file("patched.uif");
    ASSERT_TRUE(corv::testing::write_file(patched, file));
    UifSingleTrackSource source;
    const uint32_t code = source.open(patched.c_str());
    EXPECT_EQ(source.open_failure(), c.expected) << corv::uif_status_name(source.open_failure());
    if (c.expected == UifStatus::kOk) {
      ASSERT_EQ(code, 0u);
      expect_read_bytes_deliver(source, stream);
    } else {
      EXPECT_EQ(code, 1u);
    }
  }
}

}  // namespace
}  // namespace ondrel::uif_test
