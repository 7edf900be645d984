/*
 * Builds the "blss" layout descriptor for a layout description by classifying the path and reading
 * the file under a size limit. MDS is copied whole, CCD gets its and its SUB file's sizes in front
 * of both files' bytes, NRG carries no bytes, and a multi-file CUE sheet is rewritten to its
 * one-file form. Any read, size or parse failure gives no descriptor, and the UIF is then written
 * without one.
 */
#include "tray/imagelib/uif/layout_descriptor.h"

#include <memory>

#include "shared/records/endian.h"
#include "shared/uif/tag.h"
#include "tray/imagelib/cue/cue_file_layout.h"
#include "tray/imagelib/cue/cue_sheet.h"
#include "tray/imagelib/nrg/description_entries.h"
#include "tray/imagelib/text/text_file.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/uif/zell_raw_byte_source.h"

namespace corv {
namespace {

// The whole file when it opens and holds at most `limit` bytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, uint64_t limit) {
  std::unique_ptr<ZellRAWFile> file(OpenRawFile(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  const uint64_t size = StreamSizeOf(*file);
  // The limit is checked before allocating, so an oversized file never produces a large buffer.
  if (size > limit) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  // An empty file gives an empty vector without calling Read.
  if (size > 0 && file->Read(bytes.data(), 1, bytes.size()) != bytes.size()) return std::nullopt;
  return bytes;
}

std::optional<LayoutDescriptor> CcdWithSub(const std::string& ccd_path) {
  const std::optional<std::vector<uint8_t>> ccd = ReadWholeFile(ccd_path, kUifMaxEmbeddedCcdAndSub);
  if (!ccd) return std::nullopt;
  std::vector<uint8_t> sub;
  const std::string sub_path = ReplaceExtension(ccd_path, ".sub");
  // Opened only to learn whether the SUB exists: a missing SUB means size 0, but one that exists
  // and cannot be read or is too large fails the whole descriptor.
  std::unique_ptr<ZellRAWFile> probe(OpenRawFile(sub_path.c_str(), "rb"));
  if (probe) {
    // Closed before ReadWholeFile opens the same path again.
    probe.reset();
    // The SUB gets what the CCD leaves of the joint limit; a 1 MiB CCD leaves 41943040 - 1048576 =
    // 40894464 bytes. The CCD is already within the limit, so the subtraction cannot wrap.
    std::optional<std::vector<uint8_t>> read = ReadWholeFile(sub_path, kUifMaxEmbeddedCcdAndSub - ccd->size());
    if (!read) return std::nullopt;  // too large together, or unreadable
    sub = std::move(*read);
  }
  LayoutDescriptor out;
  out.kind = kUifDescriptorCcdSub;
  // Eight-byte prefix: CCD size at 0 and SUB size at 4, little-endian; both fit 32 bits since
  // together they are at most 40 MiB.
  out.bytes.resize(8);
  store_le32(out.bytes.data(), uint32_t(ccd->size()));
  store_le32(out.bytes.data() + 4, uint32_t(sub.size()));
  out.bytes.insert(out.bytes.end(), ccd->begin(), ccd->end());
  out.bytes.insert(out.bytes.end(), sub.begin(), sub.end());
  return out;
}

std::optional<LayoutDescriptor> WholeFileAs(uint32_t kind, const std::string& path) {
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, kUifMaxEmbeddedDescriptor);
  if (!bytes) return std::nullopt;
  return LayoutDescriptor{kind, std::move(*bytes)};
}

// The sheet; a sheet with several data files as the one-file sheet of the
// same disc, since the stream it describes is its files joined.
std::optional<LayoutDescriptor> CueSheetDescriptor(const std::string& path) {
  std::optional<LayoutDescriptor> sheet = WholeFileAs(kUifDescriptorCue, path);
  if (!sheet) return std::nullopt;
  CueSheet parsed;
  const std::string_view text(reinterpret_cast<const char*>(sheet->bytes.data()), sheet->bytes.size());
  // A sheet that does not parse, or names a single data file, is embedded exactly as read; only a
  // parsed multi-file sheet is rewritten.
  if (!ParseCueText(text, FolderOf(path), CueDialect::kBuilder, &parsed) || !parsed.IsMultiFile()) return sheet;
  const std::optional<CueFileLayout> layout = LayOutCueFiles(parsed);
  // Once a sheet is known to be multi-file, failing to lay out or rewrite it gives no descriptor
  // rather than the multi-file text.
  if (!layout) return std::nullopt;
  const std::optional<std::string> one_file = OneFileCueText(text, *layout);
  if (!one_file) return std::nullopt;
  sheet->bytes.assign(one_file->begin(), one_file->end());
  return sheet;
}

}  // namespace

std::optional<LayoutDescriptor> ReadLayoutDescriptor(const char* layout_path) {
  // Dispatch follows the classifier's kind, not the extension.
  switch (ClassifyImage(layout_path, 0)) {
    case ImageKind::kMDS: return WholeFileAs(kUifDescriptorMds, layout_path);
    case ImageKind::kCCD: return CcdWithSub(layout_path);
    case ImageKind::kNRG: return LayoutDescriptor{kUifDescriptorNrg, {}};
    case ImageKind::kCUE: return CueSheetDescriptor(layout_path);
    default: return std::nullopt;
  }
}

}  // namespace corv
