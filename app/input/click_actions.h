#pragma once

// What a left-button press does on each element of a main window other than the file rows and
// empty list space, and the accent swatch, which acts on the release. The press handler calls
// these after its common start (edits ended, the hit's pane made active).

#include <windows.h>

#include "ui/view_model/hit_result.h"

namespace quorl::ui {
struct WindowViewModel;
}

namespace quorl {

class AppState;

// Runs the press action of the element under (x, y) (client pixels); true when the element has
// one and it ran, false when the press is left to the empty-space rules.
bool HandleElementPress(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                        int y);

// The release half of a press on an accent swatch: when a swatch is pressed, the colour of the
// swatch under the release (`hit`) is taken when it is the same swatch, the capture is let go and
// the window repainted. False when no swatch was pressed.
bool ReleaseAccentSwatch(AppState& state, HWND window, const ui::HitResult& hit);

}  // namespace quorl
