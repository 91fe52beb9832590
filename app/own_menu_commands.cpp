/*
 * Maps command numbers to configuration keys and label ids, and repairs a saved menu order against
 * the defaults of its kind. The number is the index into the command table, and the order lists
 * refer to commands by it. Normalizing first filters the saved list, then fills the gaps from the
 * defaults, so unknown or repeated numbers in a saved order do no harm.
 */
#include "app/own_menu_commands.h"

#include <algorithm>
#include <iterator>

#include "core/ui_language.h"

namespace quorl::app {

namespace {

struct OwnCommand {
    const wchar_t* key;
    int32_t label;
};

// Position is identity here: moving a row changes what the order lists and saved orders mean. The
// row count must match kOwnMenuCommandCount, as a missing row would leave a null key.
constexpr OwnCommand kOwnCommands[kOwnMenuCommandCount] = {
    {L"open_new_tab", 1116}, {L"copy_path", 1117},   {L"terminal", 1222},       {L"quick_access", 1439},
    {L"pin_workspace", 1223}, {L"pin_network", 1224}, {L"tags", 2402},           {L"recent_changes", 1724},
    {L"select", 2403},       {L"undo", 1216},         {L"row_new_tab", 2404},    {L"row_star", 2405},
    {L"row_more", 2406},     {L"view", 1204},         {L"sort", 1436},           {L"group", 2275},
    {L"refresh", 1194},      {L"new_folder", 1099},   {L"new_text", 1226},       {L"paste", 1219},
    {L"properties", 1221},   {L"folder_properties", 2548},
};

constexpr uint8_t kItemOrder[] = {7, 0, 1, 2, 20, 3, 4, 5, 6, 9};
constexpr uint8_t kBackgroundOrder[] = {13, 14, 15, 16, 17, 18, 19, 1, 8, 2, 3, 4, 5, 7, 9, 21};
constexpr uint8_t kRowButtonOrder[] = {10, 11, 12};

bool Contains(const std::vector<uint8_t>& list, uint8_t command) {
    return std::find(list.begin(), list.end(), command) != list.end();
}

}  // namespace

std::wstring_view OwnMenuItemKey(uint32_t command) {
    return command < kOwnMenuCommandCount ? std::wstring_view(kOwnCommands[command].key) : std::wstring_view();
}

std::wstring OwnMenuItemLabel(uint32_t command) {
    return command < kOwnMenuCommandCount ? ui::LocalizedString(kOwnCommands[command].label) : std::wstring();
}

std::vector<uint8_t> ReorderableMenuSlots(uint32_t kind) {
    switch (kind) {
        case 0: return {std::begin(kItemOrder), std::end(kItemOrder)};
        case 1: return {std::begin(kBackgroundOrder), std::end(kBackgroundOrder)};
        case 2: return {std::begin(kRowButtonOrder), std::end(kRowButtonOrder)};
        default: return {};
    }
}

std::vector<uint8_t> NormalizeMenuOrder(uint32_t kind, const std::vector<uint8_t>& saved) {
    const std::vector<uint8_t> defaults = ReorderableMenuSlots(kind);
    std::vector<uint8_t> order;
    order.reserve(defaults.size());
    for (const uint8_t command : saved) {
        // Drops commands foreign to this kind and later repeats, so the first occurrence decides
        // the place.
        if (Contains(defaults, command) && !Contains(order, command)) order.push_back(command);
    }
    for (size_t i = 0; i < defaults.size(); ++i) {
        if (Contains(order, defaults[i])) continue;
        auto place = order.begin();
        // Defaults are handled in order, so the one just before is already placed and only the
        // first default can land at the front. For kind 2 (10, 11, 12), saved 12, 10 becomes 12,
        // 10, 11, and saved 12 alone becomes 10, 12 and then 10, 11, 12.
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

}  // namespace quorl::app
