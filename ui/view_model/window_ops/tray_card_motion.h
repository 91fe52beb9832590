#pragma once

// The gestures that turn the staging tray's card stack (the Next and Previous buttons, the wheel,
// a fling of the front card) and the two operations that start a throw before items leave the
// tray. Each repaints the window, which runs the frame clock while the cards move. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class AppState;

// Sends the front card to the back with a swap-out motion from the offset (dx, dy) in DIP, out to
// the left for a negative `direction`, else to the right. Nothing with fewer than two items.
void StartTrayCardSwap(AppState& state, float direction, float dx, float dy, uint64_t now = GetTickCount64());

// Brings the card at the back of the order to the front. Nothing with fewer than two items.
void TrayCardBack(AppState& state);

// Ends a press or drag of the front card: a committed fling swaps the card away, anything else
// springs it back to its place.
void EndTrayCardDrag(AppState& state, bool commit, uint64_t now = GetTickCount64());

// Marks the shown cards whose paths are listed, so that they are thrown away instead of fading when
// they leave the tray; 60 ms apart in display order when `staggered`. Called before the tray changes.
void MarkTrayCardsByPath(AppState& state, const std::vector<std::wstring>& paths, bool staggered);

// Appends the ten particles of a throw burst, starting within 60 ms of `now`.
void SpawnTrayThrowParticles(AppState& state, uint64_t now = GetTickCount64());

}  // namespace quorl
