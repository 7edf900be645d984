/*
 * Chooses the failure text shown for a finished image run from its two result codes.
 */
#include "tray/app/imaging/read_results.h"

namespace corv::app {

std::string_view image_run_failure_text(uint32_t read_result, uint32_t uif_result) {
  // Any nonzero UIF result wins over the read result; codes 3 and 4 have texts of their own, and
  // every other nonzero code gets the compression text.
  if (uif_result != 0) {
    switch (uif_result) {
      case 3: return "Occur error when reading source file.";
      case 4: return "Occur error when generating MD5 checksum.";
      default: return "Occur error when compressing file.";
    }
  }
  switch (read_result) {
    case kReadResultNoDisc: return "No CD in CD-ROM";
    case kReadResultNoTrackInfo: return "Can not read CD track information";
    case kReadResultAudio: return "It's Audio CD";
    case kReadResultSectorFailed: return "Failed to Read CD Sector";
    case kReadResultCannotCreate: return "Can not create output file";
    case kReadResultNotBootable: return "Can't found boot volume,this is nonbootable CD!";
    case kReadResultBadBootVolume: return "Unknown or Invalid boot volume";
    // kReadResultOk and kReadResultNoWriter both land here.
    default: return "Failed to make ISO!";
  }
}

}  // namespace corv::app
