/*
 * Builds the mount record the UIF writer embeds for a layout path, and takes the track table back
 * out of such a record. BuildLayoutMountRecord picks a track-table builder by extension, or else
 * checks that the path opens as an image and builds a path-form request. TrackTableOfRecord parses
 * a record, keeps only the table form, and turns a multi-file table into a plain one plus the list
 * of data files.
 */
#include "tray/imagelib/uif/layout_mount_record.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "shared/records/data_file_list.h"
#include "shared/records/mount_request.h"
#include "tray/imagelib/ccd/build_ccd_track_table.h"
#include "tray/imagelib/cue/build_cue_track_table.h"
#include "tray/imagelib/mds/build_mds_track_table.h"
#include "tray/imagelib/nrg/build_nrg_track_table.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv {
namespace {

bool ExtensionIs(std::string_view path, std::string_view wanted) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = path.substr(dot + 1);
  // Only the text after the last dot counts: "disc.cue.bak" has extension "bak" and matches no
  // builder.
  if (extension.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // Only the path side is lowered, so `wanted` must be lower case; "DISC.CUE" matches "cue".
    if (std::tolower(static_cast<unsigned char>(extension[i])) != wanted[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildLayoutMountRecord(const char* path) {
  if (ExtensionIs(path, "cue")) return BuildCueTrackTable(path);
  if (ExtensionIs(path, "ccd")) return BuildCcdTrackTable(path);
  if (ExtensionIs(path, "mds")) return BuildMdsTrackTable(path);
  if (ExtensionIs(path, "nrg")) return BuildNrgTrackTable(path);
  std::unique_ptr<ZellFile> image(CreateImageFile(path, 0));
  // The open is only a probe; the image is closed at once and the request carries just the path.
  if (!image || !image->Open(path, "rb")) return std::nullopt;
  image->Close();
  return build_path_mount_request(0, path);
}

std::optional<EmbeddedTrackTable> TrackTableOfRecord(const std::vector<uint8_t>& record) {
  MountRequestView view;
  if (parse_mount_request(record.data(), record.size(), &view) != STATUS_SUCCESS) return std::nullopt;
  if (!view.is_table_form()) return std::nullopt;
  EmbeddedTrackTable out;
  out.table.assign(view.table.bytes, view.table.bytes + view.table.table_length);
  out.data_path = std::string(view.table.data_path);
  if (view.table.has_file_list()) {
    // Paths are copied out while the file list's header words still point to it.
    for (uint32_t i = 0; i < view.table.file_count; ++i) out.data_files.emplace_back(view.table.file(i).path);
    // Zeroing the file count and list offset makes the table read as a single-file one; its
    // entries' offsets already index the joined stream.
    std::fill_n(out.table.begin() + data_file_list::kFileCount.offset, data_file_list::kFileCount.width, 0);
    std::fill_n(out.table.begin() + data_file_list::kListOffset.offset, data_file_list::kListOffset.width, 0);
  } else {
    out.data_files.push_back(out.data_path);
  }
  return out;
}

}  // namespace corv
