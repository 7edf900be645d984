// qrvn_lib: decodes DAA chunks of type 1.
//
// _libproc_1(destination, destination length, source, source length):
// on entry *destination length is the capacity, on return the number of
// bytes produced; 0 on success, nonzero when the source is not one complete
// raw deflate stream or its output does not fit.
#include <zlib.h>

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int _libproc_1(void* destination, uint32_t* destination_length,
                                                                  const void* source, uint32_t source_length) {
  if (destination_length == nullptr || (source == nullptr && source_length != 0) ||
      (destination == nullptr && *destination_length != 0)) {
    return 1;
  }
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return 2;
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  stream.avail_in = source_length;
  stream.next_out = static_cast<Bytef*>(destination);
  stream.avail_out = *destination_length;
  const int code = inflate(&stream, Z_FINISH);
  *destination_length = uint32_t(stream.total_out);
  inflateEnd(&stream);
  return code == Z_STREAM_END ? 0 : 3;
}
