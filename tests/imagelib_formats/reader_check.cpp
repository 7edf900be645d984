/*
 * Helpers for the reader tests. ExpectUserDataInStream reads a ZellFile's 2048-byte stream in one
 * call and compares each slice with the fixture's UserData. AdoptedEntries and AdoptedPaths copy
 * an image's layout through LayoutBytes and parse it with ParseDiscLayout; they return empty
 * results when the copy or the parse fails.
 */
#include "tests/imagelib_formats/reader_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shared/records/endian.h"
#include "tests/support/fixture_disc.h"

namespace corv::testing {

namespace {

std::vector<uint8_t> LayoutBytes(const ZellImageFile& image) {
  std::vector<uint8_t> bytes(image.LayoutSize());
  if (bytes.size() < 4) return {};
  // The buffer's own size goes little-endian into its first four bytes before CopyLayout fills it;
  // a LayoutSize under 4 cannot hold that, so it yields an empty vector.
  store_le32(bytes.data(), uint32_t(bytes.size()));
  if (!image.CopyLayout(bytes.data())) return {};
  return bytes;
}

}  // namespace

void ExpectUserDataInStream(ZellFile& image, int32_t first, uint32_t count) {
  std::vector<uint8_t> got(std::size_t(count) * 2048);
  ASSERT_EQ(image.Seek(int64_t(first) * 2048, 0), 0);
  ASSERT_EQ(image.Read(got.data(), got.size()), got.size());
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> want = UserData(first + int32_t(i));
    ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin() + std::ptrdiff_t(i) * 2048))
        << "stream sector " << first + int32_t(i);
  }
}

std::vector<ZELL_TRACK_STRUCTURE> AdoptedEntries(const ZellImageFile& image) {
  const std::vector<uint8_t> bytes = LayoutBytes(image);
  DiscLayoutView view;
  if (bytes.empty() || !ParseDiscLayout(bytes.data(), bytes.size(), &view)) return {};
  std::vector<ZELL_TRACK_STRUCTURE> entries;
  // Stops at the first entry that entry_inside rejects, so only entries wholly inside the buffer
  // are returned.
  for (uint32_t i = 0; i < view.entry_count && view.entry_inside(i); ++i) entries.push_back(view.entry(i));
  return entries;
}

LayoutPaths AdoptedPaths(const ZellImageFile& image) {
  const std::vector<uint8_t> bytes = LayoutBytes(image);
  DiscLayoutView view;
  if (bytes.empty() || !ParseDiscLayout(bytes.data(), bytes.size(), &view)) return {};
  return {std::string(view.data_path), std::string(view.description_path)};
}

}  // namespace corv::testing
