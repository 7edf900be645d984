#pragma once
// "Edit CD/DVD Image" and "Burn CD/DVD Image": the companion image editor is
// found through its command setting (the user's settings store, value
// "EditorCommand", standing for the document class's "open" command). When
// it is absent the download page opens instead.
//
// The program is read from the command text: leading blanks and tabs are
// skipped; a text that then begins with a single or a double quote gives the
// text after it up to the next of the same quote (backslashes are kept, as
// paths here use "/"); otherwise the text up to the first blank, tab or end.
// An empty result means absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tray/app/client/zvxdapi.h"

namespace corv::app {

// The argument "Burn CD/DVD Image" hands to the editor.
inline constexpr std::string_view kBurnArgument = "/cdburner";

std::string editor_program_from_command(std::string_view command);

enum class EditorAction { kEdit, kBurn };

// What the item does: start `program` with `argument`, or (no program) open
// `download_address`.
struct EditorLaunch {
  std::string program;  // empty: the editor is absent
  std::string argument;
  std::string download_address;
};

// Edit hands over the drive's image path (empty when the query fails or no
// medium is mounted); Burn hands over "/cdburner". The drive is queried only
// for Edit and only when the editor exists.
EditorLaunch plan_editor_launch(const std::optional<std::string>& command, EditorAction action, Zvxdapi& driver,
                                uint32_t drive_id);

}  // namespace corv::app
