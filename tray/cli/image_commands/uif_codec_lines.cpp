/*
 * Turns the compression facts ReadUifCodecFacts reads from a UIF file into the info command's
 * method, level and block-size lines, writing a block-size range as one size, an open range or an
 * unknown.
 */
#include "tray/cli/image_commands/uif_codec_lines.h"

#include <cinttypes>
#include <string>

#include "tray/imagelib/uif/uif_codec_facts.h"

namespace corv::cli {
namespace {

// Picks the largest unit that divides evenly: 262144 gives "256 KiB", 1536 is not a whole KiB and
// gives "1536 bytes".
std::string size_text(uint64_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// Any method value above 1 is named as the cascade.
const char* method_name(uint8_t method) {
  switch (method) {
    case 0: return "zlib";
    case 1: return "LZMA";
    default: return "LZMA with the built-in cascade";
  }
}

}  // namespace

void print_uif_codec_lines(std::FILE* out, const char* path) {
  UifCodecFacts facts;
  if (!ReadUifCodecFacts(path, &facts)) return;
  std::fprintf(out, "UIF method: %s\n", method_name(facts.method));
  if (facts.level) std::fprintf(out, "UIF level: %s\n", facts.level->c_str());
  std::string block;
  // Checked in this order: a protected file hides its sizes, a zero lower bound means nothing is
  // known, equal bounds are one size, and a zero upper bound leaves the range open.
  if (facts.password_protected) {
    block = "unknown without the password";
  } else if (facts.block_size_at_least == 0) {
    block = "unknown";
  } else if (facts.block_size_at_least == facts.block_size_at_most) {
    block = size_text(facts.block_size_at_least);
  } else if (facts.block_size_at_most == 0) {
    block = "at least " + size_text(facts.block_size_at_least);
  } else {
    block = size_text(facts.block_size_at_least) + " to " + size_text(facts.block_size_at_most);
  }
  std::fprintf(out, "UIF block size: %s\n", block.c_str());
}

}  // namespace corv::cli
