/*
 * Maps image kinds to their class names and sorts them into the layout-image and CUE families.
 */
#include "tray/imagelib/file/image_kind.h"

namespace corv {

const char* ImageKindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::kNone: return "none";
    case ImageKind::kRawCDImage: return "ZellRawCDImageFile";
    case ImageKind::kUIFImage: return "ZellUIFImageFile";
    case ImageKind::kUIF: return "ZellUIFFile";
    case ImageKind::kCIF: return "ZellCIFFile";
    case ImageKind::kUDIF: return "ZellUDIFFile";
    case ImageKind::kDAA: return "ZellDAAFile";
    case ImageKind::kPlain: return "ZellFile";
    case ImageKind::kISO: return "ZellISOFile";
    case ImageKind::kBIN: return "ZellBINFile";
    case ImageKind::kCUE: return "ZellCUEFile";
    case ImageKind::kLayoutImage: return "ZellImageFile";
    case ImageKind::kCCD: return "ZellCCDImageFile";
    case ImageKind::kMDS: return "ZellMDSImageFile";
    case ImageKind::kNRG: return "ZellNRGImageFile";
  }
  // Reached only for a value that is none of the enumerators.
  return "none";
}

// The layout family is ZellImageFile plus the CCD, MDS, NRG, UIF-CD and raw-drive kinds; kUIF,
// kCUE and the remaining kinds fall outside it.
bool IsLayoutImageFamily(ImageKind kind) {
  switch (kind) {
    case ImageKind::kLayoutImage:
    case ImageKind::kCCD:
    case ImageKind::kMDS:
    case ImageKind::kNRG:
    case ImageKind::kUIFImage:
    case ImageKind::kRawCDImage:
      return true;
    default:
      return false;
  }
}

// The CUE family is kCUE together with the whole layout family.
bool IsCueFamily(ImageKind kind) { return kind == ImageKind::kCUE || IsLayoutImageFamily(kind); }

}  // namespace corv
