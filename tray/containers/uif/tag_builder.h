#pragma once
// Builds the tags of the tag area, in the order they are written: "bsdr"
// (password only), "blhr", "blms" (type 9), "blss" (type 9 with a descriptor).
// Payloads are compressed with the file's codec when it succeeds (flag 1),
// else kept raw (flag 0), and then encrypted: "blhr" with the table key, the
// sections with the data key.
#include <cstdint>
#include <vector>

#include "shared/uif/block_record.h"
#include "shared/uif/uif_keys.h"
#include "tray/containers/uif/block_compressor.h"

namespace corv {

// The whole tag (head included) for each kind. Throw std::bad_alloc only.
std::vector<uint8_t> build_password_check_tag(const uint8_t trailer_before_digest[64], const DesSchedules& key);
std::vector<uint8_t> build_block_table_tag(const std::vector<UifBlockRecord>& records, const UifCompression& codec,
                                           UifCipher& cipher);
std::vector<uint8_t> build_track_table_tag(const std::vector<uint8_t>& table, const UifCompression& codec,
                                           UifCipher& cipher);
std::vector<uint8_t> build_descriptor_tag(uint32_t kind, const std::vector<uint8_t>& descriptor,
                                          const UifCompression& codec, UifCipher& cipher);

}  // namespace corv
