#pragma once

// The hint card of a one-tab drag: the dragged tab's name and pane count beside the pointer, with
// what a release would do there ("Into “Work” as tab 3", "As the left pane of the current tab in
// “Work”", "Release for a new window") and a note below it. The card lives in at most one window,
// the program's window under the pointer, named by the drag's `hint_window`.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/tab_drag_state.h"

namespace quorl {

class AppState;

// Texts of the card.
inline constexpr int32_t kTextDropIntoStrip = 2621;
inline constexpr int32_t kTextDropAsPane = 2622;
inline constexpr int32_t kTextDropAsNewTab = 2623;
inline constexpr int32_t kTextDragToEdge = 2624;
inline constexpr int32_t kTextFourPanes = 2625;
inline constexpr int32_t kTextNoSplitHere = 2626;
inline constexpr int32_t kTextReleaseForWindow = 2627;
inline constexpr int32_t kTextRestToDrop = 2628;
inline constexpr int32_t kTextPositionLeft = 2629;
inline constexpr int32_t kTextPositionRight = 2630;
inline constexpr int32_t kTextPositionTop = 2631;
inline constexpr int32_t kTextPositionBottom = 2632;
inline constexpr int32_t kTextPositionTopLeft = 2634;
inline constexpr int32_t kTextPositionTopRight = 2635;
inline constexpr int32_t kTextPositionBottomLeft = 2636;
inline constexpr int32_t kTextPositionBottomRight = 2637;

// `text` with every `pattern` replaced by `replacement`, from left to right, the search going on
// after each inserted replacement. An empty pattern changes nothing.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view pattern, std::wstring_view replacement);

// The text id that names where the preview rectangles lie in the panes rectangle: a side or a
// corner when the rectangles' bounds keep to one edge (within 4 % of the panes' width or height) and
// stay clear of the opposite one; otherwise the side of the drop kind (2 left, 3 top, 4 right, else
// bottom). "left" without rectangles.
int32_t DropPositionTextId(const std::vector<app::LayoutRect>& preview, const app::LayoutRect& panes, int32_t kind);

// Fills the card's action and note for the target; the target's window (or, without one, the window
// under the pointer), when it is one of the program's registered windows, gives the name put in
// for "%1".
void SetDragHintTexts(const TabDropTarget& target, DragHint& hint, std::wstring& note);

// Shows the card of the dragged window's first tab at `screen_point` in the program's window under
// the pointer, and takes it away from the window that showed it before.
void ShowDragHint(AppState& dragged, const TabDropTarget& target, POINT screen_point);

// Takes the card away from the window that shows it (one of the program's registered windows).
void ClearDragHint();

}  // namespace quorl
