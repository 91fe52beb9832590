/*
 * Flattens the tray's groups into one list, then walks that list as a ring from a start position
 * and keeps the first item of each path. TrayFrontIndex turns the window's rotation into such a
 * position.
 */
#include "ui/tray_cards.h"

#include "app/app_state.h"
#include "app/tray.h"

namespace quorl {

std::vector<TrayCardRef> TrayCardsFrom(const app::Tray& tray, uint64_t start, uint64_t n) {
    std::vector<TrayCardRef> order;
    // The test runs before the decrement, so the unsigned index ends cleanly at 0.
    for (size_t g = tray.groups.size(); g-- > 0;) {
        const app::TrayGroup& group = tray.groups[g];
        for (size_t i = 0; i < group.items.size(); ++i) {
            order.push_back(TrayCardRef{static_cast<int32_t>(g), static_cast<int32_t>(i), &group.items[i]});
        }
    }
    std::vector<TrayCardRef> cards;
    if (order.empty()) return cards;
    const size_t size = order.size();
    const size_t first = static_cast<size_t>(start % size);
    for (size_t i = 0; i < size && cards.size() < n; ++i) {
        const TrayCardRef& candidate = order[(first + i) % size];
        bool shown = false;
        for (const TrayCardRef& card : cards) {
            if (card.entry->path == candidate.entry->path) {
                shown = true;
                break;
            }
        }
        if (!shown) cards.push_back(candidate);
    }
    return cards;
}

int32_t TrayFrontIndex(const AppState& state) {
    const int32_t count = state.tray.ItemCount();
    if (count <= 0) return 0;
    // Adding count lifts a negative remainder: 5 items at rotation -1 give (5 - 1) % 5 = 4.
    return (count + state.trayRotation % count) % count;
}

}  // namespace quorl
