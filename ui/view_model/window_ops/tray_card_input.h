#pragma once

// The mouse gestures on the staging tray's front card: a press, a drag that carries the card with
// the pointer, and the release that flings it away or lets it spring back. UI thread only.

#include <windows.h>

#include <cstdint>

namespace quorl {

class AppState;

namespace ui {
struct HitResult;
struct WindowViewModel;
}  // namespace ui

// A press on the front card (its element, index 0) starts the card's press record and takes the
// capture; true when it did.
bool PressTrayFrontCard(AppState& state, HWND window, const ui::HitResult& hit, int x, int y,
                        uint64_t now = GetTickCount64());

// Follows the pointer while the front card is pressed; true when the move belonged to the card.
// A move with the left button up ends the press, and leaving the tray block ends the drag.
bool MoveTrayFrontCard(AppState& state, HWND window, const ui::WindowViewModel& vm, bool left_button, int x, int y,
                       uint64_t now = GetTickCount64());

// The release of a press on the front card; true when there was one.
bool ReleaseTrayFrontCard(AppState& state, HWND window, uint64_t now = GetTickCount64());

}  // namespace quorl
