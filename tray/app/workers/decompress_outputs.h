#pragma once
// The files a decompress run writes, by image kind. The output name loses
// everything from its last "."; then:
//   image type other than 9        data name.iso
//   type 9, "blss" kind 1 (CUE)    name.cue (the sheet), data name.bin
//   type 9, kind 2 (MDS)           name.mds, data name.mdf
//   type 9, kind 3 (CCD)           name.ccd when the CCD part is not empty,
//                                  name.sub when the SUB part is not empty,
//                                  data name.img
//   type 9, kind 4 (NRG)           data name.nrg
//   type 9, other kind, no "blss"  nothing: the run fails (code 10)
// The "blss" block is the section as ZellUIFFile::ReadSection gives it: u32
// kind, then the descriptor (kind 3: u32 CCD size, u32 SUB size, CCD bytes,
// SUB bytes).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv::app {

inline constexpr uint16_t kUifTypeWithTrackTable = 9;

struct DescriptorFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

struct DecompressOutputs {
  std::vector<DescriptorFile> descriptors;  // in the order they are written
  std::string data_path;
};

// Nothing for an unknown kind, a missing block, or a kind 3 block whose sizes
// reach past its bytes. `blss` is ignored below type 9.
std::optional<DecompressOutputs> plan_decompress_outputs(const std::string& output_name, uint16_t image_type,
                                                         const std::optional<std::vector<uint8_t>>& blss);

// A CUE sheet whose one FILE line names `data_file_name` instead of what it
// named; the rest of the sheet is kept byte for byte. A sheet with no FILE
// line or with several is returned unchanged.
std::vector<uint8_t> rename_cue_data_file(const std::vector<uint8_t>& sheet, const std::string& data_file_name);

}  // namespace corv::app
