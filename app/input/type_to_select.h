#pragma once

// Two keyboard-side helpers of the main window that keep the active pane and the quick preview in
// step: typing a name's first letters selects the next row that starts with them, and an open quick
// preview follows the caret once it has rested on a row. UI thread only.

#include <cstdint>

namespace quorl {

class AppState;

// Selects the next visible row of the active pane whose name starts with what was typed, for the
// character of a WM_CHAR. True when the character was taken (also when no row matched); false for
// space, control characters, a chord with Ctrl or Alt, while an inline edit is open, and when the
// active pane has no listing of names to search (loading, content results, settings).
bool TypeToSelect(AppState& state, wchar_t ch);

// How long the caret has to rest on a row before the open quick preview shows it.
inline constexpr uint64_t kQuickPreviewFollowMs = 120;

// One step of the quick preview's follow of the caret, at tick `now` (GetTickCount64): a new caret
// item arms the deadline; once the same item has stayed until the deadline, the open preview
// switches to it, unless it shows that item already.
void FollowSelectionInQuickPreview(AppState& state, uint64_t now);

}  // namespace quorl
