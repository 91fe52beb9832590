/*
 * Builds the program's own entries of the item context menu from the active pane's selection.
 * BuildItemMenuItems takes the fixed entries of ItemMenuBase and edits that vector step by step:
 * some steps find their place by an entry's id, others insert right behind the first entry, so the
 * ids and the order of the steps together decide the result. State is only read, through the const
 * AppState and its active tab. A Recycle Bin tab or a missing tab returns early, before these
 * steps.
 */
#include "app/commands/item_menu_items.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/commands/command_availability.h"
#include "app/commands/context_menus.h"
#include "app/commands/drive_menu_items.h"
#include "app/commands/menu_builders.h"
#include "app/commands/place_pins.h"
#include "app/commands/selection_commands.h"
#include "app/commands/tag_toggle.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/window_ops/quick_access_pins.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

// The most tags the swatch row offers: the first ones of the catalog.
constexpr size_t kMaxTagSwatches = 7;
// Swatch i has the id 70 + i, so seven swatches use 70 to 76. The view modes of ViewSubmenu start
// at 80, so more than ten swatches would run into their ids.
constexpr int32_t kFirstTagSwatch = 70;

// A command that cannot run now is still listed, but disabled.
ui::FluentMenuItem SelectionEntry(int32_t id, const std::wstring& label, const wchar_t* glyph,
                                  const wchar_t* shortcut = L"") {
    return MakeMenuItem(static_cast<uint32_t>(id), label, glyph, shortcut, MenuCommandAvailable(id));
}

bool SelectionHasFolder(const app::Tab* tab) {
    // Without a tab, or with neither a listing nor content results, there are no rows to ask and
    // the answer is no.
    if (tab == nullptr || (!tab->listing && !tab->content_results)) return false;
    const uint64_t count = tab->RowCount();
    for (const int32_t row : tab->SelectedRows()) {
        // The sign is tested first, because -1 cast to uint64_t would become a huge number. A row
        // outside 0 to count - 1 never reaches EntryAt.
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        if (tab->EntryAt(static_cast<uint64_t>(row)).is_directory) return true;
    }
    return false;
}

// One colour button per tag of the catalog (at most seven), filled when every selected path carries
// the tag and ringed when some do; it goes in front of "Tags...". Nothing without tags.
void InsertTagSwatches(std::vector<ui::FluentMenuItem>& items, const AppState& state, const app::Tab& tab) {
    const app::PlacesCatalog& catalog = state.places;
    if (catalog.tags.empty()) return;
    const std::vector<std::wstring> paths = SelectedPaths(tab);
    ui::FluentMenuItem row;
    row.id = 63;
    const size_t count = std::min(catalog.tags.size(), kMaxTagSwatches);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t rgb = catalog.tags[i].rgb;
        ui::FluentMenuButton swatch;
        // The id holds the tag's position in the catalog, while the coverage below is asked with
        // the tag's own id.
        swatch.id = kFirstTagSwatch + static_cast<int32_t>(i);
        // Red sits in bits 16 to 23: 0xFF8000 gives 1.0, 128 / 255 = 0.502 and 0.0.
        swatch.color = D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                                    static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                                    static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
        const int32_t coverage = catalog.TagCoverage(catalog.tags[i].id, paths);
        swatch.selected = coverage == 2;
        swatch.partial = coverage == 1;
        row.buttons.push_back(std::move(swatch));
    }
    // The new row has the same id 63 as "Tags...", but it is not in the list yet, so the search
    // cannot meet it. Without a "Tags..." entry the result is end() and the row goes last.
    const auto tags =
        std::find_if(items.begin(), items.end(), [](const ui::FluentMenuItem& item) { return item.id == 63; });
    items.insert(tags, std::move(row));
}

// Position 1 keeps Open at the top. An empty list takes position 0, since begin() + 1 would lie
// past its end.
void InsertAfterFirst(std::vector<ui::FluentMenuItem>& items, ui::FluentMenuItem item) {
    items.insert(items.begin() + (items.empty() ? 0 : 1), std::move(item));
}

bool IsSearchLocation(const app::Tab& tab) {
    std::wstring kind;
    return ParseVirtualLocation(tab.path, &kind, nullptr) && kind == L"search";
}

}  // namespace

std::vector<ui::FluentMenuItem> BuildItemMenuItems(const AppState& state, bool undo_available,
                                                   const std::wstring& undo_label) {
    const app::Tab* tab = state.activePane;
    if (tab != nullptr && IsRecycleBinTab(tab)) return RecycleItemMenu(undo_available, undo_label);

    std::vector<ui::FluentMenuItem> items = ItemMenuBase(undo_available, undo_label, SelectionHasFolder(tab));
    if (tab == nullptr) return items;

    InsertRecentChangesEntry(items, ContextFolderPath(*tab, false));
    LabelWorkspacePinEntry(items, state);
    EnableNetworkPinEntry(items, state);
    AddQuickAccessMenuItems(state, items, PinnableFolderPaths(tab, false));
    InsertTagSwatches(items, state, *tab);

    // Inserted before the blocks below, so it ends up behind them: with all five present, the ids
    // after Open read 183, 173, 3910, 3911, 14.
    if (IsSearchLocation(*tab)) InsertAfterFirst(items, SelectionEntry(14, ui::LocalizedString(1520), L"\uE8B7"));
    // Each goes in at position 1, so the last inserted comes first.
    if (CanUngroupSelection(tab)) {
        InsertAfterFirst(items, SelectionEntry(3911, ui::PickLocalized(L"解散文件夹", L"Ungroup folder"), L"\uED25"));
    }
    if (CanGroupSelection(tab)) {
        InsertAfterFirst(items, SelectionEntry(3910, ui::PickLocalized(L"合并到文件夹", L"New folder with selection"),
                                               L"\uE8F4"));
    }
    if (tab->SelectedCount() > 1) {
        InsertAfterFirst(items, SelectionEntry(173, ui::LocalizedString(1320), L"\uE8AC", L"Ctrl+Shift+R"));
    }
    if (SelectedFolderPair(*tab).size() == 2) {
        InsertAfterFirst(items, SelectionEntry(183, ui::LocalizedString(2133), L"\uE89F"));
    }

    // Drives, servers and saved network places get their own commands instead of the file commands.
    AddDriveMenuItems(state, items, DescribeSelection(*tab, &state.places));
    return items;
}

}  // namespace quorl
