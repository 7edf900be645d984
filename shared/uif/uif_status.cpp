/*
 * Turns each UifStatus value into a short lower-case English phrase for logs and error messages;
 * every phrase is a string literal, so the returned pointer needs no freeing.
 */
#include "shared/uif/uif_status.h"

namespace corv {

const char* uif_status_name(UifStatus status) {
  // The switch names every enumerator and has no default, so compilers that warn on unhandled
  // enumerators will flag a new UifStatus value that is left out here.
  switch (status) {
    case UifStatus::kOk: return "ok";
    case UifStatus::kTooShort: return "file too short";
    case UifStatus::kBadSignature: return "bad signature";
    case UifStatus::kUnsupportedVersion: return "unsupported version";
    case UifStatus::kBadImageType: return "bad image type";
    case UifStatus::kBadUnitSize: return "unit size below last-unit bytes";
    case UifStatus::kBadTagAreaOffset: return "bad tag area offset";
    case UifStatus::kBadTagAreaLength: return "bad tag area length";
    case UifStatus::kBadMethod: return "unsupported method";
    case UifStatus::kPasswordRequired: return "password required";
    case UifStatus::kNoPasswordCheck: return "no password check tag";
    case UifStatus::kWrongPassword: return "wrong password";
    case UifStatus::kNoBlockTable: return "no block table";
    case UifStatus::kBlockTableShort: return "block table decodes short";
    case UifStatus::kNoTrackTable: return "no track table";
    case UifStatus::kNoSection: return "no such section";
    case UifStatus::kSectionCorrupt: return "section corrupt";
    case UifStatus::kNoRecord: return "no record for unit";
    case UifStatus::kBlockNotStored: return "block not stored";
    case UifStatus::kBlockCorrupt: return "block corrupt";
    case UifStatus::kDigestMismatch: return "digest mismatch";
    case UifStatus::kStopped: return "stopped";
    case UifStatus::kReadFailed: return "read failed";
    case UifStatus::kOutOfMemory: return "out of memory";
    case UifStatus::kTooLarge: return "larger than a reader decodes";
  }
  // Reached only for a value outside the enumerators, such as an arbitrary byte cast to UifStatus,
  // because each listed case returns.
  return "unknown";
}

}  // namespace corv
