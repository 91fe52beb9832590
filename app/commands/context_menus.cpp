#include "app/commands/context_menus.h"

#include "app/commands/new_menu.h"
#include "app/commands/new_template_items.h"

#include <algorithm>
#include <utility>

#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/ctx_menu_timing.h"
#include "app/commands/drive_commands.h"
#include "app/commands/item_menu_items.h"
#include "app/commands/menu_commands.h"
#include "app/commands/new_menu.h"
#include "app/commands/new_template_items.h"
#include "app/commands/own_menu_config.h"
#include "app/commands/place_pins.h"
#include "app/commands/selection_commands.h"
#include "app/commands/shell_menu_commands.h"
#include "app/commands/tag_toggle.h"
#include "app/commands/toolbar_commands.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/quick_access_pins.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/popups/window_ops/toolbar_apps.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

constexpr uint32_t kFirstTagSwatchId = 70;
constexpr size_t kTagSwatchCount = 7;
constexpr uint32_t kMapNetworkDriveId = 3903;

std::wstring LowerAsciiText(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// The virtual-location kind of a path; empty for an ordinary path.
std::wstring VirtualKindOf(const std::wstring& path) {
    std::wstring kind;
    if (!ParseVirtualLocation(path, &kind, nullptr)) return std::wstring();
    return kind;
}

bool IsWorkspaceRoot(const app::PlacesCatalog& places, const std::wstring& folder) {
    const std::wstring key = app::PathKey(folder);
    if (key.empty()) return false;
    return std::any_of(places.workspaces.begin(), places.workspaces.end(),
                       [&](const app::Workspace& workspace) { return app::PathKey(workspace.root) == key; });
}

void RemoveEntries(std::vector<ui::FluentMenuItem>& entries, std::initializer_list<uint32_t> ids) {
    std::erase_if(entries, [&](const ui::FluentMenuItem& entry) {
        return std::find(ids.begin(), ids.end(), entry.id) != ids.end();
    });
}

// The swatch of the i-th tag of the catalog: the tag goes on the paths the menu was opened for, or
// off them when they all carry it. False when the id names no swatch of the current catalog.
bool RunTagSwatch(AppState& state, uint32_t id, const std::vector<std::wstring>& paths) {
    if (id < kFirstTagSwatchId) return false;
    const size_t index = id - kFirstTagSwatchId;
    if (index >= kTagSwatchCount || index >= state.places.tags.size()) return false;
    // A copy: applying the tag rebuilds the catalog's tag index.
    const app::TagEntry tag = state.places.tags[index];
    if (!tag.id.empty() && !paths.empty()) ToggleTagOnPaths(state, tag, paths);
    return true;
}

// Runs a window target's id: copy or move of the selection into the folder of the other window.
bool RunWindowTarget(AppState& state, uint32_t id, const std::vector<std::wstring>& targets) {
    const size_t count = std::min(targets.size(), kMaxWindowTransferTargets);
    if (id >= kCopyToWindowFirst && id - kCopyToWindowFirst < count) {
        TransferSelectionToFolder(state, targets[id - kCopyToWindowFirst], false);
        return true;
    }
    if (id >= kMoveToWindowFirst && id - kMoveToWindowFirst < count) {
        TransferSelectionToFolder(state, targets[id - kMoveToWindowFirst], true);
        return true;
    }
    return false;
}

}  // namespace

std::wstring CommonSelectionExtension(const app::Tab& tab, const std::vector<int32_t>& rows) {
    std::wstring common;
    const uint64_t count = tab.RowCount();
    for (const int32_t row : rows) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) return std::wstring();
        const fs::DirEntry entry = tab.EntryAt(static_cast<uint64_t>(row));
        if (entry.is_directory) return std::wstring();
        const size_t dot = entry.name.rfind(L'.');
        if (dot == std::wstring::npos || dot == 0 || dot + 1 == entry.name.size()) return std::wstring();
        std::wstring extension = LowerAsciiText(entry.name.substr(dot));
        if (common.empty()) {
            common = std::move(extension);
        } else if (extension != common) {
            return std::wstring();
        }
    }
    return common;
}

std::wstring ContextMenuKey(const app::Tab& tab, const std::vector<int32_t>& rows) {
    std::wstring extension = CommonSelectionExtension(tab, rows);
    if (!extension.empty()) return extension;
    if (!tab.listing || rows.empty()) return std::wstring();
    const uint64_t count = tab.RowCount();
    bool drives = true;
    for (const int32_t row : rows) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) return std::wstring();
        if (!tab.EntryAt(static_cast<uint64_t>(row)).is_directory) return std::wstring();
        if (DriveRootOf(StripLongPathPrefix(TabRowPath(tab, row))).empty()) drives = false;
    }
    return drives ? L":drive" : L":folder";
}

void LabelWorkspacePinEntry(std::vector<ui::FluentMenuItem>& entries, const AppState& state) {
    const auto pin =
        std::find_if(entries.begin(), entries.end(), [](const ui::FluentMenuItem& entry) { return entry.id == 57; });
    if (pin == entries.end()) return;
    const std::wstring folder = TargetFolderPath(state);
    const bool pinned = !folder.empty() && !fs::IsVirtualPath(folder) && IsWorkspaceRoot(state.places, folder);
    pin->label = ui::LocalizedString(pinned ? 1368 : 1223);
}

ViewMenuState BackgroundViewMenuState(const AppState& state, const app::Tab& tab) {
    const std::wstring kind = VirtualKindOf(tab.path);
    const bool search_like = kind == L"search" || kind == L"saved-search";
    const bool real_folder = !tab.path.empty() && !fs::IsVirtualPath(tab.path);
    const bool content_results = static_cast<bool>(tab.content_results);
    ViewMenuState view;
    view.view_mode = static_cast<uint8_t>(tab.view_mode);
    view.details_pane_shown = state.detailsPanel;
    view.sort_column = tab.sort_column;
    view.descending = tab.sort_direction != 0;
    view.folder_placement = state.settings.folder_sort_mode;
    view.sort_enabled = kind != L"starred" && kind != L"recent";
    view.type_and_path_sort_disabled = search_like && !content_results;
    view.multi_folder = search_like || kind == L"recycle";
    view.folder_properties = real_folder;
    view.group_mode = tab.group_mode;
    view.grouping_enabled = !content_results && (real_folder || search_like || kind == L"tag" ||
                                                 kind == L"recycle" || kind == L"recent");
    view.location_grouping = search_like || kind == L"tag" || kind == L"recycle";
    view.apply_grouping_offered = view.grouping_enabled && real_folder;
    return view;
}

void ShowItemContextMenu(AppState& state, POINT screen, bool with_toolbar_apps) {
    if (DeferContentSelection(
            state,
            [screen, with_toolbar_apps](AppState& later) { ShowItemContextMenu(later, screen, with_toolbar_apps); },
            false)) {
        return;
    }
    if (!EnsureFluentMenu(state)) return;
    app::Tab* tab = state.activePane;
    const bool recycle_bin = IsRecycleBinTab(tab);
    // The paths the menu is for: a tag swatch chosen later applies to these.
    const std::vector<std::wstring> paths = tab != nullptr ? SelectedPaths(*tab) : std::vector<std::wstring>();
    if (!paths.empty() && !recycle_bin) StartCtxQuery(state, paths, false, ContextMenuKey(*tab, tab->SelectedRows()));
    // A remembered layout of this kind of selection stands in until the shell's live answer is in.
    const bool seeded = state.shellMenu.Seed();

    // The folders a Quick access pin chosen later applies to.
    const std::vector<std::wstring> pin_paths = PinnableFolderPaths(tab, false);
    std::vector<ui::FluentMenuItem> own = BuildItemMenuItems(state, state.ops.CanUndo(), state.ops.UndoLabel());
    std::vector<std::wstring> targets;
    if (recycle_bin) {
        app::ApplyOwnMenuConfig(own, state.contextMenuConfig, app::kOwnMenuRecycleBinItem);
    } else {
        app::ApplyOwnMenuConfig(own, state.contextMenuConfig, app::kOwnMenuItem);
        if (!paths.empty()) {
            targets = OtherWindowFolders(state);
            if (!targets.empty()) {
                const SelectionTraits traits =
                    tab != nullptr ? DescribeSelection(*tab, &state.places) : SelectionTraits{};
                InsertWindowTransferEntries(own, targets, traits.can_cut || traits.can_copy);
            }
        }
    }

    state.shellMenu.SetOwnEntries(own);
    // Outside the Recycle Bin the shell's entries of the selection join the own entries, merged under
    // the context-menu configuration.
    std::vector<ui::FluentMenuItem> entries = recycle_bin ? std::move(own) : MergeShellMenuItems(state, std::move(own));
    const bool toolbar_apps = with_toolbar_apps && !recycle_bin;
    if (toolbar_apps) {
        std::vector<ui::FluentMenuItem> apps = ToolbarAppMenuItems(state);
        if (!apps.empty()) {
            apps.back().separatorAfter = true;
            entries.insert(entries.begin(), std::make_move_iterator(apps.begin()), std::make_move_iterator(apps.end()));
        }
    }
    // The Recycle Bin's menu leaves no timing line.
    if (!recycle_bin) NoteContextMenuOpened(state, static_cast<uint32_t>(entries.size()), seeded);
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    state.shellMenu.MenuClosed();
    LogContextMenuTiming(state, static_cast<int32_t>(id));

    if (id != 0 && toolbar_apps && HandleToolbarAppCommand(state, id)) return;
    // Ends the shell session whatever the id, a dismissed menu's 0 included; true for the merged
    // shell entries (6000 and up).
    if (HandleShellMenuCommand(state, static_cast<int32_t>(id))) return;
    if (id == 0) return;
    if (HandleQuickAccessPin(state, id, pin_paths)) return;
    if (RunWindowTarget(state, id, targets)) return;
    // The Tags entry (63) goes to the command table, which offers no tag picker yet.
    if (RunTagSwatch(state, id, paths)) return;
    DispatchMenuCommand(state, static_cast<int32_t>(id));
}

void ShowBackgroundMenu(AppState& state, POINT screen) {
    if (!EnsureFluentMenu(state)) return;
    app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    const ViewMenuState view = BackgroundViewMenuState(state, *tab);
    const bool can_undo = state.ops.CanUndo();

    if (IsRecycleBinTab(tab)) {
        // The Recycle Bin's own entries alone: no shell entries, no opening record, no timing line.
        state.shellMenu.End();
        std::vector<ui::FluentMenuItem> entries = RecycleBackgroundMenu(can_undo, state.ops.UndoLabel(), tab->RowCount() > 0);
        PrependViewEntries(entries, view);
        state.shellMenu.SetOwnEntries(entries);
        const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
        state.shellMenu.MenuClosed();
        if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
        return;
    }

    const std::wstring& path = tab->path;
    const bool ordinary_path = !path.empty() && !fs::IsVirtualPath(path);
    bool seeded = false;
    if (ordinary_path) {
        StartCtxQuery(state, {path}, true, L":bg");
        seeded = state.shellMenu.Seed();
    } else {
        // A location the shell has no menu for shows no shell entries.
        state.shellMenu.End();
    }

    const bool paste = state.tray.ItemCount() > 0 || ClipboardHasFiles();
    std::vector<ui::FluentMenuItem> entries = BackgroundMenuBase(paste, can_undo, state.ops.UndoLabel());
    InsertRecentChangesEntry(entries, ContextFolderPath(*tab, true));
    PrependViewEntries(entries, view);
    LabelWorkspacePinEntry(entries, state);
    EnableNetworkPinEntry(entries, state);
    const std::vector<std::wstring> pin_paths = PinnableFolderPaths(tab, true);
    AddQuickAccessMenuItems(state, entries, pin_paths);
    app::ApplyOwnMenuConfig(entries, state.contextMenuConfig, app::kOwnMenuBackground);

    // The list as it stands: the first menu after start may come without the templates, which load
    // in the background meanwhile.
    std::vector<app::sysctx::NewTemplate> templates;
    if (IsPlainFolderTab(tab)) {
        templates = NewTemplatesForMenu(state, false);
        AddNewSubmenu(entries, templates);
    } else {
        RemoveEntries(entries, {11, 12, 4});
    }
    if (!ordinary_path || IsUncServerPath(path)) RemoveEntries(entries, {8, 57});
    if (path.empty()) {
        ui::FluentMenuItem map_drive = MakeMenuItem(kMapNetworkDriveId, ui::PickLocalized(L"映射网络驱动器", L"Map network drive"),
                                                    L"\uE8CE", std::wstring(), MenuCommandAvailable(kMapNetworkDriveId));
        map_drive.separatorAfter = true;
        entries.insert(entries.begin(), std::move(map_drive));
    }
    // A removal may have left the last entry with a separator under it.
    if (!entries.empty()) entries.back().separatorAfter = false;

    state.shellMenu.SetOwnEntries(entries);
    entries = MergeShellMenuItems(state, std::move(entries));
    NoteContextMenuOpened(state, static_cast<uint32_t>(entries.size()), seeded);
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    state.shellMenu.MenuClosed();
    LogContextMenuTiming(state, static_cast<int32_t>(id));
    // Ends the shell session whatever the id, a dismissed menu's 0 included; true for the merged
    // shell entries.
    if (HandleShellMenuCommand(state, static_cast<int32_t>(id))) return;
    if (id == 0) return;
    if (HandleQuickAccessPin(state, id, pin_paths)) return;
    // The map-network-drive command reaches the command table, which drops what it cannot run.
    if (id >= kFirstNewTemplateCommand && id < kFirstNewTemplateCommand + kMaxNewTemplateEntries) {
        // An id past the list (it changed while the menu was open) does nothing.
        const size_t index = id - kFirstNewTemplateCommand;
        if (index < templates.size()) CreateFromTemplate(state, templates[index]);
        return;
    }
    DispatchMenuCommand(state, static_cast<int32_t>(id));
}

}  // namespace quorl
