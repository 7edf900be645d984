// corvadelctl info: how the image library sees an image file.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/records/mount_request.h"
#include "tray/app/reasons/image_reasons.h"
#include "tray/cli/command_table.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/image_commands/image_command_help.h"
#include "tray/cli/image_commands/image_command_texts.h"
#include "tray/cli/image_commands/image_commands.h"
#include "tray/cli/image_commands/uif_codec_lines.h"
#include "tray/cli/json/json_writer.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/udif/zell_udif_file.h"
#include "tray/imagelib/uif/layout_mount_record.h"
#include "tray/imagelib/uif/uif_file_checks.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = image_help::kInfoSynopsis;
constexpr std::string_view kHelp = image_help::kInfoHelp;

// Gives fixed names for points 0xA0..0xA2 and otherwise writes the number into `buffer`, e.g.
// point 5 gives "5"; the result may point into `buffer`, so it is good only until that buffer is
// reused.
const char* point_name(uint8_t point, char* buffer, std::size_t size) {
  if (point == 0xA0) return "A0";
  if (point == 0xA1) return "A1";
  if (point == 0xA2) return "A2";
  std::snprintf(buffer, size, "%u", unsigned(point));
  return buffer;
}

// Prints the track table of a layout mount record as text; returns false with nothing printed when
// the record does not parse or is not in table form, leaving the error lines to the caller.
bool print_track_table(const std::vector<uint8_t>& record) {
  MountRequestView view;
  if (parse_mount_request(record.data(), record.size(), &view) != STATUS_SUCCESS || !view.is_table_form()) {
    return false;
  }
  const TrackTableView& table = view.table;
  std::printf("data file: %.*s\n", int(table.data_path.size()), table.data_path.data());
  // A sheet with a file per track: every file, where it starts in the
  // sectors laid end to end.
  if (table.has_file_list()) {
    std::printf("data files: %u\n", table.file_count);
    for (uint32_t i = 0; i < table.file_count; ++i) {
      const TrackTableView::DataFile file = table.file(i);
      std::printf("  %.*s (from byte %" PRIu64 ")\n", int(file.path.size()), file.path.data(), file.base);
    }
  }
  std::printf("description file: %.*s\n", int(table.descriptor_path.size()), table.descriptor_path.data());
  std::printf("entries: %u\n", table.entry_count);
  std::printf("%-7s %-5s %-7s %-8s %-4s %-8s %-12s %s\n", "session", "point", "adr/ctl", "address", "mode", "length",
              "file offset", "stride");
  // The rows come from entries_inside(), while the count line above prints entry_count.
  for (uint32_t i = 0; i < table.entries_inside(); ++i) {
    const ZVX_TRACK_STRUCTURE e = table.entry(i);
    char number[8];
    char address[16];
    // Minutes, seconds and frames, two digits each, e.g. 2, 5 and 70 give "02:05:70"; the 16-byte
    // buffer holds even three-digit fields.
    std::snprintf(address, sizeof address, "%02u:%02u:%02u", unsigned(e.pmin), unsigned(e.psec), unsigned(e.pframe));
    // Column widths match the header line printed above, so the rows line up under it.
    std::printf("%-7u %-5s 0x%02X    %-8s %-4u %-8u %-12" PRIu64 " %u\n", unsigned(e.session),
                point_name(e.point, number, sizeof number), unsigned(e.adr_control), address,
                unsigned(e.track_mode), e.length, e.file_offset, e.stride);
  }
  return true;
}

// The track table as JSON: {"data_file", "description_file", "entries": [{"session",
// "point" (1..99, or 160..162 for A0..A2), "adr_control", "address" ("mm:ss:ff"),
// "mode", "length", "file_offset", "stride"}]}; nullopt when the record is no table.
std::optional<std::string> track_table_json(const std::vector<uint8_t>& record) {
  // The same parse and table-form test as print_track_table, so text and JSON output accept the
  // same records.
  MountRequestView view;
  if (parse_mount_request(record.data(), record.size(), &view) != STATUS_SUCCESS || !view.is_table_form()) {
    return std::nullopt;
  }
  const TrackTableView& table = view.table;
  json::Array entries;
  for (uint32_t i = 0; i < table.entries_inside(); ++i) {
    const ZVX_TRACK_STRUCTURE e = table.entry(i);
    char address[16];
    std::snprintf(address, sizeof address, "%02u:%02u:%02u", unsigned(e.pmin), unsigned(e.psec), unsigned(e.pframe));
    // Each entry is written as its own object and added to the array as text; the point stays a
    // number here rather than the A0..A2 names of the text table.
    entries.element(json::Object()
                        .member("session", unsigned(e.session))
                        .member("point", unsigned(e.point))
                        .member("adr_control", unsigned(e.adr_control))
                        .member("address", address)
                        .member("mode", unsigned(e.track_mode))
                        .member("length", unsigned(e.length))
                        .member("file_offset", uint64_t(e.file_offset))
                        .member("stride", unsigned(e.stride))
                        .str());
  }
  // Members come in order: data_file, data_files only for a sheet with a file per track, then
  // description_file, entry_count and entries.
  json::Object object;
  object.text_member("data_file", std::string(table.data_path));
  if (table.has_file_list()) {
    json::Array files;
    for (uint32_t i = 0; i < table.file_count; ++i) {
      const TrackTableView::DataFile file = table.file(i);
      files.element(json::Object().text_member("path", std::string(file.path)).member("base", file.base).str());
    }
    object.raw_member("data_files", files.str());
  }
  return object.text_member("description_file", std::string(table.descriptor_path))
      .member("entry_count", unsigned(table.entry_count))
      .raw_member("entries", entries.str())
      .str();
}

// DMG and DAA images: the decoded image's size, or why it does not open.
bool print_decoded_image(const std::string& path, json::Object* as_json) {
  // CreateImageFile picks the reader for the file; a null reader and a failed Open both end here,
  // and standard output is flushed first so the lines already printed come before the reader's
  // failure text.
  const std::unique_ptr<ZellFile> image(CreateImageFile(path.c_str(), 0));
  if (!image || !image->Open(path.c_str(), "rb")) {
    std::fflush(stdout);
    if (image && image->FailureText() != nullptr) std::fprintf(stderr, "%s\n", image->FailureText());
    return false;
  }
  // After seeking to the end, Tell() gives the decoded image's size.
  image->Seek(0, kSeekEnd);
  // In JSON mode only the size is recorded; the undecodable-block note appears only in the text
  // output.
  if (as_json != nullptr) {
    as_json->member("image_size", uint64_t(image->Tell()));
    return true;
  }
  std::printf("image size: %" PRId64 " bytes\n", image->Tell());
  // The table opens whatever the blocks hold; reads stop at a kind nobody decodes.
  if (const auto* udif = dynamic_cast<const ZellUDIFFile*>(image.get())) {
    if (const UdifBlock* block = udif->Image().FirstUndecodableBlock()) {
      std::printf("blocks that cannot be decoded: %s (reads stop there)\n", UdifBlockKindName(block->type));
    }
  }
  return true;
}

}  // namespace

int run_info_command(int argc, char** argv) {
  // --json is the only flag this command accepts, and none takes a value.
  const ParsedArguments args = parse_arguments(argc, argv, {"--json"}, {});
  if (args.help) {
    print_help(stdout, kSynopsis, kHelp);
    return kExitSuccess;
  }
  if (args.problem) return usage_error(kSynopsis, *args.problem);
  if (args.positional.size() != 1) return usage_error(kSynopsis, "info takes one image");
  const std::string& path = args.positional[0];
  // With --json one object goes to standard output instead of the lines, and
  // only when the image reads: {"path" (+ "path_bytes"), "class", "kind",
  // "uif_type", "uif_version", "track_table" or "image_size" where they apply}.
  std::optional<json::Object> as_json;
  if (args.has("--json")) as_json.emplace();

  // The class is printed first in text mode, so it shows even when the image then fails to open;
  // in JSON mode a failure prints no object at all.
  const ImageKind kind = ClassifyImage(path.c_str(), 0);
  if (as_json) {
    as_json->text_member("path", path)
        .member("class", ImageKindName(kind))
        .member("kind", app::image_kind_plain_name(kind));
  } else {
    std::printf("class: %s (%s)\n", ImageKindName(kind), app::image_kind_plain_name(kind));
  }
  uint16_t type = 0, version = 0;
  // A UIF class whose trailer does not read adds no type lines, and it does not set a failure
  // status.
  if ((kind == ImageKind::kUIF || kind == ImageKind::kUIFImage) && IsUifImage(path.c_str(), &type, &version)) {
    if (as_json) {
      as_json->member("uif_type", unsigned(type)).member("uif_version", unsigned(version));
    } else {
      std::printf("UIF image type: %u\nUIF version: %u\n", unsigned(type), unsigned(version));
      // The codec lines appear only in text mode; the JSON object carries only the type and
      // version.
      print_uif_codec_lines(stdout, path.c_str());
    }
  }
  int status = kExitSuccess;
  // The description formats are checked by building their mount record, which also yields the
  // table to show.
  if (kind == ImageKind::kCUE || kind == ImageKind::kCCD || kind == ImageKind::kMDS || kind == ImageKind::kNRG) {
    const std::optional<std::vector<uint8_t>> record = BuildLayoutMountRecord(path.c_str());
    std::optional<std::string> table_json;
    // Only JSON mode builds the table as JSON; text mode prints it inside the test below.
    if (record && as_json) table_json = track_table_json(*record);
    if (table_json) as_json->raw_member("track_table", *table_json);
    // Fails when no record was built, or when the record is not a table for the chosen output;
    // either way two error lines go to standard error and the status is 1.
    if (!record || (as_json ? !table_json : !print_track_table(*record))) {
      print_line(stderr, image_texts::kNoTrackTable);
      print_line(stderr, app::image_problem(path));
      status = kExitFailure;
    }
  } else if (kind == ImageKind::kUDIF || kind == ImageKind::kDAA) {
    // Passing the JSON object makes the size land in it; null selects the text lines.
    if (!print_decoded_image(path, as_json ? &*as_json : nullptr)) {
      print_line(stderr, image_texts::kNotAnImage);
      status = kExitFailure;
    }
  } else if (kind != ImageKind::kUIF && kind != ImageKind::kUIFImage && !OpensAsItsClass(path.c_str())) {
    // UIF images are known by their trailer already (a protected one would
    // not open without its password), the description formats by their table.
    std::fflush(stdout);
    print_line(stderr, image_texts::kNotAnImage);
    print_line(stderr, app::image_problem(path));
    status = kExitFailure;
  }
  // The JSON object is printed only on success, so a failed image leaves standard output without a
  // half-filled object.
  if (as_json && status == kExitSuccess) print_line(stdout, as_json->str());
  std::fflush(stdout);
  return status;
}

}  // namespace corv::cli
