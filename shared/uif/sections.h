#pragma once
// The embedded sections of a type 9 file: the track table ("blms") and the
// layout descriptor of the source image ("blss"). Both payloads are
// encrypted with the data key when the file is encrypted.
#include <cstdint>
#include <vector>

#include "shared/uif/byte_source.h"
#include "shared/uif/uif_header.h"
#include "shared/uif/uif_keys.h"

namespace corv {

// The first "blms" tag: its length must be at least 8; floor((length - 8) / 8)
// groups are decrypted; a compressed payload is decoded into at most raw size
// bytes, a raw one must be exactly raw size bytes. `out` gets the track table.
// kNoSection when the walk finds no "blms" tag, kSectionCorrupt when it is
// malformed or does not decode, kReadFailed when its bytes are not there.
[[nodiscard]] UifStatus read_uif_track_table(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                                             std::vector<uint8_t>* out);

// The first "blss" tag: its length must be at least 12; floor((length - 12) /
// 8) groups are decrypted; `kind` gets the descriptor kind and `out` the raw
// size bytes of descriptor (decoded, or copied when the payload is raw and
// exactly raw size long). A raw size of 0 gives an empty descriptor whatever
// the compressed flag says.
[[nodiscard]] UifStatus read_uif_descriptor(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                                            uint32_t* kind, std::vector<uint8_t>* out);

}  // namespace corv
