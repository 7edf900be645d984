#pragma once
// The texts of the compress and decompress dialogs and their workers, exactly
// as the program shows them (trailing blanks included). The message box
// captions are kCaptionError ("ERROR") of texts.h and the two below.
#include <cstdint>
#include <string>
#include <string_view>

namespace corv::app::worker_texts {

inline constexpr std::string_view kCaptionQuery = "Query";
inline constexpr std::string_view kCaptionErrorMixedCase = "Error";

// The overwrite question of both workers, with the path in place of %s.
inline constexpr std::string_view kOverwriteQuestionFormat =
    "'%s'\n\nThe file already exists, Do you want to overwrite it?\n";
std::string overwrite_question(const std::string& path);

// Compress dialog.
inline constexpr std::string_view kCompressDialogCaption = "Compress CD/DVD image ...";
inline constexpr std::string_view kCompressSourceGroup = "Choose source file: ";
inline constexpr std::string_view kCompressTargetGroup = "Choose output file: ";
inline constexpr std::string_view kEnablePassword = "Enable Password Protection";
inline constexpr std::string_view kPasswordLabel = "Password: (Max 31 characters):";
inline constexpr std::string_view kConfirmPasswordLabel = "Confirm Password: ";
inline constexpr std::string_view kCompressButton = "Compress";
inline constexpr std::string_view kCloseButton = "&Close";
inline constexpr std::string_view kCompressOpenTitle = "Choose ISO image file to compress";
inline constexpr std::string_view kCompressOpenExtension = "ISO";
inline constexpr std::string_view kCompressOpenFilter =
    "CD/DVD image file(*.ISO,*.CUE,*.MDS,*.NRG,*.CCD)|*.ISO;*.CUE;*.MDS;*.NRG;*.CCD|All Files(*.*)|*.*";
inline constexpr std::string_view kCompressSaveExtension = "UIF";
inline constexpr std::string_view kCompressSaveFilter = "Universal Image Format(*.uif)|*.uif|All files(*.*)|*.*";
inline constexpr std::size_t kCompressPasswordMaxLength = 31;  // [characters] each password box takes
inline constexpr std::string_view kPasswordMismatch = "Can not match \"Password\" and \"Confirm Password\"";
inline constexpr std::string_view kCompressProgressFormat = "Compressing image ... (%d%%)";
inline constexpr std::string_view kDigestProgressFormat = "Generating MD5 checksum ... (%d%%)";
inline constexpr std::string_view kCompressIdleCaption = "Compressing image ... ";
inline constexpr std::string_view kCompressCancelledCaption = "Compressing image ...(Cancelled by user) ";
inline constexpr std::string_view kCompressSuccessCaption = "Compressing image ...(Success) ";
inline constexpr std::string_view kCantOpenSource = "Can't open source file!";
inline constexpr std::string_view kCantCreateTargetCompress = "Can't create target file!";
inline constexpr std::string_view kSourceReadError = "Occur error when reading source file.";
inline constexpr std::string_view kDigestError = "Occur error when generating MD5 checksum.";
inline constexpr std::string_view kCompressError = "Occur error when compressing file.";

// Decompress dialog.
inline constexpr std::string_view kDecompressDialogCaption = "Decompress UIF Image ...";
inline constexpr std::string_view kDecompressWarning =
    "Warning: Please ignore the file extension, It will be automatically appended to the output filename.";
inline constexpr std::string_view kDecompressButton = "Decompress";
inline constexpr std::string_view kDecompressOpenExtension = "UIF";
inline constexpr std::string_view kDecompressOpenFilter = "Universal Image Format(*.uif)|*.UIF|All Files(*.*)|*.*";
inline constexpr std::string_view kDecompressSaveExtension = "ISO";
inline constexpr std::string_view kDecompressSaveFilter = "All files(*.*)|*.*";
inline constexpr std::string_view kDecompressProgressFormat = "Decompress UIF image ... (%d%%)";
inline constexpr std::string_view kVerifyProgressFormat = "Verifying UIF image ... (%d%%)";
inline constexpr std::string_view kDecompressIdleCaption = "Decompressing UIF image ... ";
inline constexpr std::string_view kNotUifImage = "The source file is not invalidate UIF image!";
inline constexpr std::string_view kVerifyError = "Fail to verify UIF image, The UIF image may be corrupt!";
inline constexpr std::string_view kOpenError = "Fail to open UIF image, You may enter the wrong password!";
inline constexpr std::string_view kDecompressError = "Occur error when Decompressing file.";
inline constexpr std::string_view kCantCreateTargetDecompress = "Can't create target file";
// The unsupported-version text is texts::kUnsupportedUifVersion followed by
// texts::kVersionHistoryAddress.
std::string unsupported_version_text();

// The lines added below a run's message to say what went wrong, naming the
// file (the texts above stay as they are).
std::string output_is_input(const std::string& output);
// An image-making output that is the image in the drive being read.
std::string output_is_mounted_image(const std::string& output);
std::string source_read_stopped(const std::string& source);
// The same when the source's reader knows why ("the disk image holds
// LZFSE-compressed blocks, which cannot be decoded").
std::string source_read_stopped(const std::string& source, const std::string& reason);
std::string output_write_failed(int error);

// The message of a run refused because an output is its source or a file
// its source names (nothing was asked, written or removed).
inline constexpr std::string_view kOutputIsSource = "The output would overwrite the source; nothing was written.";

// A caption with its "%d%%" filled in.
std::string with_percent(std::string_view format, int percent);

}  // namespace corv::app::worker_texts
