/*
 * Checks and applies the three codec options. Repeated options are rejected first; then method,
 * level and block size are each parsed with the app's parsers and written to out only when valid.
 * The first bad value returns a problem, so out may already hold the options read before it.
 */
#include "tray/cli/image_commands/compress_codec_arguments.h"

#include <algorithm>

namespace corv::cli {
namespace {

constexpr std::string_view kMethod = "--method";
constexpr std::string_view kLevel = "--level";
constexpr std::string_view kBlockSize = "--block-size";

// Counted directly, because value() returns only the first occurrence.
std::size_t times_given(const ParsedArguments& args, std::string_view option) {
  return static_cast<std::size_t>(
      std::count_if(args.values.begin(), args.values.end(), [option](const auto& v) { return v.first == option; }));
}

// For example, bad_value("--level", "12", "1 to 9") gives: --level: bad value "12" (1 to 9).
std::string bad_value(std::string_view option, const std::string& value, std::string_view expected) {
  return std::string(option) + ": bad value \"" + value + "\" (" + std::string(expected) + ")";
}

}  // namespace

// The compress command also adds these names to its value options, so they must take a value.
std::vector<std::string_view> compress_codec_option_names() { return {kMethod, kLevel, kBlockSize}; }

std::optional<std::string> read_compress_codec_arguments(const ParsedArguments& args,
                                                         app::CompressCodecOptions* out) {
  // "--level 3 --level 5" is refused here, before any value is parsed.
  for (const std::string_view option : compress_codec_option_names()) {
    if (times_given(args, option) > 1) return std::string(option) + " given more than once";
  }
  if (const std::optional<std::string> text = args.value(kMethod)) {
    const std::optional<uint8_t> method = app::parse_compress_method(*text);
    if (!method) return bad_value(kMethod, *text, "zlib or lzma");
    out->method = *method;
  }
  if (const std::optional<std::string> text = args.value(kLevel)) {
    const std::optional<int32_t> level = app::parse_compress_level(*text);
    if (!level) return bad_value(kLevel, *text, "1 to 9");
    out->level = *level;
  }
  if (const std::optional<std::string> text = args.value(kBlockSize)) {
    const std::optional<uint32_t> size = app::parse_block_size(*text);
    if (!size) return bad_value(kBlockSize, *text, "a power of two from 32K to 4M");
    out->block_size = *size;
  }
  return std::nullopt;
}

}  // namespace corv::cli
