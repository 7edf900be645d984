// Every way a file fails to be a readable UIF, and the version rules.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/records/endian.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/uif_image.h"
#include "tests/uif/uif_fixture.h"

namespace corv {
namespace {

using uif_test::Bytes;
using uif_test::UifFixture;

// Besides returning the status, checks that open() produces an image exactly when it reports kOk.
UifStatus open_status(const Bytes& file, UifOpenOptions options = {}) {
  MemoryByteSource source(file);
  std::unique_ptr<UifImage> image;
  const UifStatus status = UifImage::open(source, options, &image);
  EXPECT_EQ(status == UifStatus::kOk, image != nullptr);
  return status;
}

// The stream fixture plus a compressed block table: a file that opens as it stands (next test).
uif_test::StreamFixture readable() {
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  uif_test::add_block_table(f.file, f.records, true);
  return f;
}

TEST(UifHeader, ValidFixtureOpens) { EXPECT_EQ(open_status(readable().file.build()), UifStatus::kOk); }

TEST(UifHeader, EachTrailerFailureHasItsStatus) {
  struct Case {
    const char* name;
    std::function<void(UifFixture&)> change;
    UifStatus expected;
  };
  // Each case changes one fixture field and expects its own status. In "method 3 at version 3" the
  // comma operator sets both fields. A file with no tags at all fails the tag area length check
  // before any tag search runs, while a file with only an unknown tag reaches the search and gives
  // kNoBlockTable.
  const Case cases[] = {
      {"signature", [](UifFixture& f) { std::memcpy(f.signature, "bbix", 4); }, UifStatus::kBadSignature},
      {"version 5", [](UifFixture& f) { f.version = 5; }, UifStatus::kUnsupportedVersion},
      {"image type 7", [](UifFixture& f) { f.image_type = 7; }, UifStatus::kBadImageType},
      {"unit size below last bytes", [](UifFixture& f) { f.last_unit_bytes = 513; }, UifStatus::kBadUnitSize},
      {"method 3 at version 3", [](UifFixture& f) { f.version = 3, f.method = 3; }, UifStatus::kBadMethod},
      {"no block table",
       [](UifFixture& f) {
         f.tags.clear();
         f.add_tag("xyzw", {1, 2, 3});
       },
       UifStatus::kNoBlockTable},
      {"no tags at all", [](UifFixture& f) { f.tags.clear(); }, UifStatus::kBadTagAreaLength},
      {"password without bsdr", [](UifFixture& f) { f.flags = 1; }, UifStatus::kNoPasswordCheck},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, so the changes never pile up.
    uif_test::StreamFixture f = readable();
    c.change(f.file);
    EXPECT_EQ(open_status(f.file.build()), c.expected) << c.name;
  }
}

TEST(UifHeader, TrailerFieldsThatPointOutsideTheFile) {
  const Bytes good = readable().file.build();
  const uint64_t size = good.size();
  struct Case {
    const char* name;
    size_t offset;
    uint64_t value;
    int width;
    UifStatus expected;
  };
  // Offsets are counted from the start of the 64-byte trailer: the 8-byte tag area offset sits at
  // 28 and the 4-byte tag area length at 36. An offset of size-64 points at the trailer itself and
  // is accepted; size-63 points inside it and is rejected. A length of 64, a length of 0, and a
  // length larger than the file are all rejected.
  const Case cases[] = {
      {"tag area offset past the trailer", 28, size - 63, 8, UifStatus::kBadTagAreaOffset},
      {"tag area offset at the trailer", 28, size - 64, 8, UifStatus::kOk},  // allowed; not used to find tags
      {"tag area length 64", 36, 64, 4, UifStatus::kBadTagAreaLength},
      {"tag area length 0", 36, 0, 4, UifStatus::kBadTagAreaLength},
      {"tag area length beyond the file", 36, size + 1, 4, UifStatus::kBadTagAreaLength},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    // The field's address is the start of the trailer (size-64) plus the field offset.
    uint8_t* field = file.data() + size - 64 + c.offset;
    if (c.width == 8) store_le64(field, c.value); else store_le32(field, static_cast<uint32_t>(c.value));
    EXPECT_EQ(open_status(file), c.expected) << c.name;
  }
}

TEST(UifHeader, FilesNoLongerThanTheTrailerAreRejected) {
  const Bytes good = readable().file.build();
  // A file that is only the trailer is too short. A 65-byte file gets past the size check, but its
  // offset field still holds the value from the full file and now points beyond it.
  EXPECT_EQ(open_status(Bytes(good.end() - 64, good.end())), UifStatus::kTooShort);
  EXPECT_EQ(open_status(Bytes()), UifStatus::kTooShort);
  EXPECT_EQ(open_status(Bytes(good.end() - 65, good.end())), UifStatus::kBadTagAreaOffset);
}

TEST(UifHeader, ExpectedImageTypeIsEnforced) {
  const Bytes type8 = readable().file.build();
  UifOpenOptions want9;
  // The fixture's type 8 matches only when the caller asks for 8.
  want9.image_type = 9;
  EXPECT_EQ(open_status(type8, want9), UifStatus::kBadImageType);
  UifOpenOptions want8;
  want8.image_type = 8;
  EXPECT_EQ(open_status(type8, want8), UifStatus::kOk);
}

TEST(UifHeader, TypeNineNeedsItsTrackTableWhenAsked) {
  uif_test::StreamFixture f = readable();
  // A type 9 file opens without a track table unless require_track_table is set.
  f.file.image_type = 9;
  UifOpenOptions driver;
  driver.image_type = 9;
  driver.require_track_table = true;
  EXPECT_EQ(open_status(f.file.build(), driver), UifStatus::kNoTrackTable);
  EXPECT_EQ(open_status(f.file.build()), UifStatus::kOk);  // the tray reader does not need it to open

  // With a "blms" tag added, track_table() returns the four bytes that follow the two le32 words.
  f.file.add_tag("blms", uif_test::concat({uif_test::le32(0), uif_test::le32(4), Bytes{1, 2, 3, 4}}));
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(source, driver, &image), UifStatus::kOk);
  EXPECT_EQ(image->track_table(), (Bytes{1, 2, 3, 4}));
}

TEST(UifHeader, VersionRules) {
  UifTrailer t;
  struct Case {
    uint16_t version;
    uint8_t method, key_index;
    uint8_t effective_method, effective_key;
  };
  // Each case is {version, method byte, key index, effective method, effective key index}. For {2,
  // 2, 20, 0, 0}: below version 3 the method counts as 0, and an index above 16 with method 0
  // means no key, so both results are 0.
  const Case cases[] = {
      {1, 0, 3, 0, 0},     // key index needs version 2
      {2, 0, 3, 0, 3},     //
      {2, 1, 3, 0, 3},     // method needs version 3
      {2, 2, 20, 0, 0},    // method 2 below version 3 is zlib, so index 20 means no key
      {3, 1, 16, 1, 16},   //
      {3, 1, 17, 1, 0},    // above 16 with methods 0 and 1: none
      {3, 0, 20, 0, 0},    //
      {4, 2, 20, 2, 20},   // method 2: the cascade mask
      {4, 2, 255, 2, 255}, //
  };
  // One trailer is reused for every case; only these three fields are set each time.
  for (const Case& c : cases) {
    t.version = c.version;
    t.method = c.method;
    t.key_index = c.key_index;
    EXPECT_EQ(uif_effective_method(t), c.effective_method) << "v" << c.version << " m" << int(c.method);
    EXPECT_EQ(uif_effective_key_index(t), c.effective_key) << "v" << c.version << " k" << int(c.key_index);
  }
}

// A version 2 file with method byte 1 is read with zlib: the method byte is
// ignored below version 3.
TEST(UifHeader, MethodByteIgnoredBelowVersionThree) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture(0);
  f.file.version = 2;
  f.file.method = 1;
  uif_test::add_block_table(f.file, f.records, false);
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk);
  // The header reports method 0 even though the file's method byte is 1.
  EXPECT_EQ(image->header().method, 0);
  Bytes out(f.stream.size());
  size_t done = 0;
  // read(offset, buffer, length, &done) reads the whole decoded stream from offset 0, so it must
  // match the fixture's stream byte for byte.
  ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
  EXPECT_EQ(out, f.stream);
}

// Key index 20 with method 0 means no encryption: the plain fixture reads.
TEST(UifHeader, KeyIndexAboveSixteenWithZlibMeansNoEncryption) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture(0);
  f.file.version = 2;
  f.file.key_index = 20;
  uif_test::add_block_table(f.file, f.records, true);
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk);
  // Index 20 at version 2 counts as no key, so the header reports the file as not encrypted.
  EXPECT_FALSE(image->header().encrypted());
  Bytes out(f.stream.size());
  size_t done = 0;
  ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
  EXPECT_EQ(out, f.stream);
}

TEST(UifHeader, TrailerTestHasNoVersionLimit) {
  uif_test::StreamFixture f = readable();
  f.file.version = 9;
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  UifTrailer trailer;
  // The trailer test alone accepts version 9 and reports it, while the full header read rejects
  // that version.
  EXPECT_EQ(test_uif_trailer(source, &trailer), UifStatus::kOk);
  EXPECT_EQ(trailer.version, 9);
  UifHeader header;
  EXPECT_EQ(read_uif_header(source, 0, &header), UifStatus::kUnsupportedVersion);
}

}  // namespace
}  // namespace corv
