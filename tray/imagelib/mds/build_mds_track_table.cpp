/*
 * Builds a table-form request from an MDS file and the data file it names.
 */
#include "tray/imagelib/mds/build_mds_track_table.h"

#include "tray/imagelib/mds/mds_description.h"

namespace corv {

std::optional<std::vector<uint8_t>> BuildMdsTrackTable(const char* mds_path) {
  // The track-table form keeps the entry's ZERO byte in byte 7.
  const auto disc = ReadMdsDescription(mds_path, EntryForm::kTrackTable);
  if (!disc) return std::nullopt;
  return BuildRequestFromEntries(disc->data_path, mds_path, disc->entries);
}

}  // namespace corv
