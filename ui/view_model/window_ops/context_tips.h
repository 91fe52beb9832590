#pragma once

// The window's interaction tips: one small card above the status bar that teaches one interaction
// while the user is in the situation where it helps. Each tip shows at most once per user (bit k of
// "tips_seen"), a window shows at most one tip in its lifetime, and a tip waits until its situation
// has lasted 700 ms.

#include <cstdint>

namespace quorl {

class AppState;

// The tip that applies now: 0 one folder selected, 1 five or more rows selected, 2 a split layout
// tab that is not comparing, 3 a search with results, 4 the sidebar collapsed, 5 one file
// selected; -1 none (no active pane, a settings page, or nothing that applies).
int32_t ContextTipKind(const AppState& state);

// The main timer's step: shows a tip whose situation has lasted 700 ms (recording it in
// "tips_seen" and saving the settings) and hides a shown one after 15 s, after its situation
// changed once it was up for 3 s, when tips are turned off or a drop hint shows. A tip starts only
// while this window is in the foreground, nothing holds the mouse and no edit or drag selection
// runs. True when the card was shown or hidden.
bool UpdateContextTip(AppState& state);
// The same at the tick `now` (GetTickCount64 milliseconds).
bool UpdateContextTipAt(AppState& state, uint64_t now);

// A button of the tip card: 0 the primary button (for the compare tip it turns the comparison on
// or off), 1 close, 2 "Don't show tips" (stores "show_hints" off). The card is hidden either way.
void HandleTipAction(AppState& state, int32_t button);

}  // namespace quorl
