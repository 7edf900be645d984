#pragma once
// Why an image cannot be used, as one line: the image file itself (missing,
// a folder, unreadable), a data file its description names (a CUE sheet's
// data file, an MDS's MDF, a CCD's IMG), or, when every file reads, that it
// is no disc image of a kind this program reads. And the plain name of each
// image class, shown beside the class name.
#include <optional>
#include <string>

#include "tray/imagelib/file/image_kind.h"

namespace corv::app {

std::string image_problem(const std::string& path);

// Only the data files a description names (a SUB file is optional and not
// counted): the line for the first that cannot be used, or nothing.
std::optional<std::string> data_file_problem(const std::string& description_path);

// "ISO 9660 image", "CUE sheet", ...: what a user calls a file of this class.
const char* image_kind_plain_name(ImageKind kind);

}  // namespace corv::app
