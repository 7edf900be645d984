/*
 * Picks an image class for a path and creates it. ClassifyImage tests, in order, the drive prefix,
 * a UIF trailer, the force flag, UDIF, DAA and Apple volumes, then the extension table, and falls
 * back to CIF. CreateImageFile passes that kind to MakeImageFile. OpensAsItsClass checks the
 * choice by opening and closing the created object.
 */
#include "tray/imagelib/opener/create_image_file.h"

#include <cstring>
#include <memory>

#include "tray/imagelib/opener/apple_volume.h"
#include "tray/imagelib/opener/format_probes.h"
#include "tray/imagelib/text/token_readers.h"

namespace corv {
namespace {

// Name prefix of a physical drive.
constexpr char kDrivePrefix[] = "?*\\";
// A UIF trailer whose type equals this value selects the multi-track kind, and any other type
// selects plain UIF.
constexpr uint16_t kUifMultiTrack = 9;

struct ExtensionKind {
  const char* extension;
  ImageKind kind;
};
constexpr ExtensionKind kByExtension[] = {
    {"iso", ImageKind::kISO}, {"cif", ImageKind::kCIF}, {"bin", ImageKind::kBIN}, {"cue", ImageKind::kCUE},
    {"ccd", ImageKind::kCCD}, {"mds", ImageKind::kMDS}, {"nrg", ImageKind::kNRG}, {"dmg", ImageKind::kPlain},
};

}  // namespace

std::string_view PathExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // Returns the text after the last dot, without the dot. "disc.ISO" gives "ISO", and a path with
  // no dot gives an empty view that matches no table entry.
  return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}

ImageKind ClassifyImage(const char* path, uint8_t force_cif) {
  if (path == nullptr) return ImageKind::kCIF;
  if (std::strncmp(path, kDrivePrefix, sizeof kDrivePrefix - 1) == 0) return ImageKind::kRawCDImage;
  const std::string_view extension = PathExtension(path);
  uint16_t uif_type = 0;
  if (EqualsIgnoreCase(extension, "uif") && HasUifTrailer(path, &uif_type))
    return uif_type == kUifMultiTrack ? ImageKind::kUIFImage : ImageKind::kUIF;
  // Forcing CIF takes effect only after the drive and UIF checks, so those kinds still win.
  if (force_cif == 1) return ImageKind::kCIF;
  if (EqualsIgnoreCase(extension, "dmg") && IsUdifImage(path)) return ImageKind::kUDIF;
  if (IsDaaImage(path)) return ImageKind::kDAA;
  if (IsAppleVolume(path)) return ImageKind::kPlain;
  // Comparison ignores case. A "dmg" path reaches this table only when it is not UDIF, and it then
  // maps to the plain reader.
  for (const ExtensionKind& e : kByExtension) {
    if (EqualsIgnoreCase(extension, e.extension)) return e.kind;
  }
  return ImageKind::kCIF;
}

ZellFile* CreateImageFile(const char* path, uint8_t force_cif) { return MakeImageFile(ClassifyImage(path, force_cif)); }

bool OpensAsItsClass(const char* path) {
  const std::unique_ptr<ZellFile> image(CreateImageFile(path, 0));
  if (!image || !image->Open(path, "rb")) return false;
  image->Close();
  return true;
}

}  // namespace corv
