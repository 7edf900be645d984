#pragma once
// Outcome of every UIF format operation. Each way a file can fail to be a
// readable UIF has its own value, so callers and tests can tell them apart.
#include <cstdint>

namespace corv {

enum class UifStatus : uint8_t {
  kOk = 0,
  // The trailer and the version rules.
  kTooShort,            // the file is not longer than the 64-byte trailer
  kBadSignature,        // the trailer does not start with "bbis"
  kUnsupportedVersion,  // version above 4
  kBadImageType,        // neither 8 nor 9, or not the type the reader expects
  kBadUnitSize,         // unit size below the last unit's bytes
  kBadTagAreaOffset,    // tag area offset beyond file size - 64
  kBadTagAreaLength,    // the tag area does not start before the trailer
  kBadMethod,           // method above 2 (version 3 and later)
  // Keys.
  kPasswordRequired,    // protected file and no password to try
  kNoPasswordCheck,     // protected file without a readable 64-byte "bsdr" tag
  kWrongPassword,
  // Tags.
  kNoBlockTable,        // no "blhr" tag with at least one record
  kBlockTableShort,     // a compressed block table that decodes to fewer than 24R bytes
  kNoTrackTable,        // a type 9 file without a readable "blms" tag
  kNoSection,           // the requested tag is absent
  kSectionCorrupt,      // the requested tag is present but cannot be decoded
  // Blocks.
  kNoRecord,            // no block record covers the unit
  kBlockNotStored,      // a record that is neither a zero run nor stored data
  kBlockCorrupt,        // stored bytes that do not decode to the record's units
  // Verification.
  kDigestMismatch,
  kStopped,             // a progress callback asked to stop
  // Environment.
  kReadFailed,          // the byte source could not deliver bytes that should be there
  kOutOfMemory,
  // Limits.
  kTooLarge,            // a block, block table or section larger than a reader decodes (decode_limits.h)
};

const char* uif_status_name(UifStatus status);

}  // namespace corv
