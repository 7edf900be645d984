#pragma once
// WriteUifImage: turns a source image into a UIF file.
//
// The source is, in this order of preference: `source` (an open image object,
// read from its start; the file is type 8); else the options' layout path (a
// CUE, CCD, MDS or NRG description: its mount record is built, its track
// table embedded, its data file read, and its descriptor embedded as the
// description's class allows; the file is type 9); else the source callback
// (which may supply a track table and descriptor). The block encoding,
// encryption, tags, digest and trailer are the format writer's
// (tray/containers/uif).
//
// `destination` is an image object created for writing, empty. On failure
// the result code is left in options->result and the destination holds an
// incomplete file that the caller deletes. options->phase reads 0 while
// compressing and 1 while the digest is computed; the progress callback
// (optional) gets (total, done) byte counts and stops the run with a zero
// answer.
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/uif/uif_write_options.h"

namespace corv {

bool WriteUifImage(ZellFile* source, ZellFile* destination, UifWriteOptions* options);

}  // namespace corv
