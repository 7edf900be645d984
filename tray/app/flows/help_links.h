#pragma once
// The web addresses the help items open, the tutorials submenu's table and
// the support e-mail. Every web address carries the same query suffix, which
// tags the request as coming from this program and version.
#include <span>
#include <string>
#include <string_view>

namespace corv::app {

inline constexpr std::string_view kProgramVersion = "2.7.106";
inline constexpr std::string_view kAddressQuerySuffix = "?from=corvadel-2.7.106";

// Address (without suffix) of each help item.
inline constexpr std::string_view kHelpIndexAddress = "http://www.quorvane.com/tutorials/index.html";
inline constexpr std::string_view kProductHomeAddress = "http://www.quorvane.com/corvadel/index.html";
inline constexpr std::string_view kMakerHomeAddress = "http://www.quorvane.com/index.html";
inline constexpr std::string_view kDownloadAddress = "http://www.quorvane.com/download.html";
inline constexpr std::string_view kSupportMailbox = "support@quorvane.com";
inline constexpr std::string_view kSupportSubject = "I need help for Corvadel v2.7.106!";

// One row of the "How to ..." submenu: a separator row has empty texts.
struct TutorialRow {
  std::string_view caption;
  std::string_view address;  // without the query suffix
  bool separator = false;
};

inline constexpr std::size_t kTutorialRowCount = 26;

// The rows in menu order.
std::span<const TutorialRow> tutorial_rows();

// `address` followed by the query suffix.
std::string web_address(std::string_view address);

// "mailto:" the support mailbox with the subject, percent-encoded.
std::string support_mail_address();

}  // namespace corv::app
