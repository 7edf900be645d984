#pragma once
// Every text the tray program shows to its user, in one place, exactly as the
// program shows it: message box captions and texts, dialog captions and
// labels, menu captions of the drive menu. The Qt forms and the terminal front
// end take their texts from here; trailing blanks are part of the texts.
//
// The terminal front end's own messages, for what the tray program does not
// report to its user, are in terminal_texts.h.
#include <string_view>

namespace corv::app::texts {

// The application's title, and the tray icon's hint.
inline constexpr std::string_view kApplicationTitle = "Quorvane Virtual CD/DVD Manager";
// Said once (standard error, and the window's label) when the desktop has no
// notification area and the menu moves into a small window.
inline constexpr std::string_view kNoNotificationArea =
    "This desktop has no notification area, so the Corvadel menu is in this window.";
// The fixed items of the tray menu below the drives.
inline constexpr std::string_view kMenuMakeImage = "Make CD/DVD Image ...";
inline constexpr std::string_view kMenuCompress = "Compress ISO Files ...";
inline constexpr std::string_view kMenuDecompress = "Decompress UIF Image ...      ";
inline constexpr std::string_view kMenuHelp = "Help";
inline constexpr std::string_view kMenuTutorials = "How to ...";
inline constexpr std::string_view kMenuProductHomepage = "Corvadel Homepage";
inline constexpr std::string_view kMenuMakerHomepage = "Quorvane Homepage";
inline constexpr std::string_view kMenuSupport = "Corvadel Support";
inline constexpr std::string_view kMenuAbout = "About";
inline constexpr std::string_view kMenuExit = "Exit";

// Message box captions.
inline constexpr std::string_view kCaptionError = "ERROR";

// Start-up: the driver's control device cannot be opened. The first text is
// for platform major versions below 6, the second for 6 and above.
inline constexpr std::string_view kDriverNotDetected =
    "Corvadel doesn't detect driver(ondrel), Please re-install Corvadel to re-install Corvadel Virtual CD/DVD-Rom";
inline constexpr std::string_view kDriverCannotOpen =
    "Corvadel can't open driver(ondrel), Please make sure that Corvadel is run as administrator.\n"
    "You need to right-click Corvadel.exe on Windows Explorer, and click \"Run As Administrator\" to run.";

// Mount flow.
inline constexpr std::string_view kMountDialogTitle = "Mount CD/DVD image ";
inline constexpr std::string_view kMountDialogDefaultExtension = "ISO";
inline constexpr std::string_view kMountDialogFilter =
    "CD/DVD image file(*.iso;*.uif;*.bin;*.cue;*.IMG;*.nrg;*.cif;*.ccd;*.vcd;*.fcd;*.mdf;*.bwt;*.mds;*.tao;*.dao;"
    "*.cdi;*.vcd;*.lcd;*.vaporCD;*.VC4;*.NCD;*.GCD;*.GI;*.P01;*.MD1;*.xa;*.C2D;*.pdi;*.ima;*.dmg)|*.iso;*.uif;*.bin;"
    "*.cue;*.IMG;*.nrg;*.cif;*.ccd;*.vcd;*.fcd;*.mdf;*.bwt;*.mds;*.tao;*.dao;*.cdi;*.vcd;*.lcd;*.vaporCD;*.VC4;*.NCD;"
    "*.GCD;*.GI;*.P01;*.MD1;*.xa;*.C2D;*.pdi;*.ima;*.dmg|All Files(*.*)|*.*";
// Followed by kVersionHistoryAddress.
inline constexpr std::string_view kUnsupportedUifVersion =
    "This version doesn't support this UIF file, Please update to the latest version from ";
inline constexpr std::string_view kVersionHistoryAddress = "http://www.quorvane.com/corvadel/history.html";
inline constexpr std::string_view kVerifyFailed = "Failed to verify UIF image, The UIF image may be corrupt!";
// A protected (UIF) mount refused by the driver.
inline constexpr std::string_view kProtectedMountFailed = "Failed to mount CD/DVD image!";
// Any other mount: refused, or the image could not be opened or described.
inline constexpr std::string_view kMountFailed = "Fail to mount CD/DVD image!";

// Password form and verification window of the mount flow.
inline constexpr std::string_view kPasswordFormCaption = "Input Password";
inline constexpr std::string_view kPasswordLabel = "Password:";
inline constexpr unsigned kPasswordMaxLength = 128;  // [characters] the masked edit box takes
inline constexpr char kPasswordMaskCharacter = '*';
inline constexpr std::string_view kVerifyFormCaption = "Verifying UIF Image ...";

// Drive menu: one submenu per drive, captioned "%c: %s  " (letter, image) or
// "?: %s  " without letter; the image is kNoMedia on an empty drive.
inline constexpr std::string_view kNoMedia = "No Media  ";
inline constexpr std::string_view kMenuMount = "Mount ...   ";
inline constexpr std::string_view kMenuUnmount = "Unmount   ";
inline constexpr std::string_view kMenuBrowse = "Browse CD";
inline constexpr std::string_view kMenuEdit = "Edit CD/DVD Image";
inline constexpr std::string_view kMenuBurn = "Burn CD/DVD Image";
inline constexpr std::string_view kMenuChangeLetter = "Change Drive Letter ...";
inline constexpr std::string_view kMenuVirtualDrives = "Virtual CD/DVD-ROM";
inline constexpr std::string_view kMenuDriveCount = "Set Number of Drives   ";
inline constexpr std::string_view kMenuCountDisable = "Disable";
inline constexpr std::string_view kMenuCountOne = "1 Drive";
inline constexpr std::string_view kMenuCountTwo = "2 Drives";
inline constexpr std::string_view kMenuCountThree = "3 Drives";
inline constexpr std::string_view kMenuCountFour = "4 Drives";
inline constexpr std::string_view kMenuCountMore = "More ...";
inline constexpr std::string_view kMenuUnmountAll = "Unmount All Drives";
inline constexpr std::string_view kMenuOptions = "Options";
inline constexpr std::string_view kMenuAutomount = "Automount";
inline constexpr std::string_view kMenuAutoverify = "Autoverify";
inline constexpr std::string_view kBrowseNoMedia = "You hasn't mounted CD/DVD image yet!";
inline constexpr std::string_view kBrowseNoLetter =
    "The drive hasn't been assigned drive letter, Click menu 'Change Drive Letter ...' to assign";

// Drive count dialog.
inline constexpr std::string_view kDriveCountCaption = "More Drives";
inline constexpr std::string_view kDriveCountLabel = "Drives Count";
inline constexpr std::string_view kDriveCountDisable = "Disable";

// Drive letter dialog.
inline constexpr std::string_view kDriveLetterCaption = "Change Drive Letter";
inline constexpr std::string_view kDriveLetterLabel = "Drive Letter:";

}  // namespace corv::app::texts
