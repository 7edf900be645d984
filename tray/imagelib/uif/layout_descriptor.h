#pragma once
// The layout descriptor a type 9 UIF embeds ("blss"), chosen by the class the
// classifying opener gives the layout description's path:
//   ZellMDSImageFile   kind 2, the MDS file           (at most 5 MiB)
//   ZellCCDImageFile   kind 3, u32 CCD size, u32 SUB size, CCD bytes, SUB
//                      bytes; the SUB file is the path with its extension
//                      replaced by ".sub", size 0 when it is missing (both
//                      files together at most 40 MiB)
//   ZellNRGImageFile   kind 4, no bytes
//   ZellCUEFile        kind 1, the sheet               (at most 5 MiB); a sheet
//                      with several data files as the one-file sheet of
//                      the same disc (cue_file_layout.h)
// Any other class, a file over its limit or one that cannot be read: none
// (the file is written without "blss").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv {

inline constexpr uint64_t kUifMaxEmbeddedDescriptor = 5242880;  // [bytes] CUE sheet, MDS file
inline constexpr uint64_t kUifMaxEmbeddedCcdAndSub = 41943040;  // [bytes] CCD and SUB together

struct LayoutDescriptor {
  uint32_t kind = 0;
  std::vector<uint8_t> bytes;
};

std::optional<LayoutDescriptor> ReadLayoutDescriptor(const char* layout_path);

}  // namespace corv
