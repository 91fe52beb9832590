#pragma once

// The panes of the window's active layout tab placed in the panes area: one slot per pane with its
// view and its share of the window's pointer and edit state, one divider per split. UI thread only.

#include <d2d1.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

namespace ui {
struct WindowViewModel;
}

// The swap button of a layout of exactly two panes: a square of 32 DIP on the divider.
inline constexpr float kSwapButtonHalfDip = 16.0f;
// How far below the top of the split the swap button's centre sits on a vertical divider, in DIP.
inline constexpr float kSwapButtonDropDip = 29.0f;

// Places the panes of the active layout tab in the panes area: fills `panes`, `dividers`,
// `filter_open` and, while the active pane shows a settings location, the settings page model of
// the view model, which must hold the active pane's view already; and refills the window's divider
// node list in the order of `dividers`. A layout tab without a split tree gives no slots and no
// dividers.
void FillPaneAreaAndSettings(AppState& state, ui::WindowViewModel& model);

// Adds to `paths` the extended form of the cut paths that a pane at `location` shows: in a folder
// every cut path whose parent folder is `location`, in a "quorl:" location (whose rows come from
// many folders and carry their own paths) every cut path. Both sides are compared in extended form
// and case-sensitively, so that "C:\A\b.txt" marks b.txt in a pane at "C:\A" or "\\?\C:\A" but not
// in one at "C:\a". A cut path that cannot be normalised marks nothing, and neither does a location
// that cannot be, nor the empty location.
void AddCutPaths(const std::vector<std::wstring>& cut_paths, const std::wstring& location,
                 std::unordered_set<std::wstring>& paths);

}  // namespace quorl
