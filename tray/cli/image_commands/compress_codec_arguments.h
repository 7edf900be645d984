#pragma once
// The codec options of "corvadelctl compress": --method, --level and
// --block-size, read from the parsed command line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray/app/workers/compress_codec_options.h"
#include "tray/cli/image_commands/command_line.h"

namespace corv::cli {

// The option names, each taking a value, for parse_arguments.
std::vector<std::string_view> compress_codec_option_names();

// Fills `out` from the options present (absent ones keep their defaults).
// A description of the problem when a value is bad or an option repeated.
std::optional<std::string> read_compress_codec_arguments(const ParsedArguments& args,
                                                         app::CompressCodecOptions* out);

}  // namespace corv::cli
