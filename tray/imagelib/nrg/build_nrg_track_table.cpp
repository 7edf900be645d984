/*
 * Reads the NRG chunk chain in track-table form and packs the entries into a table-form request,
 * with the NRG file named as both paths.
 */
#include "tray/imagelib/nrg/build_nrg_track_table.h"

#include "tray/imagelib/nrg/description_entries.h"
#include "tray/imagelib/nrg/nrg_description.h"

namespace corv {

std::optional<std::vector<uint8_t>> BuildNrgTrackTable(const char* nrg_path) {
  const auto entries = ReadNrgDescription(nrg_path, EntryForm::kTrackTable);
  if (!entries) return std::nullopt;
  return BuildRequestFromEntries(nrg_path, nrg_path, *entries);
}

}  // namespace corv
