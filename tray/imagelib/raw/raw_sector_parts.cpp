/*
 * Computes the byte size of each part of a raw data sector in three views: the full layout for a
 * mode and form, the subset a track entry stores, and the subset READ CD flags request. The latter
 * two start from FullParts and copy a size only for the parts present, leaving the rest at 0.
 * Their total() is therefore the byte count of just that subset.
 */
#include "tray/imagelib/raw/raw_sector_parts.h"

#include "shared/cdsector/raw_sector.h"
#include "tray/imagelib/raw/zell_raw_image.h"

namespace corv {

SectorParts FullParts(uint8_t mode, bool form2) {
  SectorParts p;
  p.sync = cdsector::kSyncSize;
  p.header = cdsector::kHeaderSize;
  // Any mode other than 2 is sized as Mode 1, with no subheader. Each full layout totals 2352:
  // Mode 1 is 12+4+2048+288, Form 1 is 12+4+8+2048+280, Form 2 is 12+4+8+2324+4.
  if (mode == 2) {
    p.subheader = cdsector::kSubheaderSize;
    p.user = form2 ? cdsector::kForm2UserDataSize : cdsector::kUserDataSize;
    p.edc_ecc = form2 ? cdsector::kForm2EdcSize : cdsector::kForm1EdcEccSize;
  } else {
    p.user = cdsector::kUserDataSize;
    p.edc_ecc = cdsector::kMode1EdcEccSize;
  }
  return p;
}

SectorParts StoredParts(const ZELL_TRACK_STRUCTURE& t, uint8_t mode, bool form2) {
  const SectorParts full = FullParts(mode, form2);
  SectorParts p;
  if (t.sync_stored != zvx_track::kNotStored) p.sync = full.sync;
  if (t.header_stored != zvx_track::kNotStored) p.header = full.header;
  // For Mode 1 full.subheader is 0, so a stored-subheader flag adds nothing.
  if (t.subheader_stored != zvx_track::kNotStored) p.subheader = full.subheader;
  if (t.user_data_stored != zvx_track::kNotStored) p.user = full.user;
  if (t.edc_ecc_stored != zvx_track::kNotStored) p.edc_ecc = full.edc_ecc;
  return p;
}

SectorParts RequestedParts(uint8_t flags, uint8_t mode, bool form2) {
  const SectorParts full = FullParts(mode, form2);
  SectorParts p;
  if (flags & kPartSync) p.sync = full.sync;
  if (flags & kPartHeader) p.header = full.header;
  if (flags & kPartSubheader) p.subheader = full.subheader;
  if (flags & kPartUserData) p.user = full.user;
  if (flags & kPartEdcEcc) p.edc_ecc = full.edc_ecc;
  return p;
}

}  // namespace corv
