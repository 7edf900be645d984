/*
 * Plans the files a decompress run writes from the output name, the UIF image type and the "blss"
 * section. It also rewrites a CUE sheet so that its FILE line names the new data file.
 * plan_decompress_outputs reads the section's little-endian kind, picks the extensions and cuts a
 * CCD/SUB block into its two parts. For a CUE sheet it calls rename_cue_data_file. That function
 * finds the FILE line with file_name_start and file_name_end and rebuilds the line with quoted.
 */
#include "tray/app/workers/decompress_outputs.h"

#include <cctype>
#include <string_view>

#include "shared/records/endian.h"
#include "shared/uif/tag.h"
#include "tray/app/workers/output_paths.h"

namespace corv::app {
namespace {

// The section starts with a 4-byte kind.
constexpr std::size_t kKindSize = 4;
// The offset where a kind 3 block's CCD bytes begin.
constexpr std::size_t kCcdSizesEnd = 12;  // kind, CCD size, SUB size

// Only '/' counts as a separator: "out/disc.bin" gives "disc.bin", and a path without one is
// returned whole.
std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The FILE keyword at the start of a line (after blanks): where its name
// begins, or npos.
std::size_t file_name_start(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  // Fewer than four characters after the blanks cannot hold the keyword.
  if (line.size() - pos < 4) return std::string_view::npos;
  for (std::size_t i = 0; i < 4; ++i) {
    // The keyword is matched case-insensitively, so "file" and "File" count too.
    if (std::toupper(static_cast<unsigned char>(line[pos + i])) != "FILE"[i]) return std::string_view::npos;
  }
  pos += 4;
  // The keyword must be followed by a blank, so "FILENAME x" is not taken; a line with only blanks
  // after FILE gives npos below.
  if (pos >= line.size() || !is_blank(line[pos])) return std::string_view::npos;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  return pos < line.size() ? pos : std::string_view::npos;
}

// The end of the name that starts at `pos`: past its closing quote, or the
// next blank for a name without quotes.
std::size_t file_name_end(std::string_view line, std::size_t pos) {
  // pos is inside the line, as file_name_start returned it.
  const char quote = line[pos];
  if (quote == '"' || quote == '\'') {
    for (std::size_t i = pos + 1; i < line.size(); ++i) {
      // A backslash skips the next character, so an escaped quote does not end the name.
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == quote) {
        return i + 1;
      }
    }
    return line.size();
  }
  while (pos < line.size() && !is_blank(line[pos]) && line[pos] != '\r') ++pos;
  return pos;
}

// The name in the quotes the sheet reader expects, with its quote and
// backslash characters escaped.
std::string quoted(const std::string& name, char quote) {
  // Example: a"b with quote '"' becomes "a\"b".
  std::string text(1, quote);
  for (char c : name) {
    if (c == quote || c == '\\') text += '\\';
    text += c;
  }
  text += quote;
  return text;
}

}  // namespace

std::vector<uint8_t> rename_cue_data_file(const std::vector<uint8_t>& sheet, const std::string& data_file_name) {
  const std::string_view text(reinterpret_cast<const char*>(sheet.data()), sheet.size());
  // found_line is where the FILE line starts in the sheet; name_at and name_end count from that
  // line's start.
  std::size_t found_line = std::string_view::npos, name_at = 0, name_end = 0, count = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::size_t at = file_name_start(line);
    if (at != std::string_view::npos) {
      ++count;
      found_line = start;
      name_at = at;
      name_end = file_name_end(line, at);
    }
    // On a last line without '\n', end is the text size, so start passes the size and the loop
    // ends.
    start = end + 1;
  }
  if (count != 1) return sheet;
  // A single-quoted name stays single-quoted; a double-quoted or unquoted one is written
  // double-quoted.
  const char quote = text[found_line + name_at] == '\'' ? '\'' : '"';
  // Prefix up to the name, the new quoted name, then the rest of the sheet from the old name's
  // end: FILE "old.bin" BINARY becomes FILE "disc.bin" BINARY.
  std::string renamed(text.substr(0, found_line + name_at));
  renamed += quoted(data_file_name, quote);
  renamed += text.substr(found_line + name_end);
  return std::vector<uint8_t>(renamed.begin(), renamed.end());
}

std::optional<DecompressOutputs> plan_decompress_outputs(const std::string& output_name, uint16_t image_type,
                                                         const std::optional<std::vector<uint8_t>>& blss) {
  const std::string name = cut_at_last_dot(output_name);
  DecompressOutputs out;
  // A data image has no descriptor file, and blss is not looked at.
  if (image_type != kUifTypeWithTrackTable) {
    out.data_path = name + ".iso";
    return out;
  }
  // A type 9 image needs a block holding at least its kind.
  if (!blss || blss->size() < kKindSize) return std::nullopt;
  const std::vector<uint8_t>& block = *blss;
  // The descriptor bytes after the kind, used as they are for the CUE and MDS kinds.
  const std::vector<uint8_t> rest(block.begin() + kKindSize, block.end());
  switch (load_le32(block.data())) {
    case kUifDescriptorCue:
      out.data_path = name + ".bin";
      // The sheet names only the data file's name, without a folder, because both files are
      // written from the same name.
      out.descriptors.push_back({name + ".cue", rename_cue_data_file(rest, file_name_of(out.data_path))});
      return out;
    case kUifDescriptorMds:
      out.data_path = name + ".mdf";
      out.descriptors.push_back({name + ".mds", rest});
      return out;
    case kUifDescriptorCcdSub: {
      // A kind 3 block must hold both size words.
      if (block.size() < kCcdSizesEnd) return std::nullopt;
      const uint64_t ccd_size = load_le32(block.data() + 4);
      const uint64_t sub_size = load_le32(block.data() + 8);
      // The two 32-bit sizes are added in 64 bits, so the sum cannot wrap. A 100-byte block has 88
      // bytes after the sizes, so sizes 80 and 10 are refused. Bytes left over after both parts
      // are ignored.
      if (ccd_size + sub_size > block.size() - kCcdSizesEnd) return std::nullopt;
      const auto ccd_begin = block.begin() + kCcdSizesEnd;
      const auto sub_begin = ccd_begin + std::ptrdiff_t(ccd_size);
      // An empty part gives no file; the data file is planned either way.
      if (ccd_size != 0) out.descriptors.push_back({name + ".ccd", {ccd_begin, sub_begin}});
      if (sub_size != 0) out.descriptors.push_back({name + ".sub", {sub_begin, sub_begin + std::ptrdiff_t(sub_size)}});
      out.data_path = name + ".img";
      return out;
    }
    // An NRG image is written as its data file alone.
    case kUifDescriptorNrg:
      out.data_path = name + ".nrg";
      return out;
    default:
      return std::nullopt;
  }
}

}  // namespace corv::app
