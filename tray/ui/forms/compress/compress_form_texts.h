#pragma once
// Texts of the compress window's "Advanced" group (the other texts of the
// window are the run's, in tray/app/workers/worker_texts.h).
#include <string_view>

namespace corv::ui::compress_form_texts {

inline constexpr std::string_view kAdvanced = "Advanced";
inline constexpr std::string_view kMethodLabel = "Method:";
inline constexpr std::string_view kLevelLabel = "Level:";
inline constexpr std::string_view kBlockSizeLabel = "Block size:";
inline constexpr std::string_view kDefaultLevel = "Default";
inline constexpr std::string_view kBadBlockSize =
    "The block size must be a power of two from 32K to 4M (for example 256K or 1M).";

}  // namespace corv::ui::compress_form_texts
