/*
 * Assembles the popup menus as vectors of FluentMenuItem, from single entries upwards:
 * MakeMenuItem fills one entry, BuiltEntry adds the label from the string table and the
 * availability check, and the menu functions push the entries in display order. Nothing is shown,
 * run or stored here; a chosen entry is known by its id. The Insert functions and
 * PrependViewEntries work on a list that is already built. The Insert functions find their place
 * by the ids 7, 9 and 10 or by the shape of the button row, so changing those in a base menu also
 * moves what is inserted later.
 */
#include "app/commands/menu_builders.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/commands/command_availability.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace app {

// Two pairs of ids share a letter, 7 with 20 and 19 with 175; no builder in this file adds both
// ids of a pair.
wchar_t MenuAccessKey(uint32_t id) {
    switch (id) {
        case 1: return L'O';
        case 2: return L'T';
        case 3: return L'C';
        case 4: return L'P';
        case 5: return L'D';
        case 6: return L'M';
        case 7:
        case 20: return L'R';
        case 9: return L'A';
        case 10: return L'U';
        case 19:
        case 175: return L'E';
        case 176: return L'B';
        default: return 0;
    }
}

}  // namespace app

namespace {

// For entries with id 0, which have no command to look a key up by. The text of the glyph is
// compared, not the constant's name, so a new constant with the character of kView, kSort or
// kGroup would take over its key. kUndo and kRestore show that constants can share a character.
wchar_t GlyphAccessKey(const std::wstring& glyph) {
    if (glyph == menu_glyph::kView) return L'V';
    if (glyph == menu_glyph::kSort) return L'O';
    if (glyph == menu_glyph::kGroup) return L'P';
    return 0;
}

// An entry of a builder's table. A command whose routine is not part of the program yet is shown
// disabled, whatever the table says.
ui::FluentMenuItem BuiltEntry(uint32_t id, int32_t label_id, const wchar_t* glyph, const wchar_t* detail = L"",
                              bool enabled = true, bool separator_after = false) {
    // The two conditions are joined, so a table can switch an available command off but cannot
    // switch an unavailable one on.
    ui::FluentMenuItem item = MakeMenuItem(id, ui::LocalizedString(label_id), glyph, detail,
                                           enabled && MenuCommandAvailable(static_cast<int32_t>(id)));
    item.separatorAfter = separator_after;
    return item;
}

// Carries no enabled state: the caller decides beforehand whether the button belongs in the row.
ui::FluentMenuButton RowButton(int32_t id, const wchar_t* glyph) {
    ui::FluentMenuButton button;
    button.id = id;
    button.glyph = glyph;
    button.mnemonic = app::MenuAccessKey(static_cast<uint32_t>(id));
    return button;
}

// The label of a folder in the window transfer submenus: its last component, or the whole path
// when it ends in a backslash (a drive root).
std::wstring TransferTargetLabel(const std::wstring& shown) {
    // In "D:\Work\Docs" the last backslash is at 7, so the label is "Docs". In "C:\" it is at 2,
    // and 2 + 1 equals the size 3, so the whole text stays; otherwise the label would be empty. A
    // text without a backslash also stays whole.
    const size_t slash = shown.rfind(L'\\');
    if (slash == std::wstring::npos || slash + 1 == shown.size()) return shown;
    return shown.substr(slash + 1);
}

// An index past the end is cut down to the size, so the item is appended instead of an iterator
// being formed beyond end().
void InsertBefore(std::vector<ui::FluentMenuItem>& items, size_t at, ui::FluentMenuItem item) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(at, items.size())), std::move(item));
}

}  // namespace

ui::FluentMenuItem MakeMenuItem(uint32_t id, const std::wstring& label, const std::wstring& glyph,
                                const std::wstring& detail, bool enabled) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    item.icon = glyph;
    item.detail = detail;
    item.enabled = enabled;
    item.mnemonic = id != 0 ? app::MenuAccessKey(id) : GlyphAccessKey(glyph);
    return item;
}

// Takes `enabled` as given and, unlike BuiltEntry, does not ask whether the command is available.
void AddMenuItem(std::vector<ui::FluentMenuItem>& items, uint32_t id, int32_t label_id, const std::wstring& glyph,
                 bool enabled, bool separator_after) {
    ui::FluentMenuItem item = MakeMenuItem(id, ui::LocalizedString(label_id), glyph, std::wstring(), enabled);
    item.separatorAfter = separator_after;
    items.push_back(std::move(item));
}

ui::FluentMenuItem UndoMenuItem(bool undo_available, const std::wstring& undo_label) {
    // A label passed while undo is unavailable is ignored, so the disabled entry shows the plain
    // text. The const reference keeps the string alive for the next line even when the choice
    // yields a temporary.
    const std::wstring& label = undo_available && !undo_label.empty() ? undo_label : ui::LocalizedString(1216);
    return MakeMenuItem(10, label, menu_glyph::kUndo, L"Ctrl+Z", undo_available);
}

// Ids 11 and 12 also stand in BackgroundMenuBase, where BuiltEntry may disable them; here they are
// enabled without that check.
std::vector<ui::FluentMenuItem> NewSubmenuEntries() {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(MakeMenuItem(11, ui::LocalizedString(1227), menu_glyph::kNewFolder, L"Ctrl+Shift+N"));
    items.push_back(MakeMenuItem(12, ui::LocalizedString(1228), menu_glyph::kNewDocument));
    items.push_back(MakeMenuItem(198, ui::LocalizedString(2667), menu_glyph::kNewDocument));
    return items;
}

std::vector<ui::FluentMenuItem> LayoutMenu(int32_t current_layout) {
    // The array index is the layout number, but the digit of the shortcut is not always index + 1:
    // layout 2 has no shortcut, so layout 3 shows Ctrl+Alt+3.
    static constexpr struct {
        int32_t text;
        std::wstring_view keys;
    } kLayouts[] = {{1229, L"Ctrl+Alt+1"}, {1230, L"Ctrl+Alt+2"}, {1231, {}}, {1232, L"Ctrl+Alt+3"}, {1233, L"Ctrl+Alt+4"}};
    std::vector<ui::FluentMenuItem> items;
    // Layout i gets the id 50 + i and the layoutIcon i + 1, so layout 2 has id 52 and icon 3. Ids
    // 55 and 56 follow at once, so a sixth layout would collide with the copy entry.
    for (int32_t i = 0; i < 5; ++i) {
        ui::FluentMenuItem item =
            MakeMenuItem(50 + static_cast<uint32_t>(i), ui::LocalizedString(kLayouts[i].text), std::wstring(),
                         std::wstring(kLayouts[i].keys));
        item.markerColumn = true;
        item.dot = i == current_layout;
        item.layoutIcon = i + 1;
        items.push_back(std::move(item));
    }
    items.back().separatorAfter = true;
    items.push_back(MakeMenuItem(55, ui::LocalizedString(1234), menu_glyph::kCopy, L"Ctrl+Alt+C"));
    items.push_back(MakeMenuItem(56, ui::LocalizedString(1235), menu_glyph::kCut, L"Ctrl+Alt+X"));
    return items;
}

ui::FluentMenuItem KeyboardShortcutsMenuItem() {
    return MakeMenuItem(182, ui::LocalizedString(2037), menu_glyph::kKeyboard, L"Ctrl+/");
}

std::vector<ui::FluentMenuItem> ItemMenuBase(bool undo_available, const std::wstring& undo_label, bool has_folder) {
    std::vector<ui::FluentMenuItem> items;
    // Has to stay first: BuildItemMenuItems inserts its own entries at position 1, right behind
    // it.
    items.push_back(BuiltEntry(1, 1115, menu_glyph::kOpen));
    // Keeps the id 0 and gets no label, because the commands sit in its buttons.
    // InsertRecentChangesEntry recognizes the row by this shape.
    ui::FluentMenuItem row;
    row.separatorAfter = true;
    static constexpr struct {
        int32_t id;
        const wchar_t* glyph;
    } kButtons[] = {{2, menu_glyph::kCut}, {3, menu_glyph::kCopy}, {5, menu_glyph::kDelete}, {6, menu_glyph::kRename}};
    // A button has no disabled look: the button of a command that cannot run is left out.
    for (const auto& button : kButtons) {
        if (MenuCommandAvailable(button.id)) row.buttons.push_back(RowButton(button.id, button.glyph));
    }
    items.push_back(std::move(row));
    if (has_folder) items.push_back(BuiltEntry(15, 1116, menu_glyph::kOpenNewTab));
    items.push_back(BuiltEntry(9, 1117, menu_glyph::kCopyPath, L"Ctrl+Shift+C"));
    items.push_back(BuiltEntry(8, 1222, menu_glyph::kTerminal));
    items.push_back(BuiltEntry(7, 1221, menu_glyph::kProperties, L"Alt+Enter", true, true));
    items.push_back(BuiltEntry(57, 1223, menu_glyph::kWorkspace));
    items.push_back(BuiltEntry(58, 1224, menu_glyph::kNetworkLocation, L"", true, true));
    items.push_back(BuiltEntry(63, 1225, menu_glyph::kTags, L"", true, true));
    items.push_back(UndoMenuItem(undo_available, undo_label));
    return items;
}

std::vector<ui::FluentMenuItem> RecycleItemMenu(bool undo_available, const std::wstring& undo_label) {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(BuiltEntry(175, 1189, menu_glyph::kRestore));
    // The same id 5 as the Delete button of ItemMenuBase, here as a full entry with its own label.
    items.push_back(BuiltEntry(5, 1332, menu_glyph::kDelete, L"Del", true, true));
    items.push_back(BuiltEntry(9, 1117, menu_glyph::kCopyPath, L"Ctrl+Shift+C", true, true));
    items.push_back(UndoMenuItem(undo_available, undo_label));
    return items;
}

std::vector<ui::FluentMenuItem> BackgroundMenuBase(bool paste_enabled, bool undo_available,
                                                   const std::wstring& undo_label) {
    // The separators split the list into six groups, ending with Undo alone. The flag sits on the
    // last entry of a group, so an entry added at a group's end has to take it over.
    std::vector<ui::FluentMenuItem> items;
    items.push_back(BuiltEntry(11, 1099, menu_glyph::kNewFolder, L"Ctrl+Shift+N"));
    items.push_back(BuiltEntry(12, 1226, menu_glyph::kNewDocument, L"", true, true));
    items.push_back(BuiltEntry(4, 1219, menu_glyph::kPaste, L"Ctrl+V", paste_enabled));
    items.push_back(BuiltEntry(9, 1117, menu_glyph::kCopyPath, L"Ctrl+Shift+C", true, true));
    items.push_back(BuiltEntry(16, 1311, menu_glyph::kSelect, L"Ctrl+A"));
    items.push_back(BuiltEntry(17, 1333, menu_glyph::kInvert, L"Ctrl+I"));
    items.push_back(BuiltEntry(18, 1334, menu_glyph::kSelectPattern, L"Ctrl+Shift+A", true, true));
    items.push_back(BuiltEntry(8, 1222, menu_glyph::kTerminal, L"", true, true));
    items.push_back(BuiltEntry(57, 1223, menu_glyph::kWorkspace));
    items.push_back(BuiltEntry(58, 1224, menu_glyph::kNetworkLocation, L"", true, true));
    items.push_back(UndoMenuItem(undo_available, undo_label));
    return items;
}

std::vector<ui::FluentMenuItem> RecycleBackgroundMenu(bool undo_available, const std::wstring& undo_label,
                                                      bool bin_not_empty) {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(BuiltEntry(176, 1314, menu_glyph::kRecycle, L"", bin_not_empty));
    // The string table's entry for this text holds another one, so the pair stands here.
    ui::FluentMenuItem restore_all =
        MakeMenuItem(193, ui::PickLocalized(L"还原所有项目", L"Restore all items"), menu_glyph::kRestore, L"",
                     bin_not_empty && MenuCommandAvailable(193));
    // MakeMenuItem neither checks the availability nor sets a separator, so this entry does both
    // by itself.
    restore_all.separatorAfter = true;
    items.push_back(std::move(restore_all));
    items.push_back(UndoMenuItem(undo_available, undo_label));
    return items;
}

std::vector<ui::FluentMenuItem> RecycleBinEntryMenu(bool bin_not_empty) {
    std::vector<ui::FluentMenuItem> items;
    // Opening the bin has its own id 177 instead of the 1 of other Open entries, and MenuAccessKey
    // gives it no key.
    items.push_back(BuiltEntry(177, 1115, menu_glyph::kOpen));
    items.push_back(BuiltEntry(176, 1314, menu_glyph::kRecycle, L"", bin_not_empty));
    return items;
}

void PrependViewEntries(std::vector<ui::FluentMenuItem>& items, const ViewMenuState& view) {
    // Collected apart and inserted in one step, which keeps the order and shifts the caller's
    // entries once. The move iterators hand the submenus over instead of copying them.
    std::vector<ui::FluentMenuItem> front;
    ui::FluentMenuItem view_entry = MakeMenuItem(0, ui::LocalizedString(1204), menu_glyph::kView);
    view_entry.submenu = ViewSubmenu(view);
    front.push_back(std::move(view_entry));
    ui::FluentMenuItem sort_entry =
        MakeMenuItem(0, ui::LocalizedString(1436), menu_glyph::kSort, std::wstring(), view.sort_enabled);
    sort_entry.submenu = SortSubmenu(view);
    front.push_back(std::move(sort_entry));
    // Sort by stays in the menu, disabled, when sorting is off; Group by is left out altogether.
    if (view.grouping_enabled) front.push_back(GroupByEntry(view));
    front.push_back(BuiltEntry(19, 1194, menu_glyph::kRefresh, L"F5", true, true));
    items.insert(items.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    // back() exists even when the caller's list was empty, since View, Sort by and Refresh are in
    // it by now. The folder's own Properties has the id 20, apart from the 7 in ItemMenuBase.
    if (view.folder_properties) {
        items.back().separatorAfter = true;
        items.push_back(BuiltEntry(20, 1221, menu_glyph::kProperties));
    }
}

std::vector<ui::FluentMenuItem> ViewSubmenu(const ViewMenuState& view) {
    // The index is the view mode, and the id is 80 + mode: the default mode 5 is id 85 and shows
    // Ctrl+Shift+6. The table and the loop's bound of 8 have to change together. A view_mode above
    // 7 puts the dot nowhere.
    static constexpr struct {
        int32_t text;
        const wchar_t* glyph;
        const wchar_t* keys;
        float scale;
    } kModes[] = {{1236, L"\uE7F4", L"Ctrl+Shift+1", 1.16f}, {1237, L"\uE7F4", L"Ctrl+Shift+2", 1.0f},
                  {1203, L"\uE7F4", L"Ctrl+Shift+3", 0.82f}, {1238, L"\uECA5", L"Ctrl+Shift+4", 1.0f},
                  {1239, L"\uEA37", L"Ctrl+Shift+5", 1.0f},  {1240, L"\uE8A5", L"Ctrl+Shift+6", 1.0f},
                  {1241, L"\uECA5", L"Ctrl+Shift+7", 1.0f},  {1242, L"\uE8FD", L"Ctrl+Shift+8", 1.0f}};
    std::vector<ui::FluentMenuItem> items;
    for (uint32_t mode = 0; mode < 8; ++mode) {
        ui::FluentMenuItem item = BuiltEntry(80 + mode, kModes[mode].text, kModes[mode].glyph, kModes[mode].keys);
        // The three icon sizes share one glyph, drawn at the size they stand for.
        item.iconScale = kModes[mode].scale;
        item.dot = mode == view.view_mode;
        items.push_back(std::move(item));
    }
    items.back().separatorAfter = true;
    // A switch of its own, independent of the mode, so it gets a check mark instead of the dot.
    ui::FluentMenuItem details = BuiltEntry(101, 1243, L"");
    details.isChecked = view.details_pane_shown;
    items.push_back(std::move(details));
    if (view.folder_properties) {
        items.back().separatorAfter = true;
        items.push_back(BuiltEntry(194, 2357, menu_glyph::kSelect));
    }
    return items;
}

std::vector<ui::FluentMenuItem> SortSubmenu(const ViewMenuState& view) {
    std::vector<ui::FluentMenuItem> items;
    // `disabled` greys a single entry, while a false sort_enabled greys them all and hides the
    // dots. A disabled Type that is the current column therefore keeps its dot as long as sorting
    // itself is enabled.
    const auto add = [&](uint32_t id, int32_t text, bool current, bool disabled = false) {
        ui::FluentMenuItem item = BuiltEntry(id, text, L"", L"", view.sort_enabled && !disabled);
        item.markerColumn = true;
        item.dot = view.sort_enabled && current;
        items.push_back(std::move(item));
    };
    // Ids and column values do not run in step: id 23 is column 2, but id 31 is column 5. The
    // value is passed separately for that reason.
    const auto column = [&](uint32_t id, int32_t text, int32_t value, bool disabled = false) {
        add(id, text, view.sort_column == value, disabled);
    };
    column(21, 1071, 0);
    column(22, 1073, 1);
    // One folder offers six columns: Name, the three dates, Type and Size. Rows from many folders
    // offer five: Name, date modified, Type, Size and Path.
    if (!view.multi_folder) {
        column(31, 2371, 5);
        column(32, 2372, 6);
    }
    column(23, 1075, 2, view.type_and_path_sort_disabled);
    column(24, 1076, 3);
    if (view.multi_folder) column(25, 1072, 4, view.type_and_path_sort_disabled);
    // The last column is Size or Path depending on the location, so the separator goes on
    // whichever entry was added last.
    items.back().separatorAfter = true;
    // The directions and the placements below have dots of their own, so an enabled menu can show
    // three at once: column, direction and placement.
    add(26, 1437, !view.descending);
    add(27, 1438, view.descending);
    items.back().separatorAfter = true;
    add(28, 2009, view.folder_placement == 0);
    add(29, 2010, view.folder_placement == 1);
    add(30, 2011, view.folder_placement == 2);
    return items;
}

ui::FluentMenuItem GroupByEntry(const ViewMenuState& view) {
    ui::FluentMenuItem entry =
        MakeMenuItem(0, ui::LocalizedString(2275), menu_glyph::kGroup, std::wstring(), view.grouping_enabled);
    // The dot follows the mode number, not the position. A current mode that is not offered here,
    // such as 5 (tag) with location_grouping set, leaves the menu without a dot.
    const auto add = [&](uint32_t id, int32_t text, int32_t mode) {
        ui::FluentMenuItem item = BuiltEntry(id, text, L"", L"", view.grouping_enabled);
        item.markerColumn = true;
        item.dot = view.grouping_enabled && view.group_mode == mode;
        entry.submenu.push_back(std::move(item));
    };
    add(187, 2277, 1);
    add(188, 2278, 2);
    add(189, 2279, 3);
    add(190, 2280, 4);
    if (view.location_grouping) {
        add(192, 1120, 6);
    } else {
        add(191, 2328, 5);
    }
    entry.submenu.back().separatorAfter = true;
    add(186, 2276, 0);
    if (view.apply_grouping_offered && !entry.submenu.empty()) {
        // This entry is an action and not a mode: it gets no marker column or dot, and it does not
        // depend on grouping_enabled.
        entry.submenu.back().separatorAfter = true;
        entry.submenu.push_back(BuiltEntry(195, 2503, menu_glyph::kSelect));
    }
    return entry;
}

void InsertRecentChangesEntry(std::vector<ui::FluentMenuItem>& items, const std::wstring& folder) {
    if (folder.empty() || fs::IsVirtualPath(folder)) return;
    ui::FluentMenuItem entry = BuiltEntry(180, 1724, menu_glyph::kRecentChanges);
    // Id 0 alone would not do, since the parents of submenus have it too; the row is told apart by
    // having buttons and no submenu. A swatch row has buttons as well, but the id 63.
    const auto row = std::find_if(items.begin(), items.end(), [](const ui::FluentMenuItem& item) {
        return item.id == 0 && item.submenu.empty() && !item.buttons.empty();
    });
    if (row != items.end()) {
        // The row's separator stays on the row, so the new entry opens the next group.
        items.insert(row + 1, std::move(entry));
        return;
    }
    // Reached when the menu has no such row, as in BackgroundMenuBase, or when the row has no
    // buttons because none of its commands is available. Without Undo, end() makes this an append.
    const auto undo =
        std::find_if(items.begin(), items.end(), [](const ui::FluentMenuItem& item) { return item.id == 10; });
    items.insert(undo, std::move(entry));
}

void InsertWindowTransferEntries(std::vector<ui::FluentMenuItem>& items, const std::vector<std::wstring>& folders,
                                 bool move_enabled) {
    if (folders.empty()) return;
    ui::FluentMenuItem copy = MakeMenuItem(0, ui::LocalizedString(2589), menu_glyph::kCopy);
    ui::FluentMenuItem move = MakeMenuItem(0, ui::LocalizedString(2590), menu_glyph::kCut, std::wstring(), move_enabled);
    // The limit of 32 equals the distance between the two first ids: copies use 5000 to 5031 and
    // moves 5032 to 5063. Raising it without moving kMoveToWindowFirst would give copy and move
    // entries the same ids. Further folders are dropped.
    const size_t count = std::min(folders.size(), kMaxWindowTransferTargets);
    for (size_t i = 0; i < count; ++i) {
        const std::wstring shown = StripLongPathPrefix(folders[i]);
        for (const bool moving : {false, true}) {
            ui::FluentMenuItem target;
            // The id holds only the index, so whoever runs the command needs the same folder list
            // in the same order.
            target.id = (moving ? kMoveToWindowFirst : kCopyToWindowFirst) + static_cast<uint32_t>(i);
            target.label = TransferTargetLabel(shown);
            target.icon = menu_glyph::kWorkspace;
            target.detail = shown;
            target.tooltip = shown;
            // Copy targets are always enabled. Move targets are listed even when moving is off,
            // but disabled like their parent.
            target.enabled = !moving || move_enabled;
            (moving ? move : copy).submenu.push_back(std::move(target));
        }
    }
    // The place is kept as an index, because the first insertion may reallocate the vector and
    // invalidate iterators into it.
    size_t at = items.size();
    const auto copy_path =
        std::find_if(items.begin(), items.end(), [](const ui::FluentMenuItem& item) { return item.id == 9; });
    if (copy_path != items.end()) {
        at = static_cast<size_t>(copy_path - items.begin());
    } else {
        // Takes whichever of Properties and Undo comes first in the list; with neither, end()
        // turns into the size and both entries are appended.
        const auto properties_or_undo = std::find_if(items.begin(), items.end(), [](const ui::FluentMenuItem& item) {
            return item.id == 7 || item.id == 10;
        });
        at = static_cast<size_t>(properties_or_undo - items.begin());
    }
    // With Copy path at index 3, copy goes to 3, move to 4, and Copy path ends up at 5. The order
    // of the two calls matters: the second index counts on copy being in place.
    InsertBefore(items, at, std::move(copy));
    InsertBefore(items, at + 1, std::move(move));
}

std::vector<ui::FluentMenuItem> SidebarFolderMenu(bool full) {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(BuiltEntry(15, 1116, menu_glyph::kOpenNewTab));
    items.push_back(BuiltEntry(1, 1115, menu_glyph::kOpen, L"", true, true));
    items.push_back(BuiltEntry(9, 1117, menu_glyph::kCopyPath));
    // The ids of this menu are those RunPathMenuCommand takes. The three added here, 3, 8 and 7,
    // are the ones that need a real folder there.
    if (full) {
        items.push_back(BuiltEntry(3, 1218, menu_glyph::kCopy, L"", true, true));
        items.push_back(BuiltEntry(8, 1222, menu_glyph::kTerminal));
        items.push_back(BuiltEntry(7, 1221, menu_glyph::kProperties));
    }
    return items;
}

}  // namespace quorl
