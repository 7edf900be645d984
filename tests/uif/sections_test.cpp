// The embedded track table ("blms") and layout descriptor ("blss").
#include <gtest/gtest.h>

#include "shared/uif/decode_limits.h"
#include "shared/uif/sections.h"
#include "tests/uif/uif_fixture.h"

namespace corv {
namespace {

using uif_test::Bytes;
using uif_test::concat;
using uif_test::le32;

// Keeps the built file bytes together with the source made from them and the header read from that
// source. The cipher stays default-constructed.
struct Opened {
  Bytes bytes;
  std::unique_ptr<MemoryByteSource> source;
  UifHeader header;
  UifCipher cipher;
};

// Builds the stream fixture with its block table and lets the callback append tags before the file
// is built. A failed header read ends only this helper, through ASSERT, not the calling test.
void open_with_tags(const std::function<void(uif_test::UifFixture&)>& tags, Opened* out) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  f.file.image_type = 9;
  uif_test::add_block_table(f.file, f.records, true);
  tags(f.file);
  out->bytes = f.file.build();
  out->source = std::make_unique<MemoryByteSource>(out->bytes);
  ASSERT_EQ(read_uif_header(*out->source, 0, &out->header), UifStatus::kOk);
}

TEST(UifSections, TrackTableRawOrCompressed) {
  // Two 24-byte records give 48 bytes; their contents are not interpreted as a track table.
  const Bytes table = uif_test::record_bytes({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});  // any 48 bytes
  for (bool compressed : {false, true}) {
    Opened o;
    open_with_tags(
        [&](auto& file) {
          // A "blms" payload is a le32 compressed flag, a le32 raw size, then the table either raw
          // or zlib-compressed.
          file.add_tag("blms", concat({le32(compressed), le32(48), compressed ? uif_test::zlib_bytes(table) : table}));
        },
        &o);
    std::vector<uint8_t> out;
    ASSERT_EQ(read_uif_track_table(*o.source, o.header, o.cipher, &out), UifStatus::kOk);
    EXPECT_EQ(out, table);
  }
}

TEST(UifSections, MalformedTrackTables) {
  struct Case {
    const char* name;
    std::function<void(uif_test::UifFixture&)> tags;
    UifStatus expected;
  };
  // The first case has no tag at all. The second gives 4 bytes, fewer than the two fixed fields.
  // The third declares 5 raw bytes beside 4 bytes of payload. The fourth decodes 11 bytes against
  // a declared 10. The last declares a tag length of 100000 with only 8 bytes present.
  const Case cases[] = {
      {"absent", [](auto&) {}, UifStatus::kNoSection},
      {"shorter than its fixed fields", [](auto& file) { file.add_tag("blms", le32(0)); }, UifStatus::kSectionCorrupt},
      {"raw size differs from the payload", [](auto& file) { file.add_tag("blms", concat({le32(0), le32(5), Bytes(4, 1)})); },
       UifStatus::kSectionCorrupt},
      {"decodes to more than the raw size",
       [](auto& file) { file.add_tag("blms", concat({le32(1), le32(10), uif_test::zlib_bytes(Bytes(11, 1))})); },
       UifStatus::kSectionCorrupt},
      {"raw size above what a reader decodes",
       [](auto& file) {
         // The declared raw size is one above kUifMaxSectionBytes while the payload holds only 48
         // bytes, so kTooLarge comes from the declared size.
         file.add_tag("blms", concat({le32(1), le32(uint32_t(kUifMaxSectionBytes + 1)), uif_test::zlib_bytes(Bytes(48, 1))}));
       },
       UifStatus::kTooLarge},
      {"payload past the end",
       [](auto& file) { file.add_tag_with_length("blms", 100000, concat({le32(0), le32(99992)})); },
       UifStatus::kReadFailed},
  };
  for (const Case& c : cases) {
    Opened o;
    open_with_tags(c.tags, &o);
    std::vector<uint8_t> out;
    EXPECT_EQ(read_uif_track_table(*o.source, o.header, o.cipher, &out), c.expected) << c.name;
  }
}

TEST(UifSections, DescriptorKinds) {
  const Bytes cue = {'F', 'I', 'L', 'E', ' ', '"', 'a', '"'};
  Opened o;
  // A "blss" payload is a le32 compressed flag, a le32 raw size and a le32 kind, then the data;
  // here kind 1 with 8 zlib-compressed bytes.
  open_with_tags([&](auto& file) { file.add_tag("blss", concat({le32(1), le32(8), le32(1), uif_test::zlib_bytes(cue)})); },
                 &o);
  uint32_t kind = 0;
  std::vector<uint8_t> out;
  ASSERT_EQ(read_uif_descriptor(*o.source, o.header, o.cipher, &kind, &out), UifStatus::kOk);
  EXPECT_EQ(kind, 1u);
  EXPECT_EQ(out, cue);

  // NRG: no payload, and the compressed flag is not looked at.
  Opened nrg;
  // Kind 4 with raw size 0 and no data bytes, even though the compressed flag is 1.
  open_with_tags([](auto& file) { file.add_tag("blss", concat({le32(1), le32(0), le32(4)})); }, &nrg);
  ASSERT_EQ(read_uif_descriptor(*nrg.source, nrg.header, nrg.cipher, &kind, &out), UifStatus::kOk);
  EXPECT_EQ(kind, 4u);
  EXPECT_TRUE(out.empty());

  Opened none;
  // With no "blss" tag the result is kNoSection.
  open_with_tags([](auto&) {}, &none);
  EXPECT_EQ(read_uif_descriptor(*none.source, none.header, none.cipher, &kind, &out), UifStatus::kNoSection);
}

}  // namespace
}  // namespace corv
