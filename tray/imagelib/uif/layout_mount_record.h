#pragma once
// The mount record the UIF writer embeds for a layout description, built the
// way the driver client builds a mount request for that path: "cue", "ccd",
// "mds" and "nrg" (the text after the last ".", any case) through their
// track-table builders (table form); any other path in the path form after
// the classifying opener has opened it once for reading.
//
// This lives beside the writer rather than calling the driver client's
// request builder because the image library sits below the tray program's
// client layer; the dispatch is the same.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv {

// The MOUNT_REQUEST bytes, or nothing when none can be built.
std::optional<std::vector<uint8_t>> BuildLayoutMountRecord(const char* path);

// The TRACK_TABLE carried by a table-form request (its first header word
// bytes from offset 9) and the data file path it names. Nothing for a path-
// form request or a table whose header or data path lie outside the record.
// A multi-file request gives its table as a plain one (the file list's
// header words zeroed: the entries' offsets are those of the joined files,
// which is the stream a UIF holds) and every data file in data_files.
struct EmbeddedTrackTable {
  std::vector<uint8_t> table;
  std::string data_path;
  std::vector<std::string> data_files;  // the data files in order; data_path alone for one
};
std::optional<EmbeddedTrackTable> TrackTableOfRecord(const std::vector<uint8_t>& record);

}  // namespace corv
