/*
 * Turns three constant slot tables into the menus that are shown. The tables give the default
 * layout; a saved order is first repaired into a full permutation of that layout's reorderable
 * commands, then poured into the reorderable positions, and last the hidden commands are filtered
 * out. Row buttons use the same repair but end as a packed word instead of a slot list. Commands
 * are plain numbers throughout, serving as table index, mask bit and slot content, so the tables
 * and the enum have to agree. No state is kept between calls.
 */
#include "ui/view_model/own_menu_commands.h"

#include <algorithm>
#include <iterator>

#include "core/ui_language.h"

namespace quorl::app {

namespace {

struct OwnCommand {
    const wchar_t* key;
    int32_t label;
};

// Indexed directly by command number, so the entries must stay in the order of the OwnMenuCommand
// enum. Inserting one in the middle would shift the key and label of every command after it.
constexpr OwnCommand kOwnCommands[kOwnMenuCommandCount] = {
    {L"open_new_tab", 1116}, {L"copy_path", 1117},   {L"terminal", 1222},       {L"quick_access", 1439},
    {L"pin_workspace", 1223}, {L"pin_network", 1224}, {L"tags", 2402},           {L"recent_changes", 1724},
    {L"select", 2403},       {L"undo", 1216},         {L"row_new_tab", 2404},    {L"row_star", 2405},
    {L"row_more", 2406},     {L"view", 1204},         {L"sort", 1436},           {L"group", 2275},
    {L"refresh", 1194},      {L"new_folder", 1099},   {L"new_text", 1226},       {L"paste", 1219},
    {L"properties", 1221},   {L"folder_properties", 2548},
};

constexpr uint8_t kNone = kNoOwnMenuCommand;

// {command, fixed, glyph, shortcut, separator after, opens a submenu}
constexpr OwnMenuSlot kItemSlots[] = {
    {kNone, 1, L"\uE8E5", L"Enter", false, false},
    {kNone, 2, nullptr, nullptr, false, false},
    {7, 0, L"\uE81C", nullptr, false, false},
    {0, 0, L"\uE8A7", nullptr, false, false},
    {1, 0, L"\uE71B", L"Ctrl+Shift+C", false, false},
    {2, 0, L"\uE756", nullptr, false, false},
    {20, 0, L"\uE946", L"Alt+Enter", true, false},
    {3, 0, L"\uE718", nullptr, false, false},
    {4, 0, L"\uE8B7", nullptr, false, false},
    {5, 0, L"\uE71B", nullptr, true, false},
    {6, 0, L"\uE8EC", nullptr, true, false},
    {9, 0, L"\uE7A7", L"Ctrl+Z", false, false},
};

// A command may stand only once in a kind's table, because the order code identifies a slot by its
// command number alone. The same command may stand in another kind's table with a different
// shortcut or separator, since lookups stay within one kind.
constexpr OwnMenuSlot kBackgroundSlots[] = {
    {13, 0, L"\uE8A9", nullptr, false, true},
    {14, 0, L"\uE8CB", nullptr, false, true},
    {15, 0, L"\uF168", nullptr, false, true},
    {16, 0, L"\uE72C", L"F5", true, false},
    {17, 0, L"\uE8F4", L"F7", false, false},
    {18, 0, L"\uE8A5", nullptr, true, false},
    {19, 0, L"\uE77F", L"Ctrl+V", false, false},
    {1, 0, L"\uE71B", L"Ctrl+Shift+C", true, false},
    {8, 0, L"\uE8B3", L"Ctrl+A", true, false},
    {2, 0, L"\uE756", nullptr, true, false},
    {3, 0, L"\uE718", nullptr, false, false},
    {4, 0, L"\uE8B7", nullptr, false, false},
    {5, 0, L"\uE71B", nullptr, true, false},
    {7, 0, L"\uE81C", nullptr, false, false},
    {9, 0, L"\uE7A7", L"Ctrl+Z", true, false},
    {21, 0, L"\uE946", nullptr, false, false},
};

constexpr OwnMenuSlot kRowButtonSlots[] = {
    {10, 0, L"\uE8A7", nullptr, false, false},
    {11, 0, L"\uE734", nullptr, false, false},
    {12, 0, L"\uE712", nullptr, false, false},
};

std::vector<OwnMenuSlot> DefaultMenuSlots(uint32_t kind) {
    switch (kind) {
        case kOwnMenuItem: return {std::begin(kItemSlots), std::end(kItemSlots)};
        case kOwnMenuBackground: return {std::begin(kBackgroundSlots), std::end(kBackgroundSlots)};
        case kOwnMenuRowButtons: return {std::begin(kRowButtonSlots), std::end(kRowButtonSlots)};
        default: return {};
    }
}

// The default order and the placing of a saved order both use this test, which keeps the number of
// open positions equal to the number of commands to place.
bool IsReorderable(const OwnMenuSlot& slot) { return slot.fixed == 0 && slot.command < kOwnMenuCommandCount; }

bool Contains(const std::vector<uint8_t>& list, uint8_t command) {
    return std::find(list.begin(), list.end(), command) != list.end();
}

bool InDefaultSlots(uint32_t kind, uint32_t command) {
    for (const OwnMenuSlot& slot : DefaultMenuSlots(kind)) {
        if (IsReorderable(slot) && slot.command == command) return true;
    }
    return false;
}

constexpr uint32_t kUsedCommandBits = (1u << kOwnMenuCommandCount) - 1;
// Indexed by the OwnMenuPreset value. For example, 0x1A0 has bits 5, 7 and 8 set, so it hides the
// network pin, recent changes and select.
constexpr uint32_t kPresetMasks[3] = {0x1DFD, 0x1A0, 0};
constexpr int32_t kOpenText = 1115;
constexpr int32_t kEditRowText = 2547;

// The two-bit code that stands for a row button in the order bits of the row-buttons word.
uint32_t RowButtonCode(uint8_t command) {
    switch (command) {
        case kOwnRowStar: return kRowButtonCodeStar;
        case kOwnRowNewTab: return kRowButtonCodeNewTab;
        // Only the three row-button commands reach this point, because the normalized row order
        // holds nothing else; the default case is therefore kOwnRowMore.
        default: return kRowButtonCodeMore;
    }
}

}  // namespace

std::wstring_view OwnMenuItemKey(uint32_t command) {
    return command < kOwnMenuCommandCount ? std::wstring_view(kOwnCommands[command].key) : std::wstring_view();
}

uint8_t OwnCommandOfMenuId(int32_t id) {
    // Menu ids and command numbers are separate numberings: id 7 is command 20, while command 7
    // has id 180. The row buttons and view, sort and group (10 to 15) are never returned.
    switch (id) {
        case 15: return 0;
        case 9: return 1;
        case 8: return 2;
        case 178: case 179: return 3;
        case 57: return 4;
        case 58: return 5;
        case 63: return 6;
        case 180: return 7;
        case 16: case 17: case 18: return 8;
        case 10: return 9;
        case 19: return 16;
        case 11: return 17;
        case 12: return 18;
        case 4: return 19;
        case 7: return 20;
        case 20: return 21;
        default: return kNoOwnMenuCommand;
    }
}

std::wstring OwnMenuItemLabel(uint32_t command) {
    return command < kOwnMenuCommandCount ? ui::LocalizedString(kOwnCommands[command].label) : std::wstring();
}

std::vector<uint8_t> ReorderableMenuSlots(uint32_t kind) {
    // The commands of the kind's default slots, in their order, so that the two never disagree.
    std::vector<uint8_t> order;
    for (const OwnMenuSlot& slot : DefaultMenuSlots(kind)) {
        if (IsReorderable(slot)) order.push_back(slot.command);
    }
    return order;
}

std::vector<uint8_t> NormalizeMenuOrder(uint32_t kind, const std::vector<uint8_t>& saved) {
    const std::vector<uint8_t> defaults = ReorderableMenuSlots(kind);
    std::vector<uint8_t> order;
    order.reserve(defaults.size());
    for (const uint8_t command : saved) {
        // Drops commands foreign to this kind as well as repeats. For the row buttons, a saved
        // {12, 10, 12, 7} leaves {12, 10}.
        if (Contains(defaults, command) && !Contains(order, command)) order.push_back(command);
    }
    for (size_t i = 0; i < defaults.size(); ++i) {
        if (Contains(order, defaults[i])) continue;
        auto place = order.begin();
        // Defaults are handled in ascending order, so defaults[i - 1] is already placed and the
        // search ends at its first step; only the very first default can land at the front. With
        // {12, 10} in the row buttons, the missing 11 goes after 10, giving {12, 10, 11}.
        for (size_t j = i; j-- > 0;) {
            const auto found = std::find(order.begin(), order.end(), defaults[j]);
            if (found != order.end()) {
                place = std::next(found);
                break;
            }
        }
        order.insert(place, defaults[i]);
    }
    return order;
}

std::vector<OwnMenuSlot> OrderedMenuSlots(uint32_t kind, const std::vector<uint8_t>& saved) {
    const std::vector<OwnMenuSlot> defaults = DefaultMenuSlots(kind);
    if (saved.empty()) return defaults;
    const std::vector<uint8_t> order = NormalizeMenuOrder(kind, saved);
    std::vector<OwnMenuSlot> slots = defaults;
    size_t next = 0;
    for (OwnMenuSlot& slot : slots) {
        if (!IsReorderable(slot) || next >= order.size()) continue;
        const uint8_t command = order[next++];
        // Looks in the untouched defaults, because earlier positions of `slots` have already been
        // overwritten and may no longer hold the wanted command.
        const auto source = std::find_if(defaults.begin(), defaults.end(), [command](const OwnMenuSlot& candidate) {
            return candidate.fixed == 0 && candidate.command == command;
        });
        if (source == defaults.end()) continue;
        // The separator belongs to the position, so that the menu keeps its groups whatever moves.
        const bool separator = slot.separatorAfter;
        // Example for the item menu: saved {9, 7} normalizes to 9, 7, 0, 1, 2, 20 and so on. The
        // fifth reorderable position keeps its separator, which now follows command 2 instead of
        // command 20.
        slot = *source;
        slot.separatorAfter = separator;
    }
    return slots;
}

std::vector<VisibleMenuSlot> VisibleMenuSlots(uint32_t kind, uint32_t hiddenMask, const std::vector<uint8_t>& saved) {
    const std::vector<OwnMenuSlot> ordered = OrderedMenuSlots(kind, saved);
    std::vector<VisibleMenuSlot> shown;
    shown.reserve(ordered.size());
    for (const OwnMenuSlot& slot : ordered) {
        // The range test comes before the shift, so fixed entries, which carry number 22, stay
        // visible even if bit 22 of the mask is set.
        const bool hidden = slot.command < kOwnMenuCommandCount && (hiddenMask & (1u << slot.command)) != 0;
        if (hidden) {
            // With nothing shown yet the separator is dropped, so a menu never starts with one.
            // Several hidden separators in a row merge into one. With mask 0x1A0 and the default
            // item menu, the separator of command 5 passes to command 4.
            if (slot.separatorAfter && !shown.empty()) shown.back().separatorAfter = true;
            continue;
        }
        // The outer flag is the one adjusted from here on; the copy inside the slot keeps its
        // layout value and can differ.
        shown.push_back({slot, slot.separatorAfter});
    }
    if (!shown.empty()) shown.back().separatorAfter = false;
    return shown;
}

std::wstring MenuSlotLabel(const OwnMenuSlot& slot) {
    // Fixed entries are tested first because their command number has no label of its own.
    if (slot.fixed == 1) return ui::LocalizedString(kOpenText);
    if (slot.fixed == 2) return ui::LocalizedString(kEditRowText);
    return OwnMenuItemLabel(slot.command);
}

bool IsInBothMenus(uint32_t command) {
    return InDefaultSlots(kOwnMenuItem, command) && InDefaultSlots(kOwnMenuBackground, command);
}

uint32_t OwnMenuPresetMask(uint32_t preset) { return preset < 3 ? kPresetMasks[preset] : 0; }

OwnMenuPreset OwnMenuPresetOf(uint32_t hiddenMask) {
    // Without this, a stray high bit would defeat the comparison: 0x4001A0 is reduced to 0x1A0 and
    // still matches preset 1.
    const uint32_t used = hiddenMask & kUsedCommandBits;
    for (uint8_t preset = 0; preset < 3; ++preset) {
        if (kPresetMasks[preset] == used) return static_cast<OwnMenuPreset>(preset);
    }
    return kOwnPresetByHand;
}

uint32_t RowButtonsMask(uint32_t hiddenMask, const std::vector<uint8_t>& savedRowOrder) {
    uint32_t word = kRowButtonsStarShown | kRowButtonsNewTabShown | kRowButtonsMoreShown;
    if ((hiddenMask & (1u << kOwnRowStar)) != 0) word &= ~kRowButtonsStarShown;
    if ((hiddenMask & (1u << kOwnRowNewTab)) != 0) word &= ~kRowButtonsNewTabShown;
    if ((hiddenMask & (1u << kOwnRowMore)) != 0) word &= ~kRowButtonsMoreShown;
    if (savedRowOrder.empty()) return word;
    const std::vector<uint8_t> order = NormalizeMenuOrder(kOwnMenuRowButtons, savedRowOrder);
    // The default order is all zero bits, so that a word without order codes draws it.
    if (order == ReorderableMenuSlots(kOwnMenuRowButtons)) return word;
    for (uint32_t position = 0; position < order.size() && position < 3; ++position) {
        // Hidden buttons keep their place in the codes. Order {12, 10, 11} with all shown gives 7
        // + (2 << 3) + (1 << 5) + (0 << 7) = 55. Three distinct codes can never all be zero, so
        // zero order bits unmistakably mean the default.
        word |= RowButtonCode(order[position]) << (3 + 2 * position);
    }
    return word;
}

}  // namespace quorl::app
