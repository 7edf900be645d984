#pragma once
// Checks shared by the reader tests: the 2048-byte stream against the
// fixture's user data, and the layout an image adopted.
#include <cstdint>
#include <string>
#include <vector>

#include "tray/imagelib/layout/zell_image_file.h"

namespace corv::testing {

// Expects stream sectors first .. first + count - 1 to hold the fixture's
// user data of those LBAs (read in one call from the sector's start).
void ExpectUserDataInStream(ZellFile& image, int32_t first, uint32_t count);

// The entries of the layout the image adopted (empty when there is none).
std::vector<ZELL_TRACK_STRUCTURE> AdoptedEntries(const ZellImageFile& image);
// The adopted layout's data and description paths.
struct LayoutPaths {
  std::string data, description;
};
LayoutPaths AdoptedPaths(const ZellImageFile& image);

}  // namespace corv::testing
