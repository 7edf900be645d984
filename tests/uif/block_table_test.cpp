// Loading the block table from "blhr" and finding the record of a unit.
#include <gtest/gtest.h>

#include "shared/uif/block_table.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/uif_image.h"
#include "tests/uif/uif_fixture.h"

namespace corv {
namespace {

using uif_test::Bytes;
using uif_test::concat;
using uif_test::le32;

// Builds a table from (first unit, count) pairs, with the other record fields fixed to 0, 0 and 3
// so that records differ only in their unit ranges. The records are passed in the caller's order;
// the next test shows the constructor sorts them.
UifBlockTable table_of(std::vector<std::pair<uint32_t, uint32_t>> ranges) {
  std::vector<UifBlockRecord> records;
  for (auto [first, count] : ranges) records.push_back({0, 0, first, count, 3});
  return UifBlockTable(std::move(records));
}

TEST(UifBlockTable, RecordsAreSortedByFirstUnit) {
  // Given in the order 20, 0, 10, the records come out as 0, 10, 20.
  const UifBlockTable t = table_of({{20, 5}, {0, 10}, {10, 10}});
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].first_unit, 0u);
  EXPECT_EQ(t[1].first_unit, 10u);
  EXPECT_EQ(t[2].first_unit, 20u);
}

// find(unit, start) returns the index of the record whose range holds the unit, searching from the
// start record, or kUifNoRecord when no record holds it.
TEST(UifBlockTable, LookupFromAnyStartingRecord) {
  // Records [0,10) [10,20) [30,40) [40,41) [41,100); units 20..29 are a gap.
  const UifBlockTable t = table_of({{0, 10}, {10, 10}, {30, 10}, {40, 1}, {41, 59}});
  struct Case {
    uint64_t unit;
    size_t start;
    size_t expected;
  };
  // Each case is {unit, start record, expected index}. In {35, 4, 2}, record 4 begins at unit 41,
  // which is above 35, so the search walks back past [40,41) to [30,40) and returns index 2. In
  // {5, 4, 0}, unit 5 lies nearer record 0 than the hint, so the search begins again from 0. A
  // hint of 99 is past the five records and still finds index 0.
  const Case cases[] = {
      {0, 0, 0},     {9, 0, 0},      {10, 0, 1},    {45, 0, 4},  {99, 0, 4},   {100, 0, kUifNoRecord},
      {25, 0, kUifNoRecord},                                                         // gap, forward
      {45, 2, 4},    {40, 3, 3},                                                     // forward from the start hint
      {35, 4, 2},    {39, 3, 2},                                                     // backwards: closer to the hint
      {25, 4, kUifNoRecord},                                                         // backwards into the gap
      {5, 4, 0},     {12, 2, 1},                                                     // closer to 0: restart
      {7, 99, 0},                                                                    // hint out of range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.find(c.unit, c.start), c.expected) << "unit " << c.unit << " from " << c.start;
  }
  // A default-constructed table has no records, so even unit 0 is not found.
  EXPECT_EQ(UifBlockTable().find(0, 0), kUifNoRecord);
}

// A file whose tags are given; the stream fixture's data area.
UifStatus load_with_tags(const std::function<void(uif_test::UifFixture&, const uif_test::StreamFixture&)>& tags,
                         UifBlockTable* table) {
  // The stream fixture supplies the data area and the records; the callback adds only the tags
  // under test.
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  tags(f.file, f);
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  UifHeader header;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros may only be used in functions that
  // return void.
  EXPECT_EQ(read_uif_header(source, 0, &header), UifStatus::kOk);
  // None of these tables is encrypted, so a default-constructed cipher is passed.
  UifCipher none;
  return load_uif_block_table(source, header, none, table);
}

TEST(UifBlockTable, RawAndCompressedTablesLoad) {
  // The raw form and the compressed form of "blhr" load the same four fixture records.
  for (bool compressed : {false, true}) {
    UifBlockTable table;
    ASSERT_EQ(load_with_tags([&](auto& file, auto& f) { uif_test::add_block_table(file, f.records, compressed); },
                             &table),
              UifStatus::kOk);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[1].flags, 3u);
    EXPECT_EQ(table[3].stored_size, 100u);
  }
}

TEST(UifBlockTable, MalformedTablesAreRejected) {
  struct Case {
    const char* name;
    std::function<void(uif_test::UifFixture&, const uif_test::StreamFixture&)> tags;
    UifStatus expected;
  };
  // A "blhr" payload begins with two le32 words, 1 for compressed or 0 for raw and then the record
  // count, followed by the records. A count of 0, or a tag holding only the two words, gives
  // kNoBlockTable rather than a read error.
  const Case cases[] = {
      {"other tags only", [](auto& file, auto&) { file.add_tag("blms", Bytes(8, 0)); }, UifStatus::kNoBlockTable},
      {"R = 0", [](auto& file, auto&) { file.add_tag("blhr", concat({le32(0), le32(0), Bytes(24, 0)})); },
       UifStatus::kNoBlockTable},
      {"length 8, no payload", [](auto& file, auto&) { file.add_tag("blhr", concat({le32(0), le32(1)})); },
       UifStatus::kNoBlockTable},
      {"compressed table decodes short",
       [](auto& file, auto& f) {
         // Three records compressed, five claimed.
         const Bytes packed = uif_test::zlib_bytes(uif_test::record_bytes({f.records[0], f.records[1], f.records[2]}));
         // Three records decode but the tag claims five, so the table is short.
         file.add_tag("blhr", concat({le32(1), le32(5), packed}));
       },
       UifStatus::kBlockTableShort},
      {"compressed table claims more records than a reader takes",
       [](auto& file, auto& f) {
         // Checked before decoding: a few bytes of LZMA could expand to the claimed size.
         const Bytes packed = uif_test::zlib_bytes(uif_test::record_bytes(f.records));
         // The count is one above kUifMaxBlockRecords, so loading fails with kTooLarge even though
         // the payload is valid zlib holding only four records.
         file.add_tag("blhr", concat({le32(1), le32(uint32_t(kUifMaxBlockRecords + 1)), packed}));
       },
       UifStatus::kTooLarge},
      {"compressed table is not zlib",
       [](auto& file, auto&) { file.add_tag("blhr", concat({le32(1), le32(2), Bytes(40, 0x5A)})); },
       UifStatus::kBlockTableShort},
      {"raw table runs off the end",
       [](auto& file, auto& f) {
         // A raw table claims 1000 records but carries only four, so reading the rest goes past
         // the end of the file.
         file.add_tag("blhr", concat({le32(0), le32(1000), uif_test::record_bytes(f.records)}));
       },
       UifStatus::kReadFailed},
      {"tag length runs off the end",
       [](auto& file, auto&) { file.add_tag_with_length("blhr", 0x7FFFFFF0, concat({le32(1), le32(4)})); },
       UifStatus::kReadFailed},
  };
  for (const Case& c : cases) {
    UifBlockTable table;
    // A fresh table for each case, so no result from an earlier case carries over.
    EXPECT_EQ(load_with_tags(c.tags, &table), c.expected) << c.name;
  }
}

TEST(UifBlockTable, WalkSkipsOtherTagsAndStopsAtTheTrailerSignature) {
  UifBlockTable table;
  // Unknown tags before the table are skipped.
  ASSERT_EQ(load_with_tags(
                [](auto& file, auto& f) {
                  // The odd lengths 13 and 3 show that the walk steps over each tag by its own
                  // stated length.
                  file.add_tag("xyzw", Bytes(13, 1));
                  file.add_tag("blms", Bytes(3, 0));
                  uif_test::add_block_table(file, f.records, true);
                },
                &table),
            UifStatus::kOk);
  EXPECT_EQ(table.size(), 4u);

  // A "bbis" name ends the walk: a table after it is not seen.
  EXPECT_EQ(load_with_tags(
                [](auto& file, auto& f) {
                  file.add_tag("bbis", Bytes(4, 0));
                  uif_test::add_block_table(file, f.records, true);
                },
                &table),
            UifStatus::kNoBlockTable);

  // A later table replaces an earlier one.
  ASSERT_EQ(load_with_tags(
                [](auto& file, auto& f) {
                  // A raw one-record table followed by the compressed four-record table leaves
                  // four records loaded.
                  uif_test::add_block_table(file, {f.records[0]}, false);
                  uif_test::add_block_table(file, f.records, true);
                },
                &table),
            UifStatus::kOk);
  EXPECT_EQ(table.size(), 4u);

  // A tag whose length jumps past the end of the file ends the walk.
  EXPECT_EQ(load_with_tags(
                [](auto& file, auto& f) {
                  file.add_tag_with_length("junk", 0xFFFFFFFF, {});
                  uif_test::add_block_table(file, f.records, true);
                },
                &table),
            UifStatus::kNoBlockTable);
}

}  // namespace
}  // namespace corv
