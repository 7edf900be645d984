#pragma once
// The class of an image object, as a value: what the classifying opener would
// create for a path, and what an object reports about itself. Callers that
// branch on the class (the compressor, the UIF writer) ask for it instead of
// inspecting the type.
namespace corv {

enum class ImageKind {
  kNone,          // no object (allocation failed, or not an image object)
  kRawCDImage,    // ZellRawCDImageFile: a physical drive
  kUIFImage,      // ZellUIFImageFile: UIF container holding a multi-track CD
  kUIF,           // ZellUIFFile: UIF container holding a data image
  kCIF,           // ZellCIFFile
  kUDIF,          // ZellUDIFFile
  kDAA,           // ZellDAAFile
  kPlain,         // ZellFile used as it is
  kISO,           // ZellISOFile
  kBIN,           // ZellBINFile
  kCUE,           // ZellCUEFile
  kLayoutImage,   // ZellImageFile used as it is
  kCCD,           // ZellCCDImageFile
  kMDS,           // ZellMDSImageFile
  kNRG,           // ZellNRGImageFile
};

// The class name, e.g. "ZellISOFile"; "none" for kNone.
const char* ImageKindName(ImageKind kind);

// True for ZellCUEFile and every class derived from it.
bool IsCueFamily(ImageKind kind);
// True for ZellImageFile and every class derived from it.
bool IsLayoutImageFamily(ImageKind kind);

}  // namespace corv
