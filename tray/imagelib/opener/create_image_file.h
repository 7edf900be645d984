#pragma once
// The classifying opener: looks at a path (its extension and, for some
// formats, the file's contents) and makes an unopened image object of the
// right class. Tests, in order (the first that holds decides):
//  1. the path begins with "?*\" (a physical drive)      -> ZellRawCDImageFile
//  2. extension "uif" and a UIF trailer                   -> ZellUIFImageFile (type 9) / ZellUIFFile
//  3. force_cif == 1                                      -> ZellCIFFile
//  4. extension "dmg" and IsUdifImage                     -> ZellUDIFFile
//  5. IsDaaImage                                          -> ZellDAAFile
//  6. IsAppleVolume                                       -> ZellFile
//  7. extension iso, cif, bin, cue, ccd, mds, nrg, dmg    -> ISO, CIF, BIN, CUE, CCD, MDS, NRG, ZellFile
//  8. anything else                                       -> ZellCIFFile
// Extensions are the text after the last ".", compared without regard to case.
#include <cstdint>
#include <memory>
#include <string_view>

#include "tray/imagelib/file/image_kind.h"
#include "tray/imagelib/file/zell_file.h"

namespace corv {

// The class CreateImageFile makes for `path`.
ImageKind ClassifyImage(const char* path, uint8_t force_cif);

// A new, unopened image object of that class (owned by the caller), or
// nullptr when out of memory or when the class is not available in this
// build (see MakeImageFile).
ZellFile* CreateImageFile(const char* path, uint8_t force_cif);

// Whether the object CreateImageFile makes for `path` opens it for reading.
// The opener classes every path (unknown ones as CIF images), so the class
// alone does not say that the file is an image; this does.
bool OpensAsItsClass(const char* path);

// A new, unopened object of `kind`; nullptr for kNone and for classes not
// available in this build.
ZellFile* MakeImageFile(ImageKind kind);

// The extension of `path` (text after its last "."), empty when it has none.
std::string_view PathExtension(std::string_view path);

}  // namespace corv
