/*
 * Adapts an already built item menu to a selection of drives or network places. AddDriveMenuItems
 * first removes entries that do not apply, then gathers the new ones in display order and inserts
 * them as one block after "Open". The selection's `traits.kind` decides which steps run, while
 * SelectedDrives, SelectedUncShare and CanEjectDrive supply the facts about what is selected.
 * Apart from the glyph choice, which is remembered, nothing is kept between calls.
 */
#include "app/commands/drive_menu_items.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/commands/command_availability.h"
#include "app/commands/drive_commands.h"
#include "app/commands/path_commands.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

constexpr int32_t kDriveMenuOpen = 1;
constexpr int32_t kDriveMenuTerminal = 8;
// The ids 3900 to 3902 must match those that RunDriveCommand compares against in
// drive_commands.cpp, or the entry would be shown and do nothing.
constexpr int32_t kDriveMenuEject = 3900;
constexpr int32_t kDriveMenuDisconnect = 3901;
constexpr int32_t kDriveMenuUnlock = 3902;
constexpr int32_t kDriveMenuMapDrive = 3903;
constexpr int32_t kDriveMenuUnpin = 3904;
constexpr int32_t kDriveMenuTextUnpin = 1215;

// Any DirectWrite failure reads as "not installed", which leads EjectGlyph to the older glyph.
bool SystemHasFontFamily(const wchar_t* family) {
    Microsoft::WRL::ComPtr<IDWriteFactory> factory;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
        return false;
    }
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE)) || !collection) return false;
    UINT32 index = 0;
    BOOL exists = FALSE;
    // FindFamilyName also succeeds for a missing family and reports that through `exists`, so both
    // results are needed.
    return SUCCEEDED(collection->FindFamilyName(family, &index, &exists)) && exists;
}

ui::FluentMenuItem DriveEntry(int32_t id, std::wstring label, const wchar_t* glyph) {
    ui::FluentMenuItem item;
    item.id = static_cast<uint32_t>(id);
    item.label = std::move(label);
    item.icon = glyph;
    // A command whose action is not part of the program yet is shown but cannot be chosen.
    item.enabled = MenuCommandAvailable(id);
    return item;
}

// Ids that are not in the menu are simply ignored, so callers may list entries that an earlier
// step has already removed.
void RemoveDriveMenuIds(std::vector<ui::FluentMenuItem>& items, std::initializer_list<int32_t> ids) {
    std::erase_if(items, [ids](const ui::FluentMenuItem& item) {
        return std::find(ids.begin(), ids.end(), static_cast<int32_t>(item.id)) != ids.end();
    });
}

// The row of Cut, Copy, Delete and Rename keeps only what the selection allows; a row left empty
// goes, and the entry above it then ends its group.
void TrimFileCommandRow(std::vector<ui::FluentMenuItem>& items, const SelectionTraits& traits) {
    // The button row is recognised as the first item that has no id of its own but does hold
    // buttons.
    const auto row = std::find_if(items.begin(), items.end(), [](const ui::FluentMenuItem& item) {
        return item.id == 0 && !item.buttons.empty();
    });
    if (row == items.end()) return;
    std::erase_if(row->buttons, [&traits](const ui::FluentMenuButton& button) {
        switch (button.id) {
            case 2: return !traits.can_cut;
            case 3: return !traits.can_copy;
            case 5: return !traits.can_delete;
            case 6: return !traits.can_rename;
            // Buttons other than these four stay, and one of them is enough to keep the row.
            default: return false;
        }
    });
    if (!row->buttons.empty()) return;
    // The position is taken before the erase, which invalidates `row`. With the row at index 3,
    // item 2 gets the separator; at index 0 there is no item above to mark.
    const size_t index = static_cast<size_t>(row - items.begin());
    items.erase(row);
    if (index > 0) items[index - 1].separatorAfter = true;
}

ui::FluentMenuItem MapNetworkDriveEntry() {
    return DriveEntry(kDriveMenuMapDrive, ui::PickLocalized(L"映射网络驱动器", L"Map network drive"), L"\uE8CE");
}

// One network path among the selected ones is enough; without a pane the answer is false.
bool AnySelectedNetworkPath(const app::Tab* pane) {
    if (pane == nullptr) return false;
    for (const std::wstring& path : SelectedPaths(*pane)) {
        if (fs::IsUncPath(path)) return true;
    }
    return false;
}

}  // namespace

const wchar_t* EjectGlyph() {
    // The static is set on the first call, so the font lookup runs once and a font installed later
    // is not noticed until restart.
    static const bool fluent = SystemHasFontFamily(L"Segoe Fluent Icons");
    return fluent ? L"\uF847" : L"\uE88E";
}

void AddDriveMenuItems(const AppState& state, std::vector<ui::FluentMenuItem>& items, const SelectionTraits& traits) {
    // Stands before the return below because it applies to every kind of selection, including 0
    // and 1, which are otherwise left alone.
    if (TerminalTargetFolder(state).empty()) RemoveDriveMenuIds(items, {kDriveMenuTerminal});
    if (traits.kind == 0 || traits.kind == 1) return;

    TrimFileCommandRow(items, traits);
    // Drives, servers and saved network places are neither tagged, renamed together nor grouped.
    RemoveDriveMenuIds(items, {63, 173, 3910, 3911});

    const app::Tab* pane = state.activePane;
    // Entries appear in the menu in the order they are added here.
    std::vector<ui::FluentMenuItem> collected;
    if (traits.kind == 3 && !SelectedUncShare(state).empty()) collected.push_back(MapNetworkDriveEntry());
    if (traits.kind == 4) {
        RemoveDriveMenuIds(items, {57, 178, 179});
        if (traits.saved_place_selected) {
            collected.push_back(DriveEntry(kDriveMenuUnpin, ui::LocalizedString(kDriveMenuTextUnpin), L"\uE77A"));
            RemoveDriveMenuIds(items, {58});
        } else if (!AnySelectedNetworkPath(pane)) {
            RemoveDriveMenuIds(items, {58});
        }
        if (!SelectedUncShare(state).empty()) collected.push_back(MapNetworkDriveEntry());
    }
    if (traits.kind == 2 && pane != nullptr) {
        RemoveDriveMenuIds(items, {58});
        // A locked drive cannot be read: it opens in no tab, is no workspace and has no history.
        if (traits.all_drives_locked) RemoveDriveMenuIds(items, {15, 57, 180, 178, 179});
        const std::vector<DriveRecord> drives = SelectedDrives(*pane);
        // With several drives selected nothing is added, in line with RunDriveCommand, which acts
        // on exactly one.
        if (drives.size() == 1) {
            const DriveRecord& drive = drives.front();
            if (drive.locked) {
                collected.push_back(
                    DriveEntry(kDriveMenuUnlock, ui::PickLocalized(L"解锁驱动器", L"Unlock drive"), L"\uE785"));
            }
            // May query the device while the menu is being built. It is false for a remote drive,
            // so "Eject" and "Disconnect network drive" never appear together; a locked removable
            // drive gets "Unlock drive", "Eject" and "Map network drive".
            if (CanEjectDrive(drive)) {
                collected.push_back(DriveEntry(kDriveMenuEject, ui::PickLocalized(L"弹出", L"Eject"), EjectGlyph()));
            }
            if (drive.type == DRIVE_REMOTE) {
                collected.push_back(DriveEntry(
                    kDriveMenuDisconnect, ui::PickLocalized(L"断开网络驱动器", L"Disconnect network drive"), L"\uE8CD"));
            }
            // Any drive's menu offers a new mapping; with no share selected the dialog starts empty.
            collected.push_back(MapNetworkDriveEntry());
        }
    }
    if (collected.empty()) return;

    // Set while the entries are still in `collected`; afterwards they are moved out. The early
    // return above guarantees that back() exists.
    collected.back().separatorAfter = true;
    // Searched only after all removals, since erasing from the vector would invalidate the
    // iterator.
    const auto open = std::find_if(items.begin(), items.end(),
                                   [](const ui::FluentMenuItem& item) { return item.id == kDriveMenuOpen; });
    // Without an "Open" entry the block goes to the top of the menu.
    const auto at = open != items.end() ? open + 1 : items.begin();
    items.insert(at, std::make_move_iterator(collected.begin()), std::make_move_iterator(collected.end()));
}

}  // namespace quorl
