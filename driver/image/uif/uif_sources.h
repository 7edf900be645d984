#pragma once
// Creation of the UIF image sources, for image_source_create: a UIF trailer
// of image type 8 makes kind 4, type 9 kind 5. The source is created closed
// with one reference; null only when memory runs out.
#include "driver/image/image_source.h"

namespace ondrel {

ImageSource* create_uif_single_track_source();
ImageSource* create_uif_track_table_source();

}  // namespace ondrel
