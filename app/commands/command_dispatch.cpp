/*
 * Carries out a command id on the window's active pane. An id passes the toolbar apps first, then
 * the availability check, then a possible wait for content-search rows, and is at last classified
 * into a branch that runs it. The fixed commands go through one large switch, where neighbouring
 * ids often share a case and their offset becomes the argument. Most work is handed to other
 * modules; the helpers here gather rows or paths and check indexes first. One repaint at the end
 * serves the branches, except for view changes, which return before it.
 */
#include "app/commands/command_dispatch.h"

#include <windows.h>

#include <string>
#include <vector>

#include "app/settings/search_history.h"
#include "app/commands/command_availability.h"
#include "app/commands/command_table.h"
#include "app/commands/drive_commands.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/folder_grouping.h"
#include "app/commands/group_all_folders.h"
#include "app/commands/menu_commands.h"
#include "app/commands/omnibar_entries.h"
#include "app/commands/path_commands.h"
#include "app/commands/place_pins.h"
#include "app/commands/selection_commands.h"
#include "app/commands/view_all_folders.h"
#include "app/commands/view_mode_command.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/input/filter_edit.h"
#include "app/input/pane_scroll.h"
#include "app/input/rename_edit.h"
#include "app/panes/window_ops/folder_compare.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/sort_group.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/window_ops/network_place_pins.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "ui/graphics/view_mode.h"
#include "ui/popups/shortcut_help.h"
#include "app/commands/tag_picker.h"
#include "ui/popups/window_ops/toolbar_apps.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/column_view.h"
#include "ui/view_model/window_ops/recent_paths.h"

namespace quorl {

namespace {

void SelectVisibleRows(AppState& state, bool invert) {
    app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    std::vector<int32_t> rows;
    // Rows come from what the pane shows now, so rows that are not visible are neither selected
    // nor, when inverting, toggled.
    tab->ComputeVisibleRows(&state.places, rows);
    if (invert) {
        tab->ToggleRows(rows);
    } else {
        tab->SetSelectedRows(rows);
    }
    // A negative caret means that there is no row to scroll to.
    if (tab->caret >= 0) EnsureRowVisible(state, *tab, tab->caret);
}

void OpenSelectedFoldersInTabs(AppState& state) {
    const app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    std::vector<std::wstring> folders;
    const uint64_t count = tab->RowCount();
    for (const int32_t row : tab->SelectedRows()) {
        // A row outside the listing is skipped, so EntryAt only gets an index below the row count.
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        if (!tab->EntryAt(static_cast<uint64_t>(row)).is_directory) continue;
        std::wstring path = TabRowPath(*tab, row);
        if (!path.empty()) folders.push_back(std::move(path));
    }
    // Opening a tab changes the active pane: the folders are gathered first.
    for (const std::wstring& folder : folders) OpenInTab(state, folder);
}

void RefreshActiveLocation(AppState& state) {
    // The sidebar and the folder pictures are refreshed before the pane is looked at, so both
    // happen even without an active pane.
    RequestSidebarRefresh(state, false);
    // Folder pictures are made again from what the folders hold now.
    state.renderer.folderThumbnails.Shutdown();
    app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    // Marked before the reload, so that the cached listing of this path is already known as out of
    // date when the pane loads again.
    state.listingCache.MarkStale(tab->path);
    ReloadActiveTab(state, 0);
}

void ToggleDetailsPane(AppState& state) {
    // The window and its renderer each hold this flag; both must change together, or the drawing
    // would disagree with the window's state. The dispatcher's closing repaint makes the change
    // visible.
    state.detailsPanel = !state.detailsPanel;
    state.renderer.detailsPaneShown = state.detailsPanel;
}

// A hit of the omnibar's name search: a folder is gone to, a file opened.
void OpenOmnibarHit(AppState& state, int32_t index) {
    const std::vector<OmnibarResult>& hits = state.omnibarPopup.hits;
    if (index < 0 || static_cast<size_t>(index) >= hits.size()) return;
    // A copy, so the path stays valid even if navigating or opening replaces the popup's list.
    const OmnibarResult hit = hits[static_cast<size_t>(index)];
    if (hit.is_folder) {
        NavigateTo(state, hit.path);
        return;
    }
    state.ops.QueueOpen(hit.path);
    NoteRecentPath(state, hit.path, 1);
}

// The omnibar's show-all entry: the typed text searched in a search tab.
void SearchOmnibarText(AppState& state) {
    const OmnibarInput input = ParseOmnibarInput(state.omnibarPopup.typed, false);
    // The prefix makes the text a search location, so it goes through the same navigation as a
    // folder. Input with no text left after parsing starts no search.
    if (!input.text.empty()) NavigateTo(state, std::wstring(app::kSearchLocationPrefix) + input.text);
}

void OpenRecentFolder(AppState& state, int32_t index) {
    // Ids up to 999 are classified as recent folders, but only the first 16 can name one: 215
    // gives index 15, while 216 gives 16 and stops here.
    if (index < 0 || index >= kRecentFolderCommands) return;
    const std::vector<std::wstring> recent = state.places.RecentFolders(kRecentFolderCommands);
    // The list may be shorter than 16, so the index is checked a second time against what was
    // returned.
    if (static_cast<size_t>(index) < recent.size()) NavigateTo(state, recent[static_cast<size_t>(index)]);
}

// The fixed commands 1 to 198. Those that command_availability reports as unable to run never
// arrive here; their routines join this switch with the work that builds them.
void RunFixedCommand(AppState& state, int32_t id) {
    // May be null; the cases that read the pane themselves test it first.
    app::Tab* tab = state.activePane;
    switch (id) {
        case 1: OpenSelected(state); break;
        case 2: CollectToTray(state, true); break;
        case 3: CollectToTray(state, false); break;
        case 4: PasteFromClipboard(state); break;
        // The high bit is set while Shift is down. It is read when the command runs, so a menu
        // choice made with Shift held counts as well as the key.
        case 5: DeleteSelected(state, (GetKeyState(VK_SHIFT) & 0x8000) != 0); break;
        case 11: CreateNewItem(state, true); break;
        case 12: CreateNewItem(state, false); break;
        case 198: NewMarkdownDocument(state); break;
        case 176: ConfirmEmptyRecycleBin(state); break;
        case 193: RestoreAllFromRecycleBin(state); break;
        case 6:
            // The selection is examined again here because an id can also come from a key or
            // another element, not just from a menu that would have disabled its entry.
            if (tab != nullptr && DescribeSelection(*tab, &state.places).can_rename) ShowRenameOverlay(state);
            break;
        case 7: {
            const std::vector<std::wstring> paths = SelectionPropertiesPaths(state);
            if (!paths.empty()) state.ops.QueueMultiProperties(paths);
            break;
        }
        case 8: {
            const std::wstring folder = TerminalTargetFolder(state);
            if (!folder.empty()) state.ops.QueueOpenTerminal(StripLongPathPrefix(folder));
            break;
        }
        case 9: CopyPathOrLocation(state); break;
        case 10:
            if (state.ops.CanUndo()) state.ops.UndoLast();
            break;
        case 14: OpenFocusedRowLocation(state); break;
        case 15: OpenSelectedFoldersInTabs(state); break;
        case 16: SelectVisibleRows(state, false); break;
        case 17: SelectVisibleRows(state, true); break;
        case 18: BeginPatternSelect(state); break;
        case 19: RefreshActiveLocation(state); break;
        case 20:
            // Only a real folder has properties to show: an empty path and a virtual location are
            // left out.
            if (tab != nullptr && !tab->path.empty() && !fs::IsVirtualPath(tab->path)) {
                state.ops.QueueProperties(StripLongPathPrefix(tab->path));
            }
            break;
        case 21: case 22: case 23: case 24: case 25:
            // Changes the column and keeps the direction: 23 sorts by column 2.
            if (tab != nullptr) SetSortOrder(state, id - 21, tab->sort_direction);
            break;
        case 26: case 27:
            // The counterpart of the column commands: the column stays, and 26 gives direction 0,
            // 27 direction 1.
            if (tab != nullptr) SetSortOrder(state, tab->sort_column, id - 26);
            break;
        case 28: case 29: case 30: state.settingsController.SetFolderSortMode(state.settings, id - 28); break;
        case 31: case 32:
            // Columns 5 and 6 have ids apart from the run 21 to 25, so they are mapped by hand
            // instead of by offset.
            if (tab != nullptr) SetSortOrder(state, id == 31 ? 5 : 6, tab->sort_direction);
            break;
        // The offset is the layout's number: 50 gives 0 and 54 gives 4.
        case 50: case 51: case 52: case 53: case 54: SetSplitLayout(state, id - 50); break;
        case 55: case 56: TransferToTarget(state, id == 56); break;
        case 57: TogglePinnedWorkspace(state); break;
        case 58: PinNetworkLocation(state); break;
        case 59: SearchOmnibarText(state); break;
        case 61: OpenSettingsPage(state, 0); break;
        case 62: OpenSettingsPage(state, 2); break;
        case 63: {
            // Starts at 0,0, which stays the anchor if the cursor position cannot be read.
            POINT cursor{};
            GetCursorPos(&cursor);
            ShowTagPicker(state, cursor);
            break;
        }
        case 101: ToggleDetailsPane(state); break;
        case 175: RestoreSelectedFromRecycleBin(state); break;
        case 177: NavigateTo(state, L"quorl:recycle"); break;
        case 180:
            if (tab != nullptr) {
                // The selected folder when the menu was one of a folder row, else the pane's own.
                std::wstring folder = ContextFolderPath(*tab, false);
                if (folder.empty()) folder = ContextFolderPath(*tab, true);
                OpenRecentChanges(state, folder);
            }
            break;
        case 181: ToggleColumnView(state, -1); break;
        case 182: {
            const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b,
                                      state.accentColor.a};
            ui::ShowShortcutHelp(state.hwnd, state.dark, accent, UnavailableShortcutActions());
            break;
        }
        case 183: CompareSelectedFolders(state); break;
        case 184: {
            const app::LayoutTab* layout = state.tabs.ActiveTab();
            // Passes the opposite of the current state; without an active layout tab comparing
            // counts as off, so true is passed.
            SetFolderCompare(state, !(layout != nullptr && layout->compare_folders));
            break;
        }
        case 185: ToggleCompareDifferencesOnly(state); break;
        case 186: case 187: case 188: case 189: case 190: case 191: case 192: SetGroupMode(state, id - 186); break;
        case 194: ApplyViewToAllFolders(state, true); break;
        case 195:
            // The pane's present grouping is the one spread to the other folders, so it needs a
            // pane to read from.
            if (tab != nullptr) ApplyGroupingToAllFolders(state, tab->group_mode, true);
            break;
        case 196:
            // Posted rather than sent: this command and its repaint finish before the window's
            // message loop takes up the exit.
            if (state.hwnd != nullptr) PostMessageW(state.hwnd, AppMessage::ExitAllWindows, 0, 0);
            break;
        case 197: ShowToolbarCustomization(state); break;
        default: break;
    }
}

}  // namespace

void DispatchMenuCommand(AppState& state, int32_t id) {
    // The sign test comes before the cast, since a negative id would turn into a large unsigned
    // one. An id the toolbar apps accept goes no further and gets no repaint here.
    if (id > 0 && HandleToolbarAppCommand(state, static_cast<uint32_t>(id))) return;
    // A command that cannot run is offered disabled or not at all; one that arrives anyway is dropped.
    if (!MenuCommandAvailable(id)) return;
    // When the selection has to wait, nothing runs now. The stored call holds only the id and
    // enters this function again from the top, so availability and selection are judged by the
    // state at that later time.
    if (IsDeferrableCommand(id) &&
        DeferContentSelection(state, [id](AppState& later) { DispatchMenuCommand(later, id); }, false)) {
        return;
    }
    switch (ClassifyCommand(id)) {
        case CommandBranch::ViewMode:
            // Repaints only when the view changed.
            SetViewMode(state, static_cast<int>(ui::NormalizeViewMode(id - 80)));
            return;
        case CommandBranch::Fixed: RunFixedCommand(state, id); break;
        case CommandBranch::RecentFolder: OpenRecentFolder(state, id - kFirstRecentFolderCommand); break;
        case CommandBranch::OmnibarHit: OpenOmnibarHit(state, id - kFirstOmnibarHitCommand); break;
        case CommandBranch::Drive: RunDriveCommand(state, id); break;
        case CommandBranch::Network:
            if (id == 3903) {
                RunMapNetworkDrive(state);
            } else if (id == 3904) {
                RemoveSelectedNetworkPlaces(state);
            }
            break;
        case CommandBranch::Grouping:
            if (id == 3910) {
                // The classifier lets just 3910 and 3911 into this branch, so the other arm can
                // only be 3911. A further id added to the branch would need its own test here.
                NewFolderWithSelection(state);
            } else {
                UngroupSelectedFolders(state);
            }
            break;
        case CommandBranch::None: break;
    }
    // Reached by ids without a command as well, so a menu closed with 0 still repaints the window.
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
