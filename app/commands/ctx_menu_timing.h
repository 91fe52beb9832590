#pragma once

// The timing line of each item and background menu: how long the user waited for it, how many
// entries it had when it opened and when it closed, and whether a shell command was chosen. The
// window's shell menu session keeps the record while the menu is open; the line goes to
// "ctx-menu-<pid>.jsonl" through the process's timing log (QUORL_CTX_TIMING_DIR chooses the folder).

#include <cstdint>
#include <string>
#include <string_view>

#include "app/commands/ctx_menu_open_record.h"

namespace quorl {

class AppState;

// Notes the opening of a menu with `entryCount` entries in the window's session: the time since
// the input message that opened it, and whether a cached layout stood in for the shell's answer.
void NoteContextMenuOpened(AppState& state, uint32_t entryCount, bool seeded);

// Takes the pending record of the menu that just closed with `chosenId` (0 when dismissed) out of
// the session and queues its line; nothing when no menu opened since the last line.
void LogContextMenuTiming(AppState& state, int32_t chosenId);

// The record as one JSON line without spaces, ending in a line feed, stamped with `tick`.
std::string FormatCtxMenuLine(const CtxMenuOpenRecord& record, uint64_t tick);

// The text as ASCII for a JSON string: units below U+0020 or above U+007E, the double quote and the
// backslash become \u and four lower-case hex digits of the UTF-16 unit, so é is \u00e9 and the
// line never holds anything but printable ASCII.
std::string JsonEscapeAscii(std::wstring_view text);

}  // namespace quorl
