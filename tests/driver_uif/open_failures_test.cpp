// Every way an open of a UIF source fails: each rejection gives its own
// reason, leaves the source closed, and a later open of a good file works.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "driver/image/uif/uif_single_track_source.h"
#include "driver/image/uif/uif_track_table_source.h"
#include "shared/records/endian.h"
#include "shared/uif/tag.h"
#include "shared/uif/trailer.h"
#include "tests/driver_uif/uif_sources_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::uif_test {
namespace {

using corv::UifStatus;
using corv::testing::TempDir;
namespace tr = corv::uif_trailer;
namespace tg = corv::uif_tag;

// Used to write protected8, and passed in the cases that must get past the password test to reach
// a later check.
constexpr char kPassword[] = "right one";

// The good files every case starts from: a plain type 8 file whose last unit
// is partial, the same protected by a password, and a plain type 9 file.
struct GoodFiles {
  Bytes stream;
  Bytes plain8, protected8, plain9;
};

const GoodFiles& good_files() {
  // Built once on first use and never freed. Every case copies from these bytes, so no case sees
  // another case's damage.
  static const GoodFiles* files = [] {
    auto* f = new GoodFiles;
    TempDir dir;
    // Three whole units plus a last unit of only 100 bytes; the unit size of 99 set in one case
    // falls below that tail.
    f->stream = pattern_bytes(3 * kUnit + 100, 61);
    const std::string path = dir.file("f.uif");
    UifFileOptions options;
    // The same path is rewritten for each variant, so each result is read into memory straight
    // after its write.
    EXPECT_TRUE(write_uif(path, f->stream, options));
    f->plain8 = corv::testing::read_file(path);
    options.password = kPassword;
    EXPECT_TRUE(write_uif(path, f->stream, options));
    f->protected8 = corv::testing::read_file(path);
    UifFileOptions table_options;
    // The disc's track table goes into the file through track_table, which makes the writer
    // produce a type 9 file.
    const TableDisc disc = make_table_disc(3, 1, 62);
    table_options.track_table = disc.table;
    EXPECT_TRUE(write_uif(path, disc.stream, table_options));
    f->plain9 = corv::testing::read_file(path);
    return f;
  }();
  return *files;
}

// base returns one of the good files, and damage edits a copy of it before the open. password
// stays null unless a case sets one.
struct Rejection {
  const char* what;
  uint16_t image_type;  // the kind opening it: 8 -> kind 4, 9 -> kind 5
  const Bytes* (*base)();
  std::function<void(Bytes&)> damage;
  UifStatus expected;
  const char* password = nullptr;
};

const Bytes* plain8() { return &good_files().plain8; }
const Bytes* protected8() { return &good_files().protected8; }
const Bytes* plain9() { return &good_files().plain9; }

// The offset of the trailer, which every trailer-field edit below adds to.
size_t T(const Bytes& f) { return trailer_offset(f); }

class UifOpenFailures : public ::testing::Test {
 protected:
  // Opens `file` as the kind for `image_type`; returns the code and why.
  std::pair<uint32_t, UifStatus> open(uint16_t image_type, const Bytes& file, const char* password) {
    // Every call overwrites the same case.uif, so each open sees only the current case's bytes.
    const std::string path = dir_.file("case.uif");
    EXPECT_TRUE(corv::testing::write_file(path, file));
    return open_path(image_type, path, password);
  }
  std::pair<uint32_t, UifStatus> open_path(uint16_t image_type, const std::string& path, const char* password) {
    // 8 opens as the single-track source; any other value opens as the track-table source.
    if (image_type == 8) {
      UifSingleTrackSource s;
      if (password != nullptr) s.set_uif_password(password);
      const uint32_t code = s.open(path.c_str());
      // Only a failed open is checked for a fully closed state.
      if (code != 0) expect_closed(s);
      return {code, s.open_failure()};
    }
    UifTrackTableSource s;
    if (password != nullptr) s.set_uif_password(password);
    const uint32_t code = s.open(path.c_str());
    if (code != 0) expect_closed(s);
    return {code, s.open_failure()};
  }
  // Closed means not open, size 0, an empty path and not a large image.
  static void expect_closed(const ImageSource& s) {
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.path(), "");
    EXPECT_FALSE(s.large_image());
  }

  TempDir dir_;
};

TEST_F(UifOpenFailures, EachRejectionGivesItsReason) {
  // Each entry damages one field or tag of a good file. Both cases that pass kPassword to
  // protected8 show that changes to the reserved trailer bytes or to the key selector surface as
  // kWrongPassword, not as a field error.
  const Rejection cases[] = {
      {"signature", 8, plain8, [](Bytes& f) { f[T(f)] = 'x'; }, UifStatus::kBadSignature},
      {"version 5", 8, plain8, [](Bytes& f) { put_le16(f, T(f) + tr::kVersion.offset, 5); },
       UifStatus::kUnsupportedVersion},
      {"image type 7", 8, plain8, [](Bytes& f) { put_le16(f, T(f) + tr::kImageType.offset, 7); },
       UifStatus::kBadImageType},
      {"type 9 file as kind 4", 8, plain9, [](Bytes&) {}, UifStatus::kBadImageType},
      {"type 8 file as kind 5", 9, plain8, [](Bytes&) {}, UifStatus::kBadImageType},
      {"unit size below the last unit's bytes", 8, plain8,
       [](Bytes& f) { put_le32(f, T(f) + tr::kUnitSize.offset, 99); }, UifStatus::kBadUnitSize},
      {"tag area offset inside the trailer", 8, plain8,
       [](Bytes& f) { put_le64(f, T(f) + tr::kTagAreaOffset.offset, f.size() - 63); }, UifStatus::kBadTagAreaOffset},
      {"tag area starting at the trailer", 8, plain8,
       [](Bytes& f) { put_le32(f, T(f) + tr::kTagAreaLength.offset, 64); }, UifStatus::kBadTagAreaLength},
      {"tag area longer than the file", 8, plain8,
       [](Bytes& f) { put_le32(f, T(f) + tr::kTagAreaLength.offset, uint32_t(f.size() + 1)); },
       UifStatus::kBadTagAreaLength},
      {"method 3 at version 3", 8, plain8,
       [](Bytes& f) {
         // Sets the version to 3 first, so that the method value 3 is what gets rejected, not the
         // version.
         put_le16(f, T(f) + tr::kVersion.offset, 3);
         f[T(f) + tr::kMethod.offset] = 3;
       },
       UifStatus::kBadMethod},
      {"tag chain off the end before the block table", 8, plain8,
       [](Bytes& f) {
         // Renames the block table tag and gives it a huge length, so the walk along the tag chain
         // leaves the file before it finds a block table.
         const size_t at = tag_offset(f, "blhr");
         std::memcpy(f.data() + at, "xxxx", 4);
         put_le32(f, at + tg::kLength.offset, 0x7FFFFFF0);
       },
       UifStatus::kNoBlockTable},
      {"block table running past the end", 8, plain8,
       [](Bytes& f) { put_le32(f, tag_offset(f, "blhr") + tg::kLength.offset, 0x7FFFFFF0); }, UifStatus::kReadFailed},
      {"block table that decodes short", 8, plain8,
       [](Bytes& f) {
         // Raises the stored record count by one, so the table decodes to fewer records than it
         // claims.
         const size_t count = tag_offset(f, "blhr") + tg::kHeadSize + tg::kCountOrRawSize.offset;
         put_le32(f, count, corv::load_le32(f.data() + count) + 1);
       },
       UifStatus::kBlockTableShort},
      {"tag chain starting inside the data area", 8, plain8,
       [](Bytes& f) { put_le32(f, T(f) + tr::kTagAreaLength.offset, uint32_t(f.size() - 1)); },
       UifStatus::kNoBlockTable},
      {"no password", 8, protected8, [](Bytes&) {}, UifStatus::kPasswordRequired},
      {"wrong password", 8, protected8, [](Bytes&) {}, UifStatus::kWrongPassword, "wrong one"},
      {"trailer changed outside digest and tag area length", 8, protected8,
       [](Bytes& f) { f[T(f) + tr::kReserved.offset + 2] = 1; }, UifStatus::kWrongPassword, kPassword},
      {"key selector changed under a password", 8, protected8,
       [](Bytes& f) { f[T(f) + tr::kKeySelector.offset] ^= 1; }, UifStatus::kWrongPassword, kPassword},
      {"no password check tag", 8, protected8,
       [](Bytes& f) { std::memcpy(f.data() + tag_offset(f, "bsdr"), "bsdx", 4); }, UifStatus::kNoPasswordCheck,
       kPassword},
      {"password check of 63 bytes", 8, protected8,
       [](Bytes& f) { put_le32(f, tag_offset(f, "bsdr") + tg::kLength.offset, 63); }, UifStatus::kNoPasswordCheck,
       kPassword},
      {"type 9 without an embedded table", 9, plain9,
       [](Bytes& f) { std::memcpy(f.data() + tag_offset(f, "blms"), "blmx", 4); }, UifStatus::kNoTrackTable},
      {"embedded table that does not decode", 9, plain9,
       [](Bytes& f) { f[tag_offset(f, "blms") + tg::kHeadSize + tg::kTablePrefixSize] ^= 0xFF; },
       UifStatus::kSectionCorrupt},
      {"embedded table larger than its raw size", 9, plain9,
       [](Bytes& f) { put_le32(f, tag_offset(f, "blms") + tg::kHeadSize + tg::kCountOrRawSize.offset, 60); },
       UifStatus::kSectionCorrupt},
  };
  // Each case gets a fresh copy of its base file. Every rejection must return code 1, and the
  // status name is printed when the status differs.
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = *c.base();
    c.damage(file);
    const auto [code, why] = open(c.image_type, file, c.password);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(why, c.expected) << corv::uif_status_name(why);
  }
  // The good files themselves open.
  EXPECT_EQ(open(8, *plain8(), nullptr).first, 0u);
  // The good files open with code 0, so each rejection above comes from its damage alone.
  EXPECT_EQ(open(8, *protected8(), kPassword).first, 0u);
  EXPECT_EQ(open(9, *plain9(), nullptr).first, 0u);
}

// Embedded tables that the writer stores faithfully but that are no valid
// TRACK_TABLE: the mount fails as a table-form mount of them would.
TEST_F(UifOpenFailures, InvalidEmbeddedTables) {
  const TableDisc disc = make_table_disc(3, 1, 63);
  // The offset where the table's entries start, used to reach the first entry's session byte.
  const uint32_t entries_at = corv::load_le32(disc.table.data() + corv::track_table::kEntriesOffset.offset);
  // Each damage breaks one TRACK_TABLE rule while the writer still stores the table as given.
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"length word below the header", [](Bytes& t) { put_le32(t, 0, 40); }},
      {"length word beyond its bytes", [](Bytes& t) { put_le32(t, 0, uint32_t(t.size() + 1)); }},
      {"entries past the table",
       [](Bytes& t) { put_le32(t, corv::track_table::kEntryCount.offset, 1000); }},
      {"sessions decreasing", [entries_at](Bytes& t) { t[entries_at + corv::zvx_track::kSession.offset] = 2; }},
  };
  // Every case starts from the good table, because the damage is applied to a fresh copy of it in
  // options.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UifFileOptions options;
    options.track_table = disc.table;
    c.damage(options.track_table);
    const std::string path = dir_.file("bad-table.uif");
    // An ASSERT here stops the test, because a failed write would leave nothing to open.
    ASSERT_TRUE(write_uif(path, disc.stream, options));
    // Opened as type 9; every invalid table must give code 1 and kSectionCorrupt.
    const auto [code, why] = open_path(9, path, nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(why, UifStatus::kSectionCorrupt) << corv::uif_status_name(why);
  }
}

TEST_F(UifOpenFailures, ShortAndMissingFiles) {
  const Bytes& good = *plain8();
  // Lengths 0, 10 and 64 are all kTooShort, so a file of exactly 64 bytes is still too short.
  for (size_t length : {size_t{0}, size_t{10}, size_t{64}}) {
    SCOPED_TRACE(length);
    const auto [code, why] = open(8, Bytes(good.begin(), good.begin() + std::ptrdiff_t(length)), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(why, UifStatus::kTooShort);
  }
  // Cut anywhere after 64 bytes, the last 64 bytes are no trailer any more.
  for (size_t length : {size_t{65}, good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(length);
    const auto [code, why] = open(8, Bytes(good.begin(), good.begin() + std::ptrdiff_t(length)), nullptr);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(why, UifStatus::kBadSignature);
  }
  // A path with no file behind it fails with kReadFailed.
  const auto [code, why] = open_path(8, dir_.file("missing.uif"), nullptr);
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(why, UifStatus::kReadFailed);
  // A null path is rejected with code 1 on a fresh source.
  UifSingleTrackSource s;
  EXPECT_EQ(s.open(nullptr), 1u);
}

TEST_F(UifOpenFailures, APasswordServesTheNextOpenOnly) {
  const std::string path = dir_.file("protected.uif");
  ASSERT_TRUE(corv::testing::write_file(path, *protected8()));
  UifSingleTrackSource s;
  s.set_uif_password("wrong one");
  EXPECT_EQ(s.open(path.c_str()), 1u);
  EXPECT_EQ(s.open_failure(), UifStatus::kWrongPassword);
  EXPECT_FALSE(s.has_password()) << "a failed open forgets the password";
  // With the password forgotten, the next open asks for one instead of reporting it wrong.
  EXPECT_EQ(s.open(path.c_str()), 1u);
  EXPECT_EQ(s.open_failure(), UifStatus::kPasswordRequired);

  s.set_uif_password(kPassword);
  // A successful open needs the right password set beforehand.
  ASSERT_EQ(s.open(path.c_str()), 0u);
  // Opening again while open keeps the password it was given.
  ASSERT_EQ(s.open(path.c_str()), 0u);
  // The size still equals the stream's, so the second open left the file usable.
  EXPECT_EQ(s.size(), int64_t(good_files().stream.size()));
  // Closing also clears the password, so a later open asks for it again.
  s.close();
  EXPECT_FALSE(s.has_password());
  EXPECT_EQ(s.open(path.c_str()), 1u);
  EXPECT_EQ(s.open_failure(), UifStatus::kPasswordRequired);

  // A password given for a file that has none is not used.
  const std::string plain = dir_.file("plain.uif");
  ASSERT_TRUE(corv::testing::write_file(plain, *plain8()));
  // A password set for an unprotected file does not stop the open, and the reads return the plain
  // stream.
  s.set_uif_password(kPassword);
  EXPECT_EQ(s.open(plain.c_str()), 0u);
  expect_read_bytes_deliver(s, good_files().stream);
}

}  // namespace
}  // namespace ondrel::uif_test
