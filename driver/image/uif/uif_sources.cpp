/*
 * Factories for both UIF source kinds; nothrow new turns an allocation failure into a null return.
 */
#include "driver/image/uif/uif_sources.h"

#include <new>

#include "driver/image/uif/uif_single_track_source.h"
#include "driver/image/uif/uif_track_table_source.h"

namespace ondrel {

ImageSource* create_uif_single_track_source() { return new (std::nothrow) UifSingleTrackSource(); }

ImageSource* create_uif_track_table_source() { return new (std::nothrow) UifTrackTableSource(); }

}  // namespace ondrel
