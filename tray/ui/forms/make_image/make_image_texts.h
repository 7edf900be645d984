/*
 * Holds the fixed English strings of the make-image windows as compile-time string_view constants,
 * grouped by window: the options window, the progress window and the track selection dialog.
 * Callers turn them into Qt strings with qtext, as the track dialog does for its caption, headers
 * and check box.
 */
#pragma once
// Texts of the make-image windows.
#include <string_view>

namespace corv::ui::make_image_texts {

inline constexpr std::string_view kOptionsCaption = "Make ISO From CDRom";
inline constexpr std::string_view kSourceGroup = "Source CD/DVD-ROM";
inline constexpr std::string_view kDriveLabel = "CD/DVD-Driver:";
inline constexpr std::string_view kOutputGroup = "Output File";
inline constexpr std::string_view kFormatGroup = "Output format";
// Four format captions kept in one array, so code that shows them can loop over them or index
// them; their position in the array is their only identity here.
inline constexpr std::string_view kFormats[] = {"Standard ISO image file(.ISO)", "BIN image file(.BIN/.CUE)",
                                                 "Nero image file(.NRG)", "Universal Image Format(*.UIF)"};
inline constexpr std::string_view kWhyUif = "Why to create UIF image instead of ISO and ZIP?";
// Only an address held as text like the captions; nothing in this file opens it.
inline constexpr std::string_view kUifPageAddress = "http://www.quorvane.com/corvadel/uif.html";
inline constexpr std::string_view kEnablePassword = "Enable Password Protection";
// The 31 is only part of the label text; no length check is made by anything in this file.
inline constexpr std::string_view kPasswordLabel = "Password(Max 31):";
inline constexpr std::string_view kConfirmPasswordLabel = "Confirm Password: ";
inline constexpr std::string_view kOptionGroup = "Option";
inline constexpr std::string_view kMakeCdImage = "Make CD Image";
inline constexpr std::string_view kExportBootImage = "Export Boot Image";
inline constexpr std::string_view kTipsCaption = "Tips";
// The embedded line breaks and runs of spaces are part of the text and lay it out in columns, so
// editing the wording means re-aligning those spaces by hand.
inline constexpr std::string_view kTips =
    "What is Universal Image File(UIF): \n   Universal Image File(UIF) is a powerful CD/DVD image \nformat that "
    "Compresses CD/DVD data, Encrypts CD/DVD \ndata, Makes password protection, Ensures the intergrality \nof data "
    "and so on. \n\nWhat output format do you choose for your CD/DVD: \n   ISO Image - All kind of DVD disc and Data "
    "CD with single\n               track.\n   BIN/CUE - Audio CD, Video CD, Super Video CD and all CD\n          "
    "     with single session.\n   NRG image - All kind of CD(including Audio CD,Video CD,\n               Super CD "
    "etc.)\n   Universal Image Format - All kind of CD and DVD\n";
// The inner quotes are escaped so that the field names show in quotes in the message.
inline constexpr std::string_view kPasswordMismatch = "Can not match \"Password\" and \"Confirm Password\"";
inline constexpr std::string_view kPasswordMismatchCaption = "Error";

inline constexpr std::string_view kProgressCaption = "Import ISO from CDROM ....";
inline constexpr std::string_view kCancel = "Cancel";

inline constexpr std::string_view kSelectTrackCaption = "Select Track";
// Four headers, one for each of the four cells that the track dialog builds from each row: number,
// LBA, size and mode, in that order.
inline constexpr std::string_view kTrackColumns[] = {"Track No", "LBA", "Size", "Mode"};
inline constexpr std::string_view kExportAll = "Exports entire CD";
inline constexpr std::string_view kInformationCaption = "Information";

}  // namespace corv::ui::make_image_texts
