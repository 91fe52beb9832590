#include "app/commands/item_menu_items.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/commands/command_availability.h"
#include "app/commands/drive_menu_items.h"
#include "app/commands/selection_commands.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

// Opening the focused result's folder is not run by the command table yet; its entry is shown
// disabled until it is.
bool ItemCommandRuns(int32_t id) {
    if (id == 14) return false;
    return MenuCommandAvailable(id);
}

ui::FluentMenuItem OwnItemEntry(int32_t id, const std::wstring& label, const wchar_t* glyph,
                                const wchar_t* shortcut = L"") {
    ui::FluentMenuItem item;
    item.id = static_cast<uint32_t>(id);
    item.label = label;
    item.icon = glyph;
    item.detail = shortcut;
    item.enabled = ItemCommandRuns(id);
    return item;
}

std::vector<ui::FluentMenuItem> RecycleBinEntries() {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(OwnItemEntry(175, ui::LocalizedString(1189), L"\uE777"));
    items.push_back(OwnItemEntry(5, ui::LocalizedString(1332), L"\uE74D"));
    items.push_back(OwnItemEntry(9, ui::LocalizedString(1117), L"\uE71B", L"Ctrl+Shift+C"));
    return items;
}

bool SelectionHasFolder(const app::Tab* tab) {
    if (tab == nullptr || (!tab->listing && !tab->content_results)) return false;
    const uint64_t count = tab->RowCount();
    for (const int32_t row : tab->SelectedRows()) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        if (tab->EntryAt(static_cast<uint64_t>(row)).is_directory) return true;
    }
    return false;
}

// Open, the row of Cut, Copy, Delete and Rename (only the buttons the selection allows), Open in
// new tab with a folder selected, and Copy path.
std::vector<ui::FluentMenuItem> ItemBaseEntries(const SelectionTraits& traits, bool has_folder) {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(OwnItemEntry(1, ui::LocalizedString(1115), L"\uE8E5"));
    ui::FluentMenuItem row;
    row.id = 0;
    auto button = [&](int32_t id, const wchar_t* glyph, wchar_t key) {
        ui::FluentMenuButton b;
        b.id = id;
        b.glyph = glyph;
        b.mnemonic = key;
        row.buttons.push_back(std::move(b));
    };
    // The buttons of commands that cannot run are left out of the row.
    if (traits.can_cut && MenuCommandAvailable(2)) button(2, L"\uE8C6", L'T');
    if (traits.can_copy && MenuCommandAvailable(3)) button(3, L"\uE8C8", L'C');
    if (traits.can_delete && MenuCommandAvailable(5)) button(5, L"\uE74D", L'D');
    if (traits.can_rename) button(6, L"\uE8AC", L'M');
    if (!row.buttons.empty()) {
        row.separatorAfter = true;
        items.push_back(std::move(row));
    } else {
        items.back().separatorAfter = true;
    }
    if (has_folder) items.push_back(OwnItemEntry(15, ui::LocalizedString(1116), L"\uE8A7"));
    ui::FluentMenuItem copy_path = OwnItemEntry(9, ui::LocalizedString(1117), L"\uE71B", L"Ctrl+Shift+C");
    copy_path.separatorAfter = true;
    items.push_back(std::move(copy_path));
    return items;
}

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
    // The base has no Undo entry yet: the command table does not run the undo id, which Ctrl+Z
    // reaches directly.
    (void)undo_available;
    (void)undo_label;
    const app::Tab* tab = state.activePane;
    if (tab != nullptr && IsRecycleBinTab(tab)) return RecycleBinEntries();

    const SelectionTraits traits = tab != nullptr ? DescribeSelection(*tab, &state.places) : SelectionTraits{};
    std::vector<ui::FluentMenuItem> items = ItemBaseEntries(traits, SelectionHasFolder(tab));
    if (tab == nullptr) return items;

    if (IsSearchLocation(*tab)) InsertAfterFirst(items, OwnItemEntry(14, ui::LocalizedString(1520), L"\uE8B7"));
    // Each goes in at position 1, so the last inserted comes first.
    if (CanUngroupSelection(tab)) {
        InsertAfterFirst(items, OwnItemEntry(3911, ui::PickLocalized(L"解散文件夹", L"Ungroup folder"), L"\uED25"));
    }
    if (CanGroupSelection(tab)) {
        InsertAfterFirst(items, OwnItemEntry(3910, ui::PickLocalized(L"合并到文件夹", L"New folder with selection"),
                                             L"\uE8F4"));
    }
    if (tab->SelectedCount() > 1) {
        InsertAfterFirst(items, OwnItemEntry(173, ui::LocalizedString(1320), L"\uE8AC", L"Ctrl+Shift+R"));
    }
    if (SelectedFolderPair(*tab).size() == 2) {
        InsertAfterFirst(items, OwnItemEntry(183, ui::LocalizedString(2133), L"\uE89F"));
    }

    AddDriveMenuItems(state, items, traits);
    return items;
}

}  // namespace quorl
