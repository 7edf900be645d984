// The common part of every image source: reference counting, the default
// operations of the base kind, the kind chosen by the factory, and the UIF
// trailer test behind that choice.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "driver/image/image_source.h"
#include "driver/image/uif_trailer_probe.h"
#include "shared/records/endian.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel {
namespace {

using corv::testing::TempDir;

// A base-kind source that counts its shutdowns and destructions.
struct CountingSource : ImageSource {
  // The counters live outside the object, because the last release destroys the object and it can
  // no longer be inspected.
  CountingSource(std::atomic<int>* shutdowns, std::atomic<int>* destroyed)
      : ImageSource(ImageKind::kBase), shutdowns_(shutdowns), destroyed_(destroyed) {}
  ~CountingSource() override { destroyed_->fetch_add(1); }
  // Counts the shutdown, then runs the base shutdown so that its own cleanup still happens.
  void shutdown() override {
    shutdowns_->fetch_add(1);
    ImageSource::shutdown();
  }
  std::atomic<int>* shutdowns_;
  std::atomic<int>* destroyed_;
};

// Two threads each drop one of two references at nearly the same moment. In each of 200 rounds,
// exactly one of them must shut the object down and destroy it.
TEST(ImageSourceRefs, ConcurrentReleasesFreeExactlyOnce) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> shutdowns{0}, destroyed{0};
    auto* s = new CountingSource(&shutdowns, &destroyed);
    s->add_ref();  // two holders: the drive and a reader
    ASSERT_EQ(s->ref_count(), 2);
    std::atomic<bool> go{false};
    auto holder = [&] {
      // Both threads spin until go is set, so their releases happen as close together as possible.
      while (!go.load()) {
      }
      release(s);
    };
    std::thread a(holder), b(holder);
    go = true;
    a.join();
    b.join();
    ASSERT_EQ(shutdowns.load(), 1) << "round " << round;
    ASSERT_EQ(destroyed.load(), 1) << "round " << round;
  }
}

// Exercises the base kind on a 5000-byte file. Reads fail while closed, and opens fail for a null
// or missing path. A read at 4990 returns the 10 remaining bytes, and a read past the end succeeds
// with 0 bytes.
TEST(ImageSourceBase, DefaultOperationsAndOpenClose) {
  TempDir dir;
  const std::string path = dir.file("f.bin");
  ASSERT_TRUE(corv::testing::write_file(path, std::vector<uint8_t>(5000, 0x5A)));
  std::atomic<int> shutdowns{0}, destroyed{0};
  auto* s = new CountingSource(&shutdowns, &destroyed);
  uint8_t buf[64];
  uint32_t n = 99, done = 99;
  EXPECT_EQ(s->read_bytes(0, buf, 10, &n), 1u) << "closed";
  EXPECT_EQ(s->open(nullptr), 1u);
  EXPECT_EQ(s->open(dir.file("missing").c_str()), 1u);
  EXPECT_FALSE(s->is_open());
  ASSERT_EQ(s->open(path.c_str()), 0u);
  EXPECT_TRUE(s->is_open());
  EXPECT_EQ(s->path(), path);
  EXPECT_EQ(s->size(), 5000);
  EXPECT_EQ(s->read_bytes(4990, buf, 64, &n), 0u);
  EXPECT_EQ(n, 10u) << "short data shows in the count";
  EXPECT_EQ(s->read_bytes(6000, buf, 64, &n), 0u);
  EXPECT_EQ(n, 0u);
  // The MMC operations of the base kind all return 1.
  EXPECT_EQ(s->read_sectors(0, 0x10, 0, 1, buf, 64, &done, &n), 1u);
  EXPECT_EQ(s->read_toc(false, 0, 0, buf, 64, &n), 1u);
  EXPECT_EQ(s->read_capacity(buf, 64), 1u);
  EXPECT_EQ(s->read_disc_info(buf, 64, &n), 1u);
  EXPECT_EQ(s->read_track_info(0, 0, buf, 64, &n), 1u);
  EXPECT_EQ(s->open_table(corv::TrackTableView{}), 1u);
  // Unlike the MMC operations, setting the UIF password returns 0 on the base kind.
  EXPECT_EQ(s->set_uif_password("x"), 0u);
  // Opening again replaces the file; close clears path and size.
  ASSERT_EQ(s->open(path.c_str()), 0u);
  s->close();
  EXPECT_FALSE(s->is_open());
  EXPECT_TRUE(s->path().empty());
  EXPECT_EQ(s->size(), 0);
  ASSERT_EQ(s->open(path.c_str()), 0u);
  release(s);  // the last release shuts the open source down
  EXPECT_EQ(shutdowns.load(), 1);
  EXPECT_EQ(destroyed.load(), 1);
}

// A 64-byte UIF trailer with the fields the probe reads.
std::vector<uint8_t> trailer(uint16_t version, uint16_t type, uint32_t unit, uint32_t last, uint64_t tags) {
  // Little-endian fields: signature at 0, length 64 at 4, version at 8, type at 10, unit at 20,
  // last unit at 24, tag offset at 28.
  std::vector<uint8_t> t(64, 0);
  std::memcpy(t.data(), "bbis", 4);
  corv::store_le32(t.data() + 4, 64);
  corv::store_le16(t.data() + 8, version);
  corv::store_le16(t.data() + 10, type);
  corv::store_le32(t.data() + 20, unit);
  corv::store_le32(t.data() + 24, last);
  corv::store_le64(t.data() + 28, tags);
  return t;
}

// The cases show the rules the probe applies. Versions 0 to 4 are accepted and 5 is not. Only
// types 8 and 9 are accepted. The unit must be at least the last unit. The tag offset may be at
// most the file size minus 64, so 937 fails for 1000 bytes. A 64-byte file is too small, while 65
// bytes with offset 1 passes. A rejected trailer gives type 0.
TEST(UifTrailerProbe, TrailerRules) {
  const int64_t file_size = 1000;  // tag area may start at most at 936
  struct Case {
    const char* what;
    std::vector<uint8_t> t;
    int64_t size;
    uint16_t type;
  } cases[] = {
      {"type 8", trailer(1, 8, 2048, 10, 900), file_size, 8},
      {"type 9, version 4", trailer(4, 9, 2048, 0, 936), file_size, 9},
      {"version 0", trailer(0, 8, 2048, 0, 0), file_size, 8},
      {"version 5", trailer(5, 8, 2048, 0, 900), file_size, 0},
      {"type 7", trailer(1, 7, 2048, 0, 900), file_size, 0},
      {"unit below last unit", trailer(1, 8, 100, 101, 900), file_size, 0},
      {"unit equal to last unit", trailer(1, 8, 100, 100, 900), file_size, 8},
      {"tags inside the trailer", trailer(1, 8, 2048, 0, 937), file_size, 0},
      {"file of 64 bytes", trailer(1, 8, 2048, 0, 0), 64, 0},
      {"file of 65 bytes", trailer(1, 8, 2048, 0, 1), 65, 8},
  };
  for (auto& c : cases) EXPECT_EQ(uif_image_type_of_trailer(c.t.data(), c.size), c.type) << c.what;
  // Changing one byte of the signature rejects an otherwise valid trailer.
  auto bad_signature = trailer(1, 8, 2048, 0, 900);
  bad_signature[3] = 'S';
  EXPECT_EQ(uif_image_type_of_trailer(bad_signature.data(), file_size), 0);
}

TEST(UifTrailerProbe, FilesAndTheKindTheFactoryChooses) {
  TempDir dir;
  auto with_trailer = [&](const std::string& name, const std::vector<uint8_t>& t) {
    // Each file is 4096 bytes of 0x11 plus a 64-byte trailer, so a tag offset of 4096 is exactly
    // the largest value allowed.
    std::vector<uint8_t> bytes(4096 + t.size(), 0x11);
    std::memcpy(bytes.data() + 4096, t.data(), t.size());
    const std::string p = dir.file(name);
    EXPECT_TRUE(corv::testing::write_file(p, bytes));
    return p;
  };
  const std::string uif8 = with_trailer("a.uif", trailer(3, 8, 2048, 0, 4096));
  const std::string v5 = with_trailer("b.uif", trailer(5, 8, 2048, 0, 4096));
  const std::string tiny = dir.file("tiny");
  ASSERT_TRUE(corv::testing::write_file(tiny, {'b', 'b', 'i', 's'}));
  EXPECT_EQ(probe_uif_image_type(uif8.c_str()), 8);
  EXPECT_EQ(probe_uif_image_type(v5.c_str()), 0);
  EXPECT_EQ(probe_uif_image_type(tiny.c_str()), 0);
  EXPECT_EQ(probe_uif_image_type(dir.file("missing").c_str()), 0);
  EXPECT_EQ(probe_uif_image_type(nullptr), 0);

  // Types 8 and 9 go to the UIF kinds.
  const std::string uif9 = with_trailer("c.uif", trailer(3, 9, 2048, 0, 4096));
  // The factory maps trailer type 8 to the single-track UIF kind and type 9 to the track-table UIF
  // kind.
  for (const auto& [path, kind] : {std::pair{uif8, ImageKind::kUifSingleTrack}, std::pair{uif9, ImageKind::kUifTrackTable}}) {
    ImageSource* u = image_source_create(path.c_str());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->kind(), kind) << path;
    release(u);
  }

  // Version 5 is no UIF: the layout-detecting kind, whose open then fails
  // because the file holds no volume.
  ImageSource* s = image_source_create(v5.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind(), ImageKind::kLayoutDetecting);
  // A created source holds one reference and is not open. Here open returns 3 and leaves the
  // source closed with an empty path.
  EXPECT_EQ(s->ref_count(), 1);
  EXPECT_FALSE(s->is_open()) << "created closed";
  EXPECT_EQ(s->open(v5.c_str()), 3u);
  EXPECT_FALSE(s->is_open());
  EXPECT_EQ(image_source_path(s), "");
  release(s);
  // A null path still gives a layout-detecting source, and opening it with null returns 1.
  ImageSource* from_null = image_source_create(nullptr);
  ASSERT_NE(from_null, nullptr);
  EXPECT_EQ(from_null->kind(), ImageKind::kLayoutDetecting);
  EXPECT_EQ(from_null->open(nullptr), 1u);
  release(from_null);
}

}  // namespace
}  // namespace ondrel
