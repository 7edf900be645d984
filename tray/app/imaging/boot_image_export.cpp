// Boot image export: the El Torito initial entry's image of a bootable disc.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "shared/records/endian.h"
#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/output_file.h"
#include "tray/app/imaging/read_results.h"

namespace corv::app {
namespace {

// Bytes of user data in a sector. It is also the image size when a no-emulation entry gives a
// count of 0.
constexpr uint32_t kUser = 2048;
// The sector where the boot record volume descriptor is read.
constexpr uint32_t kBootRecordSector = 17;
constexpr std::size_t kBootSystemId = 7;
constexpr char kElTorito[] = "EL TORITO SPECIFICATION";
// Offset, in the boot record, of the little-endian sector number of the boot catalog.
constexpr std::size_t kCatalogPointer = 71;
// Boot catalog: validation entry (32 bytes), then the initial entry.
constexpr std::size_t kBootIndicator = 32;
constexpr std::size_t kMediaType = 33;
// Offset of the entry's count of 512-byte sectors. It is read only for media type 0.
constexpr std::size_t kSectorCount = 38;  // [512-byte sectors]
constexpr std::size_t kLoadRba = 40;
// The boot indicator of a bootable entry. The check below also accepts 0.
constexpr uint8_t kBootable = 0x88;

// Compares n bytes without regard to case, so a lowercase identifier also matches.
bool equal_ignoring_case(const uint8_t* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(a[i]) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

void export_boot_image(ImageRun& run) {
  bool ready = false;
  if (!run.drive.test_unit_ready(&ready) || !ready) return run.set_read_result(kReadResultNoDisc);
  std::vector<CDC_TOC_DESC> toc;
  if (!run.drive.read_toc(1, &toc) || toc.empty()) return run.set_read_result(kReadResultNoTrackInfo);
  if (!toc[0].is_data()) return run.set_read_result(kReadResultAudio);

  // The buffer is sized for a raw sector, and it is reused for the catalog and for every image
  // sector.
  std::vector<uint8_t> sector(2352, 0);
  if (!run.drive.read_sectors(kBootRecordSector, 1, sector.data(), sector.size()))
    return run.set_read_result(kReadResultSectorFailed);
  // Type 0 is the boot record. The helper also requires the "CD001" tag at bytes 1 to 5.
  if (!is_volume_descriptor(sector.data(), 0)) return run.set_read_result(kReadResultNotBootable);
  // The identifier must equal the text; the rest of its 32-byte field is zero.
  const std::size_t id_length = sizeof kElTorito - 1;
  // The identifier has 23 characters, so byte 30 must be zero; "EL TORITO SPECIFICATIONS" is
  // refused.
  if (!equal_ignoring_case(sector.data() + kBootSystemId, kElTorito, id_length) ||
      sector[kBootSystemId + id_length] != 0)
    return run.set_read_result(kReadResultBadBootVolume);

  const uint32_t catalog_sector = load_le32(sector.data() + kCatalogPointer);
  if (!run.drive.read_sectors(catalog_sector, 1, sector.data(), sector.size()))
    return run.set_read_result(kReadResultSectorFailed);
  const uint8_t* catalog = sector.data();
  // The validation entry must begin with header ID 1, and the initial entry at offset 32 must be
  // marked bootable (0x88) or not bootable (0).
  if (catalog[0] != 1 || (catalog[kBootIndicator] != kBootable && catalog[kBootIndicator] != 0))
    return run.set_read_result(kReadResultBadBootVolume);

  uint32_t size;
  // The low nibble picks the size. For 0 it comes from the entry's count (5 gives 2560 bytes, 0
  // gives 2048); 1 to 3 are fixed floppy sizes; any other value is refused.
  switch (catalog[kMediaType] & 0x0F) {
    case 0: {
      const uint16_t count = load_le16(catalog + kSectorCount);
      size = count == 0 ? kUser : uint32_t(count) * 512;
      break;
    }
    case 1: size = 1228800; break;
    case 2: size = 1474560; break;
    case 3: size = 2949120; break;
    default: return run.set_read_result(kReadResultBadBootVolume);
  }
  // The first 2048-byte sector of the image on the disc.
  const uint32_t load = load_le32(catalog + kLoadRba);

  OutputFile out;
  if (!out.create(run.output_write_path())) return run.set_read_result(kReadResultCannotCreate);
  // The size is rounded up to whole sectors: 1474560 bytes give 720, and 2560 bytes give 2, whose
  // last 1536 bytes are also written.
  const uint32_t sectors = (size + kUser - 1) / kUser;
  run.progress.set_range(0, sectors);
  for (uint32_t i = 0; i < sectors && !run.cancelled(); ++i) {
    // A failed read sets the sector-failed result and stops; the sectors already written stay in
    // the file.
    if (!run.drive.read_sectors(load + i, 1, sector.data(), kUser)) {
      run.set_read_result(kReadResultSectorFailed);
      break;
    }
    if (!out.write(sector.data(), kUser)) break;
    run.progress.set_position(i + 1);
  }
  if (!out.close()) run.set_read_result(kReadResultCannotCreate);
}

}  // namespace corv::app
