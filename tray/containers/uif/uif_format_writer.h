#pragma once
// The UIF writing algorithm at the format level. WriteUifImage (the tray
// program's writer with its options record and source kinds) drives this.
//
// Steps: keys and version from the parameters; the data area, chunk by chunk
// (see chunk_encoder.h), compressed on `threads` threads and written strictly
// in order; the tags (see tag_builder.h); the MD5 digest of everything
// written, read back from the target in 4096-byte pieces; the trailer.
//
// Keys and version: with the password flag, DES with the password key (the
// key index is then ignored and stored as 0). Otherwise methods 0 and 1 with
// key index 1 to 16 use DES with that built-in pass phrase (version >= 2),
// any other key index is dropped; method 2 with a non-zero key index (its low
// 8 bits, the cascade mask) uses the cascade with the built-in cascade key of
// the selector. Version 1, raised to 2 for a built-in pass phrase, 3 for
// method 1 and 4 for method 2.
#include "tray/containers/uif/uif_write_io.h"
#include "tray/containers/uif/uif_write_params.h"

namespace corv {

// Writes the UIF file for `source` to `target`, which should be empty (block
// offsets are file offsets). An empty source is refused with kSourceFailed.
// On failure the target holds an incomplete file that the caller deletes.
[[nodiscard]] UifWriteResult write_uif_container(UifWriteSource& source, UifWriteTarget& target,
                                                 const UifFormatWriteParams& params);

}  // namespace corv
