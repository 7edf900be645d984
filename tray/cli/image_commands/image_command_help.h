/*
 * Holds the synopsis and full help text for the compress, decompress, verify and info commands.
 * Each text is shared by the command table and by the command's own help and usage lines. Being
 * inline constexpr, each constant has one definition for every file that includes this header. A
 * text must be kept in step with its command's parser, because a flag named here that the parser
 * does not list is refused as an unknown option.
 */
#pragma once
// What "corvadelctl help COMMAND" and "COMMAND --help" show for the image
// commands: one synopsis and one full help text each, shared by the command
// table and by the commands' own usage messages.
#include <string_view>

namespace corv::cli::image_help {

// The flags and options named here must match the ones run_compress_command passes to
// parse_arguments: the flags --password, --yes and --quiet, and the value options --password-file,
// --method, --level and --block-size.
inline constexpr std::string_view kCompressSynopsis =
    "compress [--password | --password-file FILE] [--method zlib|lzma] [--level N] [--block-size SIZE] "
    "[--yes] [--quiet] SRC DST.uif";
// The ranges quoted here ("1 to 9", a power of two from 32K to 4M) repeat the wording of the error
// messages in compress_codec_arguments. They need to change together.
inline constexpr std::string_view kCompressHelp =
    "Compresses the disc image SRC into the UIF image DST, as \"Compress CD/DVD image ...\"\n"
    "does. ISO and other single-track images are stored as they are; CUE, CCD, MDS and NRG\n"
    "images keep their track table and description files. DST is never SRC nor a file SRC\n"
    "names (the run refuses before asking anything). An existing DST is overwritten only\n"
    "after a Yes on the terminal, or with --yes; it is replaced only when the run succeeds.\n"
    "Progress goes to standard error; Ctrl-C cancels (exit status 130) and leaves no\n"
    "partial DST.\n"
    "\n"
    "  --yes                  overwrite an existing DST without asking\n"
    "  --quiet                show no progress\n"
    "  --password             protect DST with a password (at most 31 characters), asked\n"
    "                         twice on the terminal without echo\n"
    "  --password-file FILE   protect DST with the password on the first line of FILE\n"
    "                         (a password is never taken from the command line)\n"
    "  --method zlib|lzma     the codec of the blocks: zlib (the default) or LZMA, which\n"
    "                         makes smaller files more slowly\n"
    "  --level N              1 (fastest) to 9 (smallest); without it zlib's default (6),\n"
    "                         or preset 5 for LZMA\n"
    "  --block-size SIZE      the data compressed as one piece: a power of two from 32K\n"
    "                         to 4M, in bytes or with K or M (default 256K); larger blocks\n"
    "                         compress better, smaller ones read faster when mounted";

// Matches the flags --yes and --quiet and the value option --password-file that
// run_decompress_command declares.
inline constexpr std::string_view kDecompressSynopsis = "decompress [--password-file FILE] [--yes] [--quiet] SRC.uif OUTNAME";
// Describes the password from a file as replacing the terminal. In TerminalDecompressUi, a wrong
// file password is not followed by a terminal prompt, because only the first request gets it.
inline constexpr std::string_view kDecompressHelp =
    "Verifies the UIF image SRC and writes the image it holds, as \"Decompress UIF Image ...\"\n"
    "does. The extension of OUTNAME is replaced by the one of the image kind: OUTNAME.iso\n"
    "for a data image; OUTNAME.cue and .bin, .mds and .mdf, .ccd, .sub and .img, or .nrg\n"
    "for a multi-track image. OUTNAME may be a folder: the outputs are then named after\n"
    "SRC in that folder. No output may be SRC itself. Existing files are overwritten only\n"
    "after a Yes on the terminal, or with --yes, and only when the whole run succeeds.\n"
    "Progress goes to standard error; Ctrl-C cancels (exit status 130) and leaves no new\n"
    "file.\n"
    "\n"
    "  --yes                  overwrite existing outputs without asking\n"
    "  --quiet                show no progress\n"
    "  --password-file FILE   the password of a protected image, from the first line of\n"
    "                         FILE instead of the terminal (a password is never taken from\n"
    "                         the command line)";

// --quiet is the only option named.
inline constexpr std::string_view kVerifySynopsis = "verify [--quiet] SRC.uif";
// Also printed for "verify --help" and in the usage line of a failed verify call.
inline constexpr std::string_view kVerifyHelp =
    "Checks that SRC is a UIF image of a supported version and that its MD5 digest\n"
    "matches its content. Progress goes to standard error (none with --quiet).\n"
    "Ctrl-C cancels (exit status 130).";

// IMAGE may be any image kind, not only UIF.
inline constexpr std::string_view kInfoSynopsis = "info [--json] IMAGE";
// The JSON key names listed here are the command's output contract; renaming a key in the output
// needs the same change in this text.
inline constexpr std::string_view kInfoHelp =
    "Prints the class the image library's opener chooses for IMAGE. For a UIF image\n"
    "also its image type (8 data image, 9 multi-track image), format version, method,\n"
    "level (when the file shows it) and block size; for a\n"
    "CUE, CCD, MDS or NRG image the track table that mounting it would send: the data\n"
    "file (for a sheet with a file per track, every file and the byte where it starts\n"
    "in the files laid end to end, which the file offsets count in), the description\n"
    "file and one line per entry (session, POINT, ADR/CONTROL, address, track mode,\n"
    "length in sectors, file offset and stride in bytes). A file\n"
    "that the chosen class cannot read (no image at all, or a missing file) is\n"
    "reported on standard error, with exit status 1.\n"
    "With --json the same facts come as one JSON object: \"path\", \"class\", \"kind\",\n"
    "and where they apply \"uif_type\", \"uif_version\", \"image_size\" (DMG, DAA) and\n"
    "\"track_table\" {\"data_file\", \"data_files\" (a sheet with a file per track:\n"
    "[{\"path\", \"base\"}]), \"description_file\", \"entry_count\", \"entries\":\n"
    "[{\"session\", \"point\", \"adr_control\", \"address\", \"mode\", \"length\",\n"
    "\"file_offset\", \"stride\"}]}. A path that is not UTF-8 has its exact bytes in\n"
    "lowercase hex in an added \"path_bytes\" (likewise \"data_file_bytes\").";

}  // namespace corv::cli::image_help
