#pragma once

// The window identity chip of the title bar: the name and colour that tell windows apart.

#include <windows.h>

#include "ui/hit_result.h"

namespace quorl {

class AppState;

// A press on the identity chip: a drag from it moves the window. True when the press is taken.
bool HandleWindowIdentityPress(AppState& state, const ui::HitResult& hit, POINT client);

// A double click on the identity chip edits the window's name and colour. True when taken.
bool HandleWindowIdentityDoubleClick(AppState& state, const ui::HitResult& hit, POINT client);

// The menu of the identity chip at a screen point: going back to the automatic name.
void ShowWindowIdentityMenu(AppState& state, POINT screen);

}  // namespace quorl
