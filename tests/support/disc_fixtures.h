#pragma once
// Disc images for tests, made at test time: ISO 9660 by xorriso, UDF by
// mkudffs, raw images derived from a 2048-byte image with the ECMA-130 sector
// builder, and sparse files for the sizes that turn a disc into a DVD. Every
// file goes into a TempDir, which removes itself.
#include <cstdint>
#include <string>
#include <vector>

namespace corv::testing {

// A fresh folder from mkdtemp, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

std::vector<uint8_t> read_file(const std::string& path);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a program (searched in PATH, then /usr/sbin and /sbin) with `args`, no
// shell, output discarded. True when it exits with 0.
bool run_tool(const std::string& program, const std::vector<std::string>& args);

// An ISO 9660 image (2048-byte sectors) made by xorriso from a folder with
// `file_count` files of `file_bytes` bytes each, with a byte pattern that
// differs per file and per position. Volume id "CORVTEST". Returns the image
// path, or "" when xorriso failed.
std::string make_iso9660_image(const TempDir& dir, const std::string& name, int file_count = 3,
                               std::size_t file_bytes = 70000);

// A UDF-only image (no ISO 9660 descriptors: the first descriptor is
// "BEA01") made by mkudffs, `sectors` 2048-byte sectors. "" on failure.
std::string make_udf_image(const TempDir& dir, const std::string& name, uint32_t sectors = 1024);

// Raw layouts a 2048-byte image can be turned into.
enum class RawLayout {
  kMode1_2352,       // full Mode 1 sectors
  kMode2Form1_2352,  // full Mode 2 Form 1 sectors, default subheader
  kMode2_2336,       // Mode 2 Form 1 without sync and header (subheader, user data, EDC/ECC)
  kMode1_2448,       // full Mode 1 sectors followed by 96 sub-channel bytes
};
// Bytes per stored sector, and the offset of the user data inside one.
uint32_t raw_stride(RawLayout layout);
uint32_t raw_user_offset(RawLayout layout);

// Converts every whole 2048-byte sector of `image` to `layout`, the first one
// addressed as `first_lba`. Sub-channel bytes are a fixed pattern per sector.
std::vector<uint8_t> make_raw_image(const std::vector<uint8_t>& image, RawLayout layout, int32_t first_lba = 0);

// A sparse file of `size` bytes whose first bytes are `head` (the rest reads
// as zeros and takes no disc space).
bool make_sparse_file(const std::string& path, int64_t size, const std::vector<uint8_t>& head = {});

}  // namespace corv::testing
