#pragma once
// The qrvn_lib plugin: an outside library that decodes DAA chunks of type 1
// through its function _libproc_1. It is looked for as "qrvn_lib.so" in the
// folder of the running program (the build places it there), else, for an
// installed program, in LIBDIR/corvadel of the same installed tree
// (BINDIR/../lib/<triplet>/corvadel for a /usr install); loaded on first use,
// once per process, and never unloaded.
//
// Call contract of _libproc_1(destination, destination length, source,
// source length): on entry *destination length holds the capacity, on return
// the number of bytes produced; 0 means success.
#include <cstdint>
#include <string>

extern "C" {
typedef int (*QrvnDecodeFunction)(void* destination, uint32_t* destination_length, const void* source,
                                  uint32_t source_length);
}

namespace corv {

inline constexpr char kQrvnLibraryFile[] = "qrvn_lib.so";
inline constexpr char kQrvnDecodeSymbol[] = "_libproc_1";

// The plugin's decode function; nullptr when the library cannot be loaded or
// lacks the function. Thread-safe; the first call loads.
QrvnDecodeFunction QrvnDecoder();

// Where the plugin is looked for (see above).
std::string QrvnLibraryPath();

}  // namespace corv
