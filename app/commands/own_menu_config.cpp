/*
 * Turns a built menu into the one the user configured, in two passes over the same vector of
 * entries. ApplyOwnMenuConfig first lets ReorderMenuItems swap whole blocks of own commands
 * between the places such blocks occupy, then filters out the entries whose bit is set in the
 * hidden mask. Both passes recognise entries through OwnCommandOfItem and move them into a new
 * vector, so references into the old one do not survive a change. Separators are flags on the
 * entry above them and are therefore carried over by hand.
 */
#include "app/commands/own_menu_config.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/shell_menus/context_menu_config.h"
#include "ui/view_model/own_menu_commands.h"

namespace quorl::app {

namespace {

// A run of entries of one own command, and where that command stands in the order.
struct OwnEntryBlock {
    size_t first = 0;
    size_t length = 0;
    size_t rank = 0;
    // The separator of the block's last entry, which stays with the block's place.
    bool separatorAfter = false;
};

bool OwnEntryHidden(const ui::FluentMenuItem& item, uint32_t hiddenMask) {
    const uint8_t own = OwnCommandOfItem(item);
    // The range test comes before the shift, so a value that is no own command never selects a bit
    // of the mask.
    return own < kOwnMenuCommandCount && (hiddenMask & (1u << own)) != 0;
}

}  // namespace

uint8_t OwnCommandOfItem(const ui::FluentMenuItem& item) {
    // An id decides alone: the glyph tests below are reached only by entries whose id is 0.
    if (item.id != 0) return OwnCommandOfMenuId(static_cast<int32_t>(item.id));
    if (item.submenu.empty()) return kNoOwnMenuCommand;
    if (item.icon == L"\uE8A9") return kOwnView;
    if (item.icon == L"\uE8CB") return kOwnSort;
    if (item.icon == L"\uF168") return kOwnGroup;
    return kNoOwnMenuCommand;
}

void ReorderMenuItems(std::vector<ui::FluentMenuItem>& items, const std::vector<uint8_t>& order) {
    std::vector<OwnEntryBlock> blocks;
    for (size_t i = 0; i < items.size();) {
        const uint8_t own = OwnCommandOfItem(items[i]);
        const auto found = own == kNoOwnMenuCommand ? order.end() : std::find(order.begin(), order.end(), own);
        // Own commands missing from the order are treated like foreign entries and stay where they
        // are.
        if (found == order.end()) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < items.size() && OwnCommandOfItem(items[end]) == own) ++end;
        blocks.push_back({i, end - i, static_cast<size_t>(found - order.begin()), items[end - 1].separatorAfter});
        i = end;
    }
    std::vector<OwnEntryBlock> sorted = blocks;
    // Stable, because two separated runs of one command share a rank and must keep their menu
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const OwnEntryBlock& a, const OwnEntryBlock& b) { return a.rank < b.rank; });
    const auto samePlace = [](const OwnEntryBlock& a, const OwnEntryBlock& b) { return a.first == b.first; };
    if (std::equal(blocks.begin(), blocks.end(), sorted.begin(), samePlace)) return;

    std::vector<ui::FluentMenuItem> rebuilt;
    rebuilt.reserve(items.size());
    size_t next = 0;
    for (size_t j = 0; j < blocks.size(); ++j) {
        const OwnEntryBlock& place = blocks[j];
        const OwnEntryBlock& moved = sorted[j];
        // With entries Open, Sort, Copy, View and the order View, Sort, the blocks start at 1 and
        // 3 and the result is Open, View, Copy, Sort.
        for (; next < place.first; ++next) rebuilt.push_back(std::move(items[next]));
        for (size_t k = 0; k < moved.length; ++k) rebuilt.push_back(std::move(items[moved.first + k]));
        rebuilt.back().separatorAfter = place.separatorAfter;
        next = place.first + place.length;
    }
    for (; next < items.size(); ++next) rebuilt.push_back(std::move(items[next]));
    items = std::move(rebuilt);
}

void ApplyOwnMenuConfig(std::vector<ui::FluentMenuItem>& items, const ContextMenuConfig& config, uint32_t kind) {
    if (kind <= kOwnMenuRowButtons) {
        const std::vector<uint8_t> order = config.ItemOrder(kind);
        if (order != ReorderableMenuSlots(kind)) ReorderMenuItems(items, order);
    }
    const uint32_t hiddenMask = config.hiddenOwnCommands;
    if (hiddenMask == 0) return;
    // Read before the loop, which moves entries out of `items`.
    const bool lastHidden = !items.empty() && OwnEntryHidden(items.back(), hiddenMask);
    std::vector<ui::FluentMenuItem> shown;
    shown.reserve(items.size());
    for (ui::FluentMenuItem& item : items) {
        if (OwnEntryHidden(item, hiddenMask)) {
            // The group the hidden entry closed stays closed by the entry shown before it.
            if (item.separatorAfter && !shown.empty()) shown.back().separatorAfter = true;
            continue;
        }
        shown.push_back(std::move(item));
    }
    if (lastHidden && !shown.empty()) shown.back().separatorAfter = false;
    items = std::move(shown);
}

}  // namespace quorl::app
