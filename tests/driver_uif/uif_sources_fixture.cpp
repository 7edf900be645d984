/*
 * Opens the driver's UIF sources and checks that they deliver a known stream, both through
 * read_bytes and through SCSI commands on a drive with the source mounted. open_uif picks the
 * source by image type and sets any password before open. When open fails, it reports the source's
 * own open status by name and releases the source. The checks compare every delivered byte with
 * the stream the file was written from, so the source passed in must already be open.
 */
#include "tests/driver_uif/uif_sources_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/image/uif/uif_single_track_source.h"
#include "driver/image/uif/uif_sources.h"
#include "driver/image/uif/uif_track_table_source.h"
#include "shared/records/endian.h"
#include "shared/uif/uif_status.h"
#include "tests/driver_uif/drive_reads.h"

namespace ondrel::uif_test {

namespace {

// The downcast goes by kind(): anything that is not kUifSingleTrack is treated as the track-table
// source, so only the two UIF kinds may be passed here.
corv::UifStatus open_failure(const ImageSource& source) {
  if (source.kind() == ImageKind::kUifSingleTrack) {
    return static_cast<const UifSingleTrackSource&>(source).open_failure();
  }
  return static_cast<const UifTrackTableSource&>(source).open_failure();
}

// Copies n bytes starting at `at`; the caller keeps at + n within b.
Bytes slice(const Bytes& b, size_t at, size_t n) {
  return Bytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}

}  // namespace

ImageSource* open_uif(uint16_t image_type, const std::string& path, const std::string& password) {
  // Any type other than 8, not just 9, gets the track-table source.
  ImageSource* source = image_type == 8 ? create_uif_single_track_source() : create_uif_track_table_source();
  if (source == nullptr) {
    ADD_FAILURE() << "no memory";
    return nullptr;
  }
  // With an empty password set_uif_password is never called, so unprotected files are opened
  // without any password call.
  if (!password.empty()) {
    EXPECT_EQ(source->set_uif_password(password.c_str()), 0u);
  }
  // The source is released here on failure, so callers get either an opened source or null.
  if (source->open(path.c_str()) != 0) {
    ADD_FAILURE() << "open failed: " << corv::uif_status_name(open_failure(*source));
    source->release();
    return nullptr;
  }
  return source;
}

void expect_read_bytes_deliver(ImageSource& source, const Bytes& stream) {
  ASSERT_EQ(source.size(), int64_t(stream.size()));
  // 70001 bytes: pieces start and end at odd places inside units and blocks.
  constexpr uint32_t kPiece = 70001;
  Bytes got(kPiece + 16);
  for (size_t at = 0; at < stream.size(); at += kPiece) {
    // The last piece is shorter: a 150000-byte stream gives pieces at 0, 70001 and 140002, and the
    // last wants 9998 bytes although kPiece is asked for.
    const size_t want = std::min<size_t>(kPiece, stream.size() - at);
    uint32_t bytes = 0;
    ASSERT_EQ(source.read_bytes(int64_t(at), got.data(), kPiece, &bytes), 0u);
    ASSERT_EQ(bytes, want) << "at " << at;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + std::ptrdiff_t(want), stream.begin() + std::ptrdiff_t(at)))
        << "at " << at;
  }
  // Starting from 99 proves that read_bytes wrote 0 rather than leaving the count untouched.
  uint32_t bytes = 99;
  EXPECT_EQ(source.read_bytes(int64_t(stream.size()), got.data(), 10, &bytes), 0u);
  EXPECT_EQ(bytes, 0u);
  // A negative offset must fail with 1; the count is not checked after it.
  EXPECT_EQ(source.read_bytes(-1, got.data(), 10, &bytes), 1u);
}

void expect_single_track_commands_deliver(ImageSource* source, const Bytes& stream) {
  DriveContext drive;
  mount(drive, source);
  // n counts only whole 2048-byte sectors, so a trailing partial sector is never read here.
  const uint32_t n = uint32_t(stream.size() / 2048);
  if (n > 0) {
    const CommandResult capacity = read_capacity(drive);
    ASSERT_TRUE(capacity.ok());
    // READ CAPACITY returns the last LBA big-endian, hence n - 1.
    EXPECT_EQ(corv::load_be32(capacity.data.data()), n - 1);
  }
  for (uint32_t lba = 0; lba < n; lba += 32) {
    // 32 sectors of 2048 bytes make 64 KiB per command; the last command takes the remainder.
    const uint16_t count = uint16_t(std::min<uint32_t>(32, n - lba));
    const CommandResult r = read10(drive, lba, count);
    ASSERT_TRUE(r.ok()) << "READ (10) at " << lba;
    ASSERT_EQ(r.data, slice(stream, size_t(lba) * 2048, size_t(count) * 2048)) << "READ (10) at " << lba;
  }
  // Whole raw sectors: the user data sits after sync and header.
  const uint32_t first = n / 2, count = std::min<uint32_t>(n - first, 5);
  // count is 0 only when n is 0; for example n = 41 gives first = 20 and count = 5.
  if (count > 0) {
    const CommandResult r = read_cd(drive, 0, first, count, 0xF8, count * 2352);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.data.size(), size_t(count) * 2352);
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(slice(r.data, size_t(i) * 2352 + 16, 2048), slice(stream, size_t(first + i) * 2048, 2048));
    }
  }
  // LBA n is one past the last sector, so it must fail with the streaming read-error sense.
  const CommandResult past = read10(drive, n, 1);
  EXPECT_FALSE(past.ok());
  EXPECT_EQ(past.sense, sense::kReadErrorStreaming);
}

void expect_table_commands_deliver(ImageSource* source, const TableDisc& disc) {
  DriveContext drive;
  mount(drive, source);
  const uint32_t total = disc.data_sectors + disc.audio_sectors;
  const CommandResult capacity = read_capacity(drive);
  ASSERT_TRUE(capacity.ok());
  EXPECT_EQ(corv::load_be32(capacity.data.data()), total - 1);
  for (uint32_t lba = 0; lba < disc.data_sectors; lba += 32) {
    const uint16_t count = uint16_t(std::min<uint32_t>(32, disc.data_sectors - lba));
    const CommandResult r = read10(drive, lba, count);
    ASSERT_TRUE(r.ok()) << "READ (10) at " << lba;
    ASSERT_EQ(r.data, slice(disc.stream, size_t(lba) * 2048, size_t(count) * 2048)) << "READ (10) at " << lba;
  }
  const size_t audio_start = size_t(disc.data_sectors) * 2048;
  // Audio goes in 8-sector READ CD commands with flags 0x10, each sector returned as all 2352
  // stored bytes and compared with the stream after the data area.
  for (uint32_t i = 0; i < disc.audio_sectors; i += 8) {
    const uint32_t count = std::min<uint32_t>(8, disc.audio_sectors - i);
    const CommandResult r = read_cd(drive, 1, disc.data_sectors + i, count, 0x10, count * 2352);
    ASSERT_TRUE(r.ok()) << "READ CD at audio sector " << i;
    ASSERT_EQ(r.data, slice(disc.stream, audio_start + size_t(i) * 2352, size_t(count) * 2352));
  }
}

}  // namespace ondrel::uif_test
