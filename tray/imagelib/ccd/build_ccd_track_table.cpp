/*
 * Builds a track-table mount request from a CCD: reads its description in track-table form, then
 * packs the entries with the IMG and CCD paths.
 */
#include "tray/imagelib/ccd/build_ccd_track_table.h"

#include "tray/imagelib/ccd/ccd_description.h"

namespace corv {

std::optional<std::vector<uint8_t>> BuildCcdTrackTable(const char* ccd_path) {
  const auto disc = ReadCcdDescription(ccd_path, EntryForm::kTrackTable);
  if (!disc) return std::nullopt;
  return BuildRequestFromEntries(disc->data_path, ccd_path, disc->entries);
}

}  // namespace corv
