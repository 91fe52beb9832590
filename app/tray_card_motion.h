#pragma once

// The turns of the staging tray's card stack.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class AppState;

// Sends the front card to the back of the stack, starting from `offset` pixels at `speed`.
void StartTrayCardSwap(AppState& state, int32_t direction, float offset, float speed);

// Brings the card last sent to the back to the front again.
void TrayCardBack(AppState& state);

// The throw animation of cards leaving the tray: marks the cards of the paths (60 ms apart when
// `staggered`) and sends particles after them. The animation is not built yet.
void MarkTrayCardsByPath(AppState& state, const std::vector<std::wstring>& paths, bool staggered);
void SpawnTrayThrowParticles(AppState& state);

}  // namespace quorl
