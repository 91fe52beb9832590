#pragma once

// The preview card shown while the pointer rests on a row.

namespace quorl {

class AppState;

// When a hover card is shown: its row becomes the only selection of its pane (which becomes
// active), is scrolled into view and opens in quick preview. False when no card is shown.
bool OpenHoverCardInPreview(AppState& state);

}  // namespace quorl
