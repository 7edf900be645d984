// The factory behind CreateImageFile: one object per class of the family.
#include <new>

#include "tray/imagelib/ccd/zell_ccd_image_file.h"
#include "tray/imagelib/daa/zell_daa_file.h"
#include "tray/imagelib/cue/zell_cue_file.h"
#include "tray/imagelib/iso/zell_bin_file.h"
#include "tray/imagelib/iso/zell_cif_file.h"
#include "tray/imagelib/iso/zell_iso_file.h"
#include "tray/imagelib/layout/zell_image_file.h"
#include "tray/imagelib/mds/zell_mds_image_file.h"
#include "tray/imagelib/nrg/zell_nrg_image_file.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/rawcd/zell_raw_cd_image_file.h"
#include "tray/imagelib/udif/zell_udif_file.h"
#include "tray/imagelib/uif/zell_uif_file.h"
#include "tray/imagelib/uif/zell_uif_image_file.h"

namespace corv {

// Maps each ImageKind to a fresh heap object of its class; nothing is opened here. Allocation uses
// nothrow new, so running out of memory yields nullptr instead of an exception. The caller owns a
// non-null result and must delete it.
ZellFile* MakeImageFile(ImageKind kind) {
  switch (kind) {
    case ImageKind::kPlain: return new (std::nothrow) ZellFile;
    case ImageKind::kISO: return new (std::nothrow) ZellISOFile;
    case ImageKind::kBIN: return new (std::nothrow) ZellBINFile;
    case ImageKind::kCIF: return new (std::nothrow) ZellCIFFile;
    case ImageKind::kCUE: return new (std::nothrow) ZellCUEFile;
    // The layout-image kind is served by ZellImageFile, whose name does not follow the kind's
    // name.
    case ImageKind::kLayoutImage: return new (std::nothrow) ZellImageFile;
    case ImageKind::kCCD: return new (std::nothrow) ZellCCDImageFile;
    case ImageKind::kMDS: return new (std::nothrow) ZellMDSImageFile;
    case ImageKind::kNRG: return new (std::nothrow) ZellNRGImageFile;
    case ImageKind::kUIF: return new (std::nothrow) ZellUIFFile;
    case ImageKind::kUIFImage: return new (std::nothrow) ZellUIFImageFile;
    case ImageKind::kUDIF: return new (std::nothrow) ZellUDIFFile;
    case ImageKind::kDAA: return new (std::nothrow) ZellDAAFile;
    case ImageKind::kRawCDImage: return new (std::nothrow) ZellRawCDImageFile;
    // kNone names no class, so there is nothing to make.
    case ImageKind::kNone:
      return nullptr;
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer; that also
  // yields nullptr.
  return nullptr;
}

}  // namespace corv
