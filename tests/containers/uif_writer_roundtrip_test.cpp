// Files written by the UIF format writer, read back through the format-level
// reader byte for byte, over methods, keys, passwords, image types and sizes.
#include <gtest/gtest.h>

#include "shared/uif/digest.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/uif_image.h"
#include "tests/containers/memory_io.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace corv {
namespace {

using containers_test::Bytes;
using containers_test::MemorySource;
using containers_test::MemoryTarget;

// Writes files with the UIF format writer into memory and reads them back through the format-level
// reader, checking the digest, the size and every byte. write_file turns a WriteCase into writer
// parameters, and expect_reads_back opens the result with the matching password and image type.
// One test crosses every method with several key indexes, with and without a password; the other
// runs sizes from 10 bytes to several chunks.
constexpr size_t kChunk = 128 * 2048;

struct WriteCase {
  uint8_t method = 0;
  uint32_t key_index = 0;
  std::string password;  // empty: none
  bool track_table = false;
  // Only describe uses size; each test sets it to the length of the stream it passes.
  size_t size = kChunk + 2048;
};

std::string describe(const WriteCase& c) {
  return "method " + std::to_string(c.method) + ", key " + std::to_string(c.key_index) + ", password '" + c.password +
         "', type " + (c.track_table ? "9" : "8") + ", size " + std::to_string(c.size);
}

Bytes write_file(const WriteCase& c, const Bytes& stream, const Bytes& table = {}) {
  MemorySource source(stream);
  source.table = table;
  MemoryTarget target;
  UifFormatWriteParams params;
  params.method = c.method;
  params.key_index = c.key_index;
  // Key selector 5 and two threads are fixed for every case, so only the fields of the WriteCase
  // vary.
  params.key_selector = 5;
  params.threads = 2;
  if (!c.password.empty()) {
    params.flags = 1;
    params.password_key = des_schedules_for_phrase(c.password);
  }
  EXPECT_EQ(write_uif_container(source, target, params), UifWriteResult::kOk) << describe(c);
  return target.bytes;
}

void expect_reads_back(const WriteCase& c, const Bytes& file, const Bytes& stream, const Bytes& table = {}) {
  MemoryByteSource source(file);
  EXPECT_EQ(verify_uif_digest(source, nullptr), UifStatus::kOk) << describe(c);
  UifOpenOptions options;
  if (!c.password.empty()) {
    // The callback ignores its argument and always answers with the schedules built from the
    // case's password.
    options.password = [&](unsigned) -> std::optional<DesSchedules> { return des_schedules_for_phrase(c.password); };
  }
  options.image_type = c.track_table ? 9 : 8;
  options.require_track_table = c.track_table;
  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(source, options, &image), UifStatus::kOk) << describe(c);
  ASSERT_EQ(image->size(), stream.size()) << describe(c);
  // The buffer is 100 bytes longer than the image and prefilled with 0xEE, so the check on done
  // shows the read stops at the image's end.
  Bytes out(stream.size() + 100, 0xEE);
  size_t done = 0;
  ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk) << describe(c);
  ASSERT_EQ(done, stream.size());
  out.resize(done);
  EXPECT_TRUE(out == stream) << describe(c);
  if (c.track_table) {
    EXPECT_EQ(image->track_table(), table) << describe(c);
  }
}

TEST(UifWriterRoundTrip, MethodsKeysPasswordsAndImageTypes) {
  const Bytes stream = containers_test::image_bytes(kChunk + 2048, 1);
  const Bytes table = containers_test::image_bytes(200, 2);
  // 3 methods x 4 key indexes x 2 passwords make 24 files, each written and read back.
  for (uint8_t method : {0, 1, 2}) {
    for (uint32_t key : {0u, 3u, 16u, 20u}) {
      for (const char* password : {"", "pass word"}) {
        WriteCase c;
        c.method = method;
        c.key_index = key;
        c.password = password;
        // Even key indexes (0, 16, 20) write a type 9 file with a track table; key 3 writes a
        // plain type 8 file.
        c.track_table = (key % 2) == 0;
        const Bytes file = write_file(c, stream, c.track_table ? table : Bytes());
        expect_reads_back(c, file, stream, c.track_table ? table : Bytes());
      }
    }
  }
}

TEST(UifWriterRoundTrip, SizesFromTenBytesToSeveralChunks) {
  struct Size {
    const char* name;
    Bytes stream;
  };
  // Three chunks of zeros ending in a single 1, so the last chunk holds data while the first two
  // are pure zero runs.
  Bytes zeros_then_data(3 * kChunk, 0);
  zeros_then_data.back() = 1;
  const Size sizes[] = {
      {"10 bytes", containers_test::image_bytes(10, 3)},
      {"one unit", containers_test::image_bytes(2048, 4)},
      {"one unit and a byte", containers_test::image_bytes(2049, 5)},
      {"a chunk and one unit", containers_test::image_bytes(kChunk + 2048, 6)},
      {"all zero, several chunks", Bytes(3 * kChunk + 100, 0)},
      {"zero chunks then one byte", zeros_then_data},
      {"several chunks, odd end", containers_test::image_bytes(3 * kChunk + 777, 7)},
  };
  // Only methods 0 and 1 run here; method 2 is covered by the other test.
  for (uint8_t method : {0, 1}) {
    for (const Size& s : sizes) {
      WriteCase c;
      c.method = method;
      c.size = s.stream.size();
      SCOPED_TRACE(s.name);
      expect_reads_back(c, write_file(c, s.stream), s.stream);
    }
  }
}

}  // namespace
}  // namespace corv
