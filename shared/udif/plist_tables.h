#pragma once
// The block tables of a UDIF image kept in its XML property list (the
// present-day form, with no classic resource fork): the "Data" entries of
// the dictionaries in the array under the key "blkx", each a base64 "mish"
// table. Only what is needed to find those entries is parsed.
#include <cstdint>
#include <string_view>
#include <vector>

namespace corv {

// Decoded "Data" blobs under "blkx", in document order. False when the text
// has no "blkx" array or a blob is not valid base64.
bool ExtractUdifPlistTables(std::string_view xml, std::vector<std::vector<uint8_t>>* tables);

// Base64 (RFC 4648, whitespace ignored) into `out`; false on any other character.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>* out);

}  // namespace corv
