// Creation of image sources: the kind follows from the file (a UIF trailer, a
// DMG or DAA container, or a plain image) or from the mount record (a track
// table).
#include <new>

#include "driver/image/decoded/decoded_single_track_source.h"
#include "driver/image/image_source.h"
#include "driver/image/layout_detecting/layout_detecting_source.h"
#include "driver/image/track_table/track_table_source.h"
#include "driver/image/uif/uif_sources.h"
#include "driver/image/uif_trailer_probe.h"
#include "shared/records/endian.h"

namespace ondrel {

ImageSource* image_source_create(const char* path) {
  switch (probe_uif_image_type(path)) {
    case kUifTypeSingleTrack:
      return create_uif_single_track_source();
    case kUifTypeTrackTable:
      return create_uif_track_table_source();
    default:
      break;
  }
  // DMG and DAA images are mounted in place: decoded on the fly.
  if (const DecodedImageKind decoded = probe_decoded_image(path); decoded != DecodedImageKind::kNone) {
    return create_decoded_source(decoded);
  }
  return new (std::nothrow) LayoutDetectingSource();
}

ImageSource* image_source_create_from_table(const corv::TrackTableView& table) {
  auto* source = new (std::nothrow) TrackTableSource();
  if (source == nullptr) return nullptr;
  if (source->open_table(table) != 0) {
    source->release();
    return nullptr;
  }
  return source;
}

std::string image_source_path(const ImageSource* source) {
  if (source == nullptr) return {};
  if (source->kind() != ImageKind::kTrackTable) return source->path();
  const auto* table = static_cast<const TrackTableSource*>(source)->table();
  if (table == nullptr) return {};
  // The description file the table came from when there is one, else the data file.
  const std::size_t word = table->bytes.size() >= corv::track_table::kHeaderSize &&
                                   corv::load_le32(table->bytes.data() +
                                                   corv::track_table::kDescriptorPathOffset.offset) != 0
                               ? corv::track_table::kDescriptorPathOffset.offset
                               : corv::track_table::kDataPathOffset.offset;
  return table->string_at_header_word(word);
}

}  // namespace ondrel
