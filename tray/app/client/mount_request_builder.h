#pragma once
// The MOUNT_REQUEST the driver client sends for an image path, chosen by the
// path's extension: the characters after the last '.' of the whole path,
// compared without regard to case (a '.' in a folder name counts too, so
// "/my.images/disc" has the extension "images/disc").
//
//   "cue", "ccd", "mds", "nrg"   table form, built from the description by the
//                                image library's track-table builder
//   anything else, or no '.'     path form, after the image library's
//                                classifying opener has opened the image once
//                                for reading ("rb") as a check
//
// The path form is strlen(path) + 13 bytes: length, drive identifier 0, form
// 0, the path and its NUL, three zero bytes. The drive identifier of either
// form is 0; the mount operation fills it in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corv::app {

enum class MountRequestKind { kCueTable, kCcdTable, kMdsTable, kNrgTable, kPath };

// Which request a path gets.
MountRequestKind mount_request_kind(std::string_view path);

// The request, or nothing when the table cannot be built or the image not
// opened.
std::optional<std::vector<uint8_t>> build_mount_request(const std::string& path);

}  // namespace corv::app
