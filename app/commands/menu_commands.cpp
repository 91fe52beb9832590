#include "app/commands/menu_commands.h"

#include "app/commands/clipboard_files.h"
#include "app/commands/command_availability.h"
#include "app/commands/ctx_menu_timing.h"
#include "app/commands/item_menu_items.h"
#include "app/commands/own_menu_config.h"
#include "app/window/app_state.h"
#include "app/window/operation_events.h"
#include "ui/view_model/window_ops/column_view.h"
#include "ui/view_model/window_ops/open_path.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/panes/window_ops/folder_compare.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/input/pane_edits.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/input/pane_scroll.h"
#include "app/commands/selection_commands.h"
#include "app/panes/window_ops/sort_group.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/settings/settings_store.h"
#include "app/commands/toolbar_commands.h"
#include "ui/popups/toolbar_customize.h"
#include "ui/view_model/window_ops/tray_card_motion.h"
#include "app/commands/view_mode_command.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/popups/confirm_dialog.h"
#include "ui/popups/fluent_menu.h"
#include "ui/popups/shortcut_help.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/popups/operation_window.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <utility>

namespace quorl {

namespace {

ui::FluentMenuItem MenuEntry(uint32_t id, const std::wstring& label, const wchar_t* glyph = L"",
                             const wchar_t* detail = L"", bool enabled = true) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    item.icon = glyph;
    item.detail = detail;
    item.enabled = enabled;
    return item;
}

ui::FluentMenuItem Separated(ui::FluentMenuItem item) {
    item.separatorAfter = true;
    return item;
}

ui::FluentMenuItem Checked(ui::FluentMenuItem item, bool checked) {
    item.isChecked = checked;
    return item;
}

const std::wstring& Text(int32_t id) { return ui::LocalizedString(id); }

// Shows the window's menu at a screen point; 0 when it cannot be made or nothing was chosen.
uint32_t PopupAt(AppState& state, POINT screen, std::vector<ui::FluentMenuItem>&& entries) {
    if (!EnsureFluentMenu(state)) return 0;
    return state.popupMenu->Popup(screen, std::move(entries));
}

bool IsDriveRoot(const std::wstring& path) {
    if (path.size() == 2) return path[1] == L':';
    return path.size() == 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

std::wstring LowerAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// The folder a path names as it would be shown, for the clipboard and the terminal.
std::wstring DisplayForm(const std::wstring& path) { return StripLongPathPrefix(path); }

// The virtual-location kind of the pane, empty for a real folder.
std::wstring LocationKind(const app::Tab& tab) {
    std::wstring kind;
    if (!ParseVirtualLocation(tab.path, &kind, nullptr)) return std::wstring();
    return kind;
}

std::vector<ui::FluentMenuItem> ViewSubmenu(const app::Tab& tab) {
    static constexpr struct {
        int32_t text;
        const wchar_t* glyph;
        const wchar_t* keys;
    } kModes[] = {{1236, L"\uE7F4", L"Ctrl+Shift+1"}, {1237, L"\uE7F4", L"Ctrl+Shift+2"},
                  {1203, L"\uE7F4", L"Ctrl+Shift+3"}, {1238, L"\uECA5", L"Ctrl+Shift+4"},
                  {1239, L"\uEA37", L"Ctrl+Shift+5"}, {1240, L"\uE8A5", L"Ctrl+Shift+6"},
                  {1241, L"\uECA5", L"Ctrl+Shift+7"}, {1242, L"\uE8FD", L"Ctrl+Shift+8"}};
    std::vector<ui::FluentMenuItem> items;
    const int32_t current = static_cast<int32_t>(tab.view_mode);
    for (int32_t mode = 0; mode < 8; ++mode) {
        items.push_back(Checked(MenuEntry(80 + static_cast<uint32_t>(mode), Text(kModes[mode].text),
                                          kModes[mode].glyph, kModes[mode].keys),
                                mode == current));
    }
    return items;
}

std::vector<ui::FluentMenuItem> SortSubmenu(const app::Tab& tab, bool multiFolder, bool typeAndPathOff) {
    std::vector<ui::FluentMenuItem> items;
    auto column = [&](uint32_t id, int32_t text, int32_t value, bool enabled) {
        items.push_back(Checked(MenuEntry(id, Text(text), L"", L"", enabled), tab.sort_column == value));
    };
    column(21, 1071, 0, true);
    column(22, 1073, 1, true);
    if (!multiFolder) {
        column(31, 2371, 5, true);
        column(32, 2372, 6, true);
    }
    column(23, 1075, 2, !typeAndPathOff);
    column(24, 1076, 3, true);
    if (multiFolder) column(25, 1072, 4, !typeAndPathOff);
    items.back().separatorAfter = true;
    items.push_back(Checked(MenuEntry(26, Text(1437)), tab.sort_direction == 0));
    items.push_back(Checked(MenuEntry(27, Text(1438)), tab.sort_direction != 0));
    return items;
}

std::vector<ui::FluentMenuItem> GroupSubmenu(const app::Tab& tab, bool locationGrouping) {
    std::vector<ui::FluentMenuItem> items;
    auto mode = [&](uint32_t id, int32_t text, int32_t value) {
        ui::FluentMenuItem item = MenuEntry(id, Text(text));
        item.dot = tab.group_mode == value;
        items.push_back(std::move(item));
    };
    mode(187, 2277, 1);
    mode(188, 2278, 2);
    mode(189, 2279, 3);
    mode(190, 2280, 4);
    if (locationGrouping) {
        mode(192, 1120, 6);
    } else {
        mode(191, 2328, 5);
    }
    items.back().separatorAfter = true;
    mode(186, 2276, 0);
    return items;
}

// The View, Sort by and Group by entries and Refresh, which the background menu starts with.
void AddViewEntries(std::vector<ui::FluentMenuItem>& items, const app::Tab& tab) {
    const std::wstring kind = LocationKind(tab);
    const bool searchLike = kind == L"search" || kind == L"saved-search";
    const bool multiFolder = searchLike || kind == L"recycle";
    const bool sortEnabled = kind != L"starred" && kind != L"recent";
    const bool typeAndPathOff = searchLike && !tab.content_results;
    const bool realFolder = !tab.path.empty() && !fs::IsVirtualPath(tab.path);
    const bool groupingEnabled = !tab.content_results && (realFolder || searchLike || kind == L"tag" ||
                                                          kind == L"recycle" || kind == L"recent");
    const bool locationGrouping = searchLike || kind == L"tag" || kind == L"recycle";

    ui::FluentMenuItem view = MenuEntry(0, Text(1204), L"\uE8A9");
    view.mnemonic = L'V';
    view.submenu = ViewSubmenu(tab);
    items.push_back(std::move(view));
    ui::FluentMenuItem sort = MenuEntry(0, Text(1436), L"\uE8CB", L"", sortEnabled);
    sort.mnemonic = L'O';
    sort.submenu = SortSubmenu(tab, multiFolder, typeAndPathOff);
    items.push_back(std::move(sort));
    if (groupingEnabled) {
        ui::FluentMenuItem group = MenuEntry(0, Text(2275), L"\uF168");
        group.mnemonic = L'P';
        group.submenu = GroupSubmenu(tab, locationGrouping);
        items.push_back(std::move(group));
    }
    items.push_back(Separated(MenuEntry(19, Text(1194), L"\uE72C", L"F5")));
}

std::vector<ui::FluentMenuItem> BackgroundMenuEntries(AppState& state, const app::Tab& tab) {
    std::vector<ui::FluentMenuItem> items;
    AddViewEntries(items, tab);
    if (IsRecycleBinTab(&tab)) return items;
    if (IsPlainFolderTab(&tab)) {
        items.push_back(MenuEntry(11, Text(1099), L"\uE8F4", L"Ctrl+Shift+N", MenuCommandAvailable(11)));
        items.push_back(Separated(MenuEntry(12, Text(1226), L"\uE8A5", L"", MenuCommandAvailable(12))));
        const bool paste = MenuCommandAvailable(4) && (state.tray.ItemCount() > 0 || ClipboardHasFiles());
        ui::FluentMenuItem item = MenuEntry(4, Text(1219), L"\uE77F", L"Ctrl+V", paste);
        item.mnemonic = L'P';
        items.push_back(std::move(item));
    }
    ui::FluentMenuItem copyPath = Separated(MenuEntry(9, Text(1117), L"\uE71B", L"Ctrl+Shift+C"));
    copyPath.mnemonic = L'A';
    items.push_back(std::move(copyPath));
    items.push_back(MenuEntry(16, Text(1311), L"\uE8B3", L"Ctrl+A"));
    items.push_back(MenuEntry(17, Text(1333), L"", L"Ctrl+I"));
    app::ApplyOwnMenuConfig(items, state.contextMenuConfig, app::kOwnMenuBackground);
    return items;
}

}  // namespace

bool EnsureFluentMenu(AppState& state) {
    if (!state.popupMenu) state.popupMenu = std::make_unique<ui::FluentMenu>();
    if (!state.popupMenu->Create(state.hwnd, &state.compositor, state.dpiScale)) {
        state.popupMenu.reset();
        return false;
    }
    // The theme may have changed since the menu was last shown.
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    state.popupMenu->SetAccent(state.dark, accent);
    return true;
}

void ShowOmnibar(AppState& state) {
    // A new omnibar replaces the one that is up, whose typing is dropped.
    EndOmnibarEdit(state, false);
    BeginAddressEdit(state);
}

// The rename command renames the caret row in place, or opens the batch rename window for several
// selected rows.
void RenameSelected(AppState& state) { ShowRenameOverlay(state); }
void StartCtxQuery(AppState& state, const std::vector<std::wstring>& paths, bool background,
                   const std::wstring& key) {
    // The shell host is not connected yet: the query waits here for it, and the menus show the
    // program's own entries meanwhile.
    app::ShellMenuSession& session = state.shellMenu;
    session.queryPaths = paths;
    session.queryBackground = background;
    session.queryKey = key;
    session.queryPending = true;
}

std::wstring CommonSelectionExtension(const app::Tab& tab, const std::vector<int32_t>& rows) {
    std::wstring common;
    const uint64_t count = tab.RowCount();
    for (const int32_t row : rows) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) return std::wstring();
        const fs::DirEntry entry = tab.EntryAt(static_cast<uint64_t>(row));
        if (entry.is_directory) return std::wstring();
        const size_t dot = entry.name.rfind(L'.');
        if (dot == std::wstring::npos || dot == 0 || dot + 1 == entry.name.size()) return std::wstring();
        std::wstring extension = LowerAscii(entry.name.substr(dot));
        if (common.empty()) {
            common = std::move(extension);
        } else if (extension != common) {
            return std::wstring();
        }
    }
    return common;
}

std::wstring ShellVerbContextKey(const app::Tab& tab, const std::vector<int32_t>& rows) {
    std::wstring extension = CommonSelectionExtension(tab, rows);
    if (!extension.empty()) return extension;
    if (!tab.listing || rows.empty()) return std::wstring();
    const uint64_t count = tab.RowCount();
    bool drives = true;
    for (const int32_t row : rows) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) return std::wstring();
        if (!tab.EntryAt(static_cast<uint64_t>(row)).is_directory) return std::wstring();
        if (!IsDriveRoot(DisplayForm(TabRowPath(tab, row)))) drives = false;
    }
    return drives ? L":drive" : L":folder";
}

void ShowItemContextMenu(AppState& state, POINT screen, bool background) {
    if (DeferContentSelection(
            state, [screen, background](AppState& later) { ShowItemContextMenu(later, screen, background); },
            false)) {
        return;
    }
    if (!EnsureFluentMenu(state)) return;
    app::Tab* tab = state.activePane;
    const std::vector<std::wstring> paths = tab != nullptr ? SelectedPaths(*tab) : std::vector<std::wstring>();
    if (!paths.empty() && !IsRecycleBinTab(tab)) {
        StartCtxQuery(state, paths, false, ShellVerbContextKey(*tab, tab->SelectedRows()));
    }
    std::vector<ui::FluentMenuItem> entries = ToolbarAppMenuItems(state);
    std::vector<ui::FluentMenuItem> own = BuildItemMenuItems(state, state.ops.CanUndo(), state.ops.UndoLabel());
    app::ApplyOwnMenuConfig(own, state.contextMenuConfig,
                            IsRecycleBinTab(tab) ? app::kOwnMenuRecycleBinItem : app::kOwnMenuItem);
    entries.insert(entries.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    // The Recycle Bin's menu has no shell entries and leaves no timing line.
    if (!IsRecycleBinTab(tab)) NoteContextMenuOpened(state, static_cast<uint32_t>(entries.size()), false);
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    LogContextMenuTiming(state, static_cast<int32_t>(id));
    // The menu consumed the verbs of this query.
    state.shellMenu.End();
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

void ShowBackgroundMenu(AppState& state, POINT screen) {
    if (!EnsureFluentMenu(state)) return;
    app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    const bool recycleBin = IsRecycleBinTab(tab);
    if (!tab->path.empty() && !fs::IsVirtualPath(tab->path) && !recycleBin) {
        StartCtxQuery(state, {tab->path}, true, L":bg");
    } else {
        state.shellMenu.End();
    }
    std::vector<ui::FluentMenuItem> entries = BackgroundMenuEntries(state, *tab);
    if (!recycleBin) NoteContextMenuOpened(state, static_cast<uint32_t>(entries.size()), false);
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    if (!recycleBin) LogContextMenuTiming(state, static_cast<int32_t>(id));
    state.shellMenu.End();
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

void ShowBreadcrumbMenu(AppState& state, const std::wstring& path, POINT screen) {
    state.shellMenu.End();
    if (path.empty()) return;
    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(MenuEntry(1, Text(1115), L"\uE8E5"));
    entries.push_back(MenuEntry(15, Text(1116), L"\uE8A7"));
    entries.push_back(MenuEntry(9, Text(1117), L"\uE71B"));
    switch (PopupAt(state, screen, std::move(entries))) {
        case 1: NavigateTo(state, path); break;
        case 15: OpenInTab(state, path); break;
        case 9: PutTextOnClipboard(DisplayForm(path)); break;
        default: break;
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void ShowStarredRecentItemMenu(AppState& state, const std::wstring& path, bool recent, POINT screen) {
    state.shellMenu.End();
    if (path.empty()) return;
    std::vector<ui::FluentMenuItem> entries;
    // The short menu of a place: its badge, star and recent-list entries join it with their
    // commands.
    (void)recent;
    entries.push_back(MenuEntry(1, Text(1115), L"\uE8E5"));
    const uint32_t id = PopupAt(state, screen, std::move(entries));
    // A place on a share or a removable drive is asked on a probe thread, and opens when its
    // answer comes back.
    if (id == 1) OpenPath(state, path);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void ShowRecycleBinMenu(AppState& state, POINT screen) {
    state.shellMenu.End();
    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(MenuEntry(177, Text(1115), L"\uE8E5"));
    const uint32_t id = PopupAt(state, screen, std::move(entries));
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

void ShowSplitLayoutMenu(AppState& state, POINT screen) {
    static constexpr struct {
        const wchar_t* chinese;
        const wchar_t* english;
        const wchar_t* keys;
    } kLayouts[] = {{L"单窗格", L"Single pane", L"Ctrl+Alt+1"},
                    {L"左右并排", L"Side by side", L"Ctrl+Alt+2"},
                    {L"上下堆叠", L"Stacked panes", L""},
                    {L"三窗格", L"Three panes", L"Ctrl+Alt+3"},
                    {L"四窗格网格", L"Four-pane grid", L"Ctrl+Alt+4"}};
    std::vector<ui::FluentMenuItem> entries;
    for (int32_t i = 0; i < 5; ++i) {
        ui::FluentMenuItem item = MenuEntry(50 + static_cast<uint32_t>(i),
                                            ui::PickLocalized(kLayouts[i].chinese, kLayouts[i].english), L"",
                                            kLayouts[i].keys);
        item.layoutIcon = i + 1;
        entries.push_back(std::move(item));
    }
    const uint32_t id = PopupAt(state, screen, std::move(entries));
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

bool NewButtonMakesFolder(const AppState& state) {
    return !(state.settings.toolbar_new_primary == 1 && state.settings.toolbar_last_new == 1);
}

void ToggleTrayCompareView(AppState& state) {
    state.tray_compare_open = !state.tray_compare_open;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void RemoveMissingTrayItems(AppState& state) {
    if (state.tray.RemoveMissingItems() == 0) return;
    SpawnTrayThrowParticles(state);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void ClearTrayItems(AppState& state) {
    std::vector<std::wstring> paths;
    for (const app::TrayGroup& group : state.tray.groups) {
        for (const app::TrayItem& item : group.items) paths.push_back(item.path);
    }
    // The marks must name the cards while they are still shown.
    MarkTrayCardsByPath(state, paths, true);
    SpawnTrayThrowParticles(state);
    state.tray.Clear();
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
