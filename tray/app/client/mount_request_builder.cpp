/*
 * Picks a mount request form from a path's extension and builds it. The four table extensions go
 * to their image library track-table builder; every other path must first open through the
 * classifying opener and then becomes a path-form request.
 */
#include "tray/app/client/mount_request_builder.h"

#include <cctype>

#include "shared/records/mount_request.h"
#include "tray/imagelib/ccd/build_ccd_track_table.h"
#include "tray/imagelib/cue/build_cue_track_table.h"
#include "tray/imagelib/mds/build_mds_track_table.h"
#include "tray/imagelib/nrg/build_nrg_track_table.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv::app {
namespace {

// Compares byte by byte with ASCII tolerance; casting to unsigned char keeps tolower defined for
// bytes above 127.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

struct TableExtension {
  std::string_view extension;
  MountRequestKind kind;
};
constexpr TableExtension kTableExtensions[] = {
    {"cue", MountRequestKind::kCueTable},
    {"ccd", MountRequestKind::kCcdTable},
    {"mds", MountRequestKind::kMdsTable},
    {"nrg", MountRequestKind::kNrgTable},
};

}  // namespace

MountRequestKind mount_request_kind(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A path without any '.' cannot name a table format; "disc.CUE" matches, and so does a '.'
  // anywhere in the path.
  if (dot == std::string_view::npos) return MountRequestKind::kPath;
  const std::string_view extension = path.substr(dot + 1);
  for (const TableExtension& table : kTableExtensions) {
    if (equals_ignoring_case(extension, table.extension)) return table.kind;
  }
  return MountRequestKind::kPath;
}

std::optional<std::vector<uint8_t>> build_mount_request(const std::string& path) {
  const char* text = path.c_str();
  switch (mount_request_kind(text)) {
    case MountRequestKind::kCueTable:
      return BuildCueTrackTable(text);
    case MountRequestKind::kCcdTable:
      return BuildCcdTrackTable(text);
    case MountRequestKind::kMdsTable:
      return BuildMdsTrackTable(text);
    case MountRequestKind::kNrgTable:
      return BuildNrgTrackTable(text);
    case MountRequestKind::kPath:
      break;
  }
  // Opening fails for an unreadable or unrecognised image, so no request is built for it.
  if (!OpensAsItsClass(text)) return std::nullopt;
  return build_path_mount_request(0, text);
}

}  // namespace corv::app
