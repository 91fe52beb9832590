#pragma once

// Which items of the staging tray its card stack shows, and in which order: the newest group first,
// each group's items in the order they were collected, starting from the front card. Two items of
// the same path show as one card. UI thread only.

#include <cstdint>
#include <vector>

namespace quorl {

class AppState;

namespace app {
class Tray;
struct TrayItem;
}  // namespace app

// One card of the stack: the tray group, the item within it, and the item itself, which stays valid
// until the tray changes.
struct TrayCardRef {
    int32_t group = -1;
    int32_t item = -1;
    const app::TrayItem* entry = nullptr;
};

// At most `n` cards in display order, from position `start` (taken modulo the number of items) of
// the card order; an item whose path an earlier card already shows is passed over, so the result can
// be shorter than `n` even when the tray holds more items.
std::vector<TrayCardRef> TrayCardsFrom(const app::Tray& tray, uint64_t start, uint64_t n);

// The front card's position in the card order: the window's rotation counter taken modulo the
// number of items; 0 without items.
int32_t TrayFrontIndex(const AppState& state);

}  // namespace quorl
