#pragma once

// The turns of the staging tray's card stack.

#include <cstdint>

namespace quorl {

class AppState;

// Sends the front card to the back of the stack, starting from `offset` pixels at `speed`.
void StartTrayCardSwap(AppState& state, int32_t direction, float offset, float speed);

// Brings the card last sent to the back to the front again.
void TrayCardBack(AppState& state);

}  // namespace quorl
