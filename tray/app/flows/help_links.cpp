/*
 * Holds the tutorial submenu's fixed table and builds the help items' addresses: web addresses get
 * the shared query suffix appended, and the support address is a mailto link whose subject is
 * percent-encoded. tutorial_rows returns a span over static storage, so callers may keep it.
 */
#include "tray/app/flows/help_links.h"

#include <array>

namespace corv::app {
namespace {

// An empty caption and address with the separator flag set mark a separator row; the table reuses
// this one constant.
constexpr TutorialRow kSeparator{"", "", true};

// kTutorialRowCount fixes the array's size: extra initializers would not compile, and too few
// would leave value-initialized rows at the end with empty texts and no separator flag.
constexpr std::array<TutorialRow, kTutorialRowCount> kTutorials = {{
    {"How to create ISO image.", "http://www.quorvane.com/tutorials/create-iso-image.html"},
    {"How to create ISO image on command line.", "http://www.quorvane.com/tutorials/create-iso-command-line.html"},
    {"How to create ISO image from CD and DVD.", "http://www.quorvane.com/tutorials/iso-from-cd-dvd.html"},
    kSeparator,
    {"How to create and continue MultiSession CD and DVD.", "http://www.quorvane.com/tutorials/multisession.html"},
    {"How to create an unattended Windows 2000/XP/2003 installation CD.",
     "http://www.quorvane.com/tutorials/unattended-installation-cd.html"},
    kSeparator,
    {"How to burn ISO file to CD and DVD.", "http://www.quorvane.com/tutorials/burn-iso.html"},
    {"How to burn ISO image on command line.", "http://www.quorvane.com/tutorials/burn-iso-command-line.html"},
    {"How to rip Audio CD to MP3 Files.", "http://www.quorvane.com/tutorials/rip-audio-cd.html"},
    {"How to burn MP3 files to CD.", "http://www.quorvane.com/tutorials/burn-mp3.html"},
    kSeparator,
    {"How to make bootable CD.", "http://www.quorvane.com/tutorials/bootable-cd.html"},
    {"How to make bootable CD #2.", "http://www.quorvane.com/tutorials/bootable-cd-2.html"},
    {"How to make bootable Windows XP CD.", "http://www.quorvane.com/tutorials/bootable-xp-cd.html"},
    kSeparator,
    {"How to convert NRG(CD/DVD image file) to ISO.", "http://www.quorvane.com/tutorials/nrg-to-iso.html"},
    {"How to convert Mac OS DMG file to ISO.", "http://www.quorvane.com/tutorials/dmg-to-iso.html"},
    {"How to convert ISO to Mac OS DMG file.", "http://www.quorvane.com/tutorials/iso-to-dmg.html"},
    kSeparator,
    {"How to mount ISO image as virtual CD/DVD.", "http://www.quorvane.com/tutorials/mount-iso.html"},
    {"How to mount ISO image on command line.", "http://www.quorvane.com/tutorials/mount-iso-command-line.html"},
    kSeparator,
    {"How to convert AVI to MP4 iPod PSP MPEG Video.", "http://www.quorvane.com/tutorials/avi-to-mp4.html"},
    {"How to rip DVD Movie to MPEG AVI iPod PSP WMV ASF Video.", "http://www.quorvane.com/tutorials/rip-dvd.html"},
    {"More ...", "http://www.quorvane.com/tutorials/index.html"},
}};

// RFC 3986 unreserved characters pass; every other byte becomes %XX.
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Converting to unsigned char keeps bytes above 127 positive, so the shifts below index kHex
    // within 0 to 15.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      // The high and low four bits each index kHex, so a space (byte 0x20) becomes %20 and '!'
      // becomes %21.
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::span<const TutorialRow> tutorial_rows() { return kTutorials; }

// The suffix is appended unconditionally, even to an address that already carries a query.
std::string web_address(std::string_view address) { return std::string(address) + std::string(kAddressQuerySuffix); }

std::string support_mail_address() {
  // Only the subject is encoded; the mailbox goes in as written.
  return "mailto:" + std::string(kSupportMailbox) + "?subject=" + percent_encoded(kSupportSubject);
}

}  // namespace corv::app
