#pragma once
// UIF images for the mount tests, written by the image library's writer: a
// type 8 file of a plain image, a type 9 file of a described image (CUE, CCD,
// MDS, NRG) with an optional password, and a changed trailer version.
// Small blocks, so that even the small fixtures span several of them and
// reads cross block boundaries.
#include <cstdint>
#include <optional>
#include <string>

namespace corv::cli::testing {

// The writer's result code (0 on success; -1 when a file does not open).
int32_t write_uif_of_image(const std::string& image_path, const std::string& uif_path);
int32_t write_uif_of_layout(const std::string& layout_path, const std::string& uif_path,
                            const std::optional<std::string>& password);

// Rewrites the trailer's version field (the digest does not cover the
// trailer). False when the file is no UIF file or cannot be rewritten.
bool set_uif_version(const std::string& uif_path, uint16_t version);

}  // namespace corv::cli::testing
