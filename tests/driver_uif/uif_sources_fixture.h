#pragma once
// Opening the driver's UIF sources on files made by uif_test_files.h, and the
// checks that a source delivers a stream byte for byte.
#include <string>

#include "driver/image/image_source.h"
#include "tests/driver_uif/uif_test_files.h"

namespace ondrel::uif_test {

// A kind 4 (type 8) or kind 5 (type 9) source, created through the factory
// functions, with `password` set when it is not empty, opened on `path`.
// Null, with a test failure, when the open fails.
ImageSource* open_uif(uint16_t image_type, const std::string& path, const std::string& password = {});

// read_bytes delivers `stream` exactly: in pieces that cross block
// boundaries, cut at the end of the stream, nothing at or after it.
void expect_read_bytes_deliver(ImageSource& source, const Bytes& stream);

// Through execute_srb on a drive with `source` mounted (the drive takes the
// reference): READ CAPACITY, READ (10) of every whole sector in 64 KiB
// commands, READ CD of whole Mode 1 sectors around the middle, and a read
// past the end that fails with the range sense.
void expect_single_track_commands_deliver(ImageSource* source, const Bytes& stream);

// The same for a type 9 disc: READ CAPACITY, READ (10) over the data track
// and READ CD (CD-DA) over the audio track.
void expect_table_commands_deliver(ImageSource* source, const TableDisc& disc);

}  // namespace ondrel::uif_test
