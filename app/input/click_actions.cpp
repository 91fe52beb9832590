/*
 * Turns a press on a hit-tested element into its action. HandleElementPress offers the hit to one
 * handler after another, and the first that returns true takes it, after which the window is
 * repainted. A handler also returns true for elements it knows but has nothing to do for, so the
 * press goes no further. The handlers act on the shared window state and read the view model for
 * what was on screen when the press was hit-tested. An accent swatch is only marked at the press;
 * ReleaseAccentSwatch finishes it.
 */
#include "app/input/click_actions.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/tag_picker.h"
#include "app/commands/clipboard_files.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/omnibar_command.h"
#include "app/commands/tray_destinations.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "ui/view_model/window_ops/context_tips.h"
#include "app/panes/window_ops/folder_compare.h"
#include "app/index_clients/window_ops/folder_sizes.h"
#include "app/window/main_timer.h"
#include "app/window/main_window.h"
#include "app/commands/command_availability.h"
#include "app/commands/confirmations.h"
#include "app/commands/context_menus.h"
#include "app/commands/header_menus.h"
#include "app/commands/menu_commands.h"
#include "app/commands/new_menu.h"
#include "app/commands/operation_results.h"
#include "app/commands/selection_bar.h"
#include "app/commands/settings_change.h"
#include "app/commands/toolbar_menus.h"
#include "app/places/window_ops/network_locations.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/settings/change_tracking_days.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/pane_commands.h"
#include "app/input/own_menu_input.h"
#include "app/input/pane_edits.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/pane_scroll.h"
#include "ui/view_model/window_ops/part_drags.h"
#include "ui/view_model/window_ops/popup_panels.h"
#include "app/commands/element_commands.h"
#include "app/packs/settings_controller.h"
#include "app/settings/settings_store.h"
#include "app/input/sidebar_drags.h"
#include "app/panes/window_ops/sidebar_tab_input.h"
#include "app/places/window_ops/sidebar_place_menus.h"
#include "app/panes/window_ops/sort_group.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/input/tab_strip_drag.h"
#include "app/commands/theme_colours.h"
#include "ui/view_model/window_ops/tray_card_motion.h"
#include "app/commands/view_mode_command.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_client.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_ops/folder_totals.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

using E = ui::ElementId;

// Without a window the point comes back unchanged, still in client coordinates.
POINT ToScreen(HWND window, int x, int y) {
    POINT point{x, y};
    if (window != nullptr) ClientToScreen(window, &point);
    return point;
}

// The test matters: InvalidateRect with a null window repaints every window on the desktop, not
// just this one.
void Repaint(HWND window) {
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

// The text after the last separator, once a long-path prefix is gone.
std::wstring FileNameOf(const std::wstring& path) {
    const std::wstring plain = StripLongPathPrefix(path);
    const size_t cut = plain.find_last_of(L"\\/");
    return cut == std::wstring::npos ? plain : plain.substr(cut + 1);
}

// Works on the text alone: "C:\docs\a.txt" gives "C:\docs", "C:\a.txt" gives "C:\" because its
// last separator is at position 2 behind a colon, and a name without a separator gives an empty
// string.
std::wstring ParentOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return std::wstring();
    // A drive root keeps its separator.
    if (cut == 2 && path.size() > 1 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, cut);
}

bool PressTitleBar(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                   int y) {
    switch (hit.element) {
        case E::Tab:
            // An index outside the tab list ends the press here with nothing done, rather than
            // passing the hit on to the later handlers.
            if (hit.index < 0 || static_cast<size_t>(hit.index) >= state.tabs.tabs.size()) return true;
            NoteTabPress(state, static_cast<uint64_t>(hit.index));
            // The tab is activated at the press, not at the release, so a drag that grows out of
            // this press starts with the tab already active.
            ActivateTab(state, static_cast<size_t>(hit.index));
            // The press of the strip, which a move may turn into a tab drag.
            PressTabStripTab(state, window, hit.index, x, y);
            return true;
        case E::TabGroupChip:
            // The chip's index names the group in the view's list; the press drags the whole group.
            if (hit.index >= 0 && static_cast<size_t>(hit.index) < vm.tab_groups.size()) {
                PressTabGroupChip(state, window, vm.tab_groups[static_cast<size_t>(hit.index)].group_id, x, y);
            }
            return true;
        case E::TabClose:
            if (hit.index < 0 || static_cast<size_t>(hit.index) >= state.tabs.tabs.size()) return true;
            // The next tab's close button stays under the pointer while tabs are closed one after
            // another; the widths are let go once the pointer leaves the title bar.
            state.renderer.FreezeTabWidths(vm, ClientWidthOf(state, window));
            // The widths have to be frozen before this call, while the strip is still laid out as
            // the user saw it when aiming at the button.
            CloseTab(state, static_cast<uint64_t>(hit.index));
            return true;
        case E::NewTab:
            OpenDefaultNewTab(state);
            return true;
        case E::ThemeToggle:
            ToggleThemeFromButton(state);
            return true;
        case E::SettingsButton:
            OpenSettingsPage(state, 0);
            return true;
        case E::SidebarToggle:
            HandleSidebarTabClick(state, window, hit, x, y);
            return true;
        case E::TabScroll:
            // The index is the direction, -1 or 1. Another value is taken without scrolling.
            if (hit.index == -1 || hit.index == 1) state.renderer.ScrollTabStrip(vm, ClientWidthOf(state, window), hit.index);
            return true;
        case E::Minimize:
        case E::MaximizeRestore:
        case E::CloseWindow:
        case E::WindowIdentity:
            // Nothing is done for these here; returning true only keeps the later handlers from
            // being asked.
            return true;
        default:
            return false;
    }
}

// The search box's parts start the omnibar's search when it is not searching yet.
void EnsureOmnibarSearch(AppState& state) {
    if (!state.omnibar.searching) BeginOmnibarEdit(state);
}

// Handles the command buttons, the address box, the search box and the filter box. The active tab
// is read once, before any action, and may be null, so the cases that use it test it first.
bool PressToolbar(AppState& state, HWND window, const ui::HitResult& hit, int x, int y) {
    app::Tab* active = state.activePane;
    switch (hit.element) {
        case E::Back: GoBack(state); return true;
        case E::Forward: GoForward(state); return true;
        case E::Up: GoUp(state); return true;
        case E::Refresh: ReloadActiveTab(state, 0); return true;
        // The New button makes what its setting chooses; the button that only opens the New menu
        // is its drop-down part as a whole (the hit test reports it so).
        case E::NewItem:
            // With the value 2 the button makes nothing itself; the press is still taken.
            if (state.settings.toolbar_new_primary != 2) CreateNewItem(state, NewButtonMakesFolder(state));
            return true;
        case E::NewItemMenu: ShowNewMenu(state); return true;
        // The edit buttons go through the numbered menu commands, so a button and the command of
        // its number share one path. Changing a number there changes the button too.
        case E::Cut: DispatchMenuCommand(state, 2); return true;
        case E::Copy: DispatchMenuCommand(state, 3); return true;
        case E::Paste: DispatchMenuCommand(state, 4); return true;
        case E::Delete: DispatchMenuCommand(state, 5); return true;
        case E::Rename: RenameSelected(state); return true;
        case E::SplitLayout: ShowLayoutMenu(state); return true;
        case E::DetailsToggle:
            state.detailsPanel = !state.detailsPanel;
            // The renderer keeps its own copy of the flag. Both must change together, or the pane
            // would be drawn in the state it had before the press.
            state.renderer.detailsPaneShown = state.detailsPanel;
            return true;
        case E::ViewMediumIcons: SetViewMode(state, 2); return true;
        case E::ViewDetails: SetViewMode(state, 5); return true;
        case E::ViewMore:
            if (CommandAvailable(CommandKind::PaneViewMenu)) ShowPaneMoreMenu(state, hit.index);
            return true;
        case E::SortBy: ShowSortMenu(state); return true;
        case E::GroupBy: OpenGroupPanelFromButton(state); return true;
        case E::RemoveGrouping: SetGroupMode(state, 0); return true;
        case E::ToolbarMore:
            if (CommandAvailable(CommandKind::ToolbarActions)) ShowToolbarActionsMenu(state);
            return true;
        case E::SelectionCommand: HandleSelectionBarClick(state, false, hit.index); return true;
        case E::ToolbarAppButton: HandleSelectionBarClick(state, true, hit.index); return true;
        case E::AddressBox:
            // While searching the address box is covered by the search's own EDIT; an address edit
            // that is open already keeps what was typed into it.
            if (state.omnibar.searching || state.omnibar.shown) {
                FocusOmnibarEdit(state);
            } else {
                ShowOmnibar(state, OmnibarMode::AddressEdit);
            }
            return true;
        case E::BreadcrumbSegment:
            if (hit.text.empty()) return true;
            // The search tab's own segment edits its search.
            if (active != nullptr && IsSearchTab(active) && hit.text == active->path) {
                BeginOmnibarEdit(state);
            } else {
                NavigateTo(state, hit.text);
            }
            return true;
        case E::SearchBox: BeginOmnibarEdit(state); return true;
        case E::SearchBoxText:
            if (state.omnibar.searching) {
                FocusOmnibarEdit(state);
            } else {
                ActivateOmnibarAt(state, x, y);
            }
            return true;
        case E::SearchScope:
            EnsureOmnibarSearch(state);
            ShowOmnibarScopeMenu(state);
            return true;
        case E::SearchModeToggle: {
            EnsureOmnibarSearch(state);
            // Read after the search has been started, so the toggle flips the mode the search is
            // in now.
            const bool content = state.omnibar.contentSearch;
            SetOmnibarContentSearch(state, !content);
            return true;
        }
        case E::SearchContents:
            EnsureOmnibarSearch(state);
            SetOmnibarContentSearch(state, true);
            return true;
        case E::InfoBarAddNetworkIndex: {
            // The info bar may belong to a pane that is not the active one, so the pane of the hit
            // decides; a negative pane falls back to the active tab.
            app::Tab* tab = hit.pane >= 0 ? PaneTabAt(state, hit.pane) : active;
            if (tab != nullptr) AddToNetworkIndex(state, *tab);
            return true;
        }
        case E::SearchClear:
            EnsureOmnibarSearch(state);
            // The edit can be missing even after the search was asked to start, hence the test.
            if (state.omnibar.edit != nullptr) SetWindowTextW(state.omnibar.edit, L"");
            FocusOmnibarEdit(state);
            return true;
        case E::SearchBack: CancelOmnibarSearch(state); return true;
        case E::FilterBox: BeginFilterEdit(state, false); return true;
        case E::FilterClear: ClearFilter(state); return true;
        // The chips past the size chip open the advanced search window, which is drawn disabled
        // while it cannot run (command_availability).
        case E::SearchFilterChip:
            if (hit.index >= 0 && hit.index <= 2) {
                // The chip's rectangle is in client coordinates, while the menu is placed on the
                // screen. Both corners are converted: with the client area's origin at (300, 200),
                // a chip from (100, 40) to (180, 64) becomes (400, 240) to (480, 264).
                POINT corners[2] = {{static_cast<LONG>(hit.rect[0]), static_cast<LONG>(hit.rect[1])},
                                    {static_cast<LONG>(hit.rect[2]), static_cast<LONG>(hit.rect[3])}};
                MapWindowPoints(window, nullptr, corners, 2);
                ShowSearchFilterMenu(state, hit.index, RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
            }
            return true;
        case E::SearchSuggestion:
            // A search is a location like any other: the suggestion "report" navigates to
            // "quorl:search:report".
            if (!hit.text.empty()) NavigateTo(state, L"quorl:search:" + hit.text);
            return true;
        default: return false;
    }
}

// The size cell of a folder row: the row becomes the selection unless a modifier extends it, then
// the folder's size is calculated again or at once.
void PressFolderSize(AppState& state, const ui::HitResult& hit) {
    app::Tab* active = state.activePane;
    // The row count is checked anew because the index comes from the hit, and the row is selected
    // and read below.
    if (active == nullptr || hit.index < 0 || hit.index >= active->RowCountClamped()) return;
    // GetKeyState returns a negative value while a key is held, so both tests mean that the key is
    // up. With Ctrl or Shift held, or on a row already selected, the selection stays as it is.
    if (GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0 && !active->IsSelected(hit.index)) {
        active->SelectOnly(hit.index);
    }
    const std::wstring path = TabRowPath(*active, hit.index);
    if (path.empty()) return;
    // The object is made at the first press that needs it. Until then the pointer is null, which
    // FolderSizeStatusText reads as no size known.
    if (!state.folderSizes) state.folderSizes = std::make_unique<app::FolderSizes>();
    std::wstring detail;
    const int32_t job = state.folderSizes->JobState(path, &detail);
    // A queued, running or stale calculation that has something to report is answered by
    // forgetting the sizes known for the folder and below it. In the other states, 0 included, the
    // folder is requested and the press is remembered by path and time.
    if ((job == 1 || job == 3) && !detail.empty()) {
        state.folderSizes->InvalidateSubtree(path);
    } else {
        state.folderSizes->RequestNow(path);
        state.folderSizeClickPath = path;
        // This is the time of the press message itself, not of the moment this line runs, so it
        // compares directly with the times of other messages.
        state.folderSizeClickTime = GetMessageTime();
    }
    // A tooltip still waiting was prepared before the press and may describe a state that no
    // longer holds.
    state.hover.pending_tooltip.clear();
}

// The action link of the status line's keyboard hint, by the hint's kind.
void RunStatusHint(AppState& state, int32_t kind) {
    // Indexed by the kind less 2: kind 2 runs 184, kinds 3 and 4 both run 185, and kind 7 runs 14.
    // The range test before the lookup keeps the index within 0 to 5, so a kind added to the table
    // needs that test widened too.
    static constexpr int32_t kCommands[] = {184, 185, 185, 174, 182, 14};
    // Kind 1 adds the selection to the tray, whose link is left out while Copy cannot run.
    if (kind >= 2 && kind <= 7) {
        DispatchMenuCommand(state, kCommands[kind - 2]);
    } else if (kind == 8) {
        SearchFilterInFolder(state);
    }
}

// Handles the parts in and around the file list: headers, splitter, row buttons, status bar, tips
// and group headers. The active tab may be null here as well, and the cases that read it check for
// that.
bool PressPanePart(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                   int y) {
    app::Tab* active = state.activePane;
    switch (hit.element) {
        case E::ColumnHeader: ToggleSortColumn(state, hit.column); return true;
        case E::PaneSplitter:
            // One element covers the bar and the buttons on it. An index from the base upwards
            // means the swap button; a lower one is the bar itself, whose press goes to
            // PressWindowPart.
            if (hit.index >= ui::kSplitterSwapButtonBase) {
                SwapSplitPanes(state);
                return true;
            }
            return PressWindowPart(state, window, vm, hit, x, y);
        case E::ColumnDivider:
        case E::Scrollbar: return PressWindowPart(state, window, vm, hit, x, y);
        case E::CompareDiffOnly: ToggleCompareDifferencesOnly(state); return true;
        case E::CompareExit: SetFolderCompare(state, false); return true;
        case E::ItemOpenInNewTab:
            if (active != nullptr && hit.index >= 0) {
                const std::wstring path = TabRowPath(*active, hit.index);
                if (!path.empty()) OpenInTab(state, path);
            }
            return true;
        case E::ItemMore:
            if (active != nullptr && hit.index >= 0 && hit.index < active->RowCountClamped()) {
                // A row inside the selection keeps the whole selection, so the menu applies to all
                // of it; a row outside replaces it.
                if (!active->IsSelected(hit.index)) active->SelectOnly(hit.index);
                // HandleElementPress repaints only after this handler has returned, so the new
                // selection is marked for painting before the menu is opened.
                Repaint(window);
                ShowItemContextMenu(state, ToScreen(window, x, y), false);
            }
            return true;
        case E::ItemStar:
            // The listing is checked as well as the row, because the entry is read below to tell a
            // folder (2) from a file (1).
            if (active != nullptr && active->listing && hit.index >= 0 && hit.index < active->RowCountClamped()) {
                const std::wstring path = TabRowPath(*active, hit.index);
                if (!path.empty()) {
                    const bool folder = active->EntryAt(static_cast<uint64_t>(hit.index)).is_directory;
                    SetPathStarred(state, path, folder ? 2 : 1);
                }
            }
            return true;
        case E::ItemFolderSize: PressFolderSize(state, hit); return true;
        case E::RecentRangeChip:
            if (active != nullptr) {
                // Clamping keeps the stored filter within 0 to 2 whatever the hit carries: 5
                // becomes 2 and -1 becomes 0. Pressing the chip that is already chosen reloads
                // nothing.
                const int32_t filter = std::clamp(hit.index, 0, 2);
                if (filter != active->places_view_index) {
                    active->places_view_index = filter;
                    // Copied because the load receives the tab to change, and a reference to the
                    // tab's own path could change during the call.
                    const std::wstring location = active->path;
                    LoadVirtualLocation(state, *active, location, 0);
                }
            }
            return true;
        case E::RecentClear:
            // The order of the conditions is the safeguard: nothing is cleared without the
            // confirmation, and the tabs are refreshed only when clearing reports success.
            if (ConfirmClearRecentHistory(state) && state.places.ClearRecent()) RefreshRecentTabs(state);
            return true;
        case E::StatusBar: return true;
        case E::StatusOperations: ShowOperationWindow(state); return true;
        // The kind comes from the view model the press was tested against, so the link runs the
        // hint that was on screen.
        case E::StatusSideText: RunStatusHint(state, vm.status.hint_kind); return true;
        case E::EmptyStateAction:
            if (hit.index == 0) {
                SearchFilterInFolder(state);
            } else {
                ClearFilter(state);
            }
            return true;
        case E::TipAction: HandleTipAction(state, 0); return true;
        case E::TipClose: HandleTipAction(state, 1); return true;
        case E::TipsOff: HandleTipAction(state, 2); return true;
        case E::TipCard: return true;
        case E::StatusCancelSearch:
            if (active != nullptr) StopTabContentSearch(state, *active);
            return true;
        case E::GroupHeader:
        case E::GroupHeaderButton:
            // The hit's pane is passed on because the header may be in a pane that is not active.
            // The last argument tells a press on the header's button from one on the rest of the
            // header.
            if (hit.index >= 0) ToggleListGroup(state, hit.pane, hit.index, hit.element == E::GroupHeaderButton);
            return true;
        default: return false;
    }
}

// The details pane's "More actions" menu for its item.
void ShowDetailsMoreMenu(AppState& state, HWND window, const ui::WindowViewModel& vm, POINT screen) {
    const std::wstring path = vm.details.path;
    // EnsureFluentMenu has to succeed first, as the menu pointer is dereferenced below without
    // another test.
    if (path.empty() || !EnsureFluentMenu(state)) return;
    std::vector<ui::FluentMenuItem> entries;
    ui::FluentMenuItem terminal;
    terminal.id = 8;
    terminal.label = ui::PickLocalized(L"在终端中打开", L"Open in terminal");
    terminal.icon = L"\uE756";
    entries.push_back(std::move(terminal));
    // Only a folder is offered this entry, so the choice 102 cannot come back for a file.
    if (vm.details.is_directory) {
        ui::FluentMenuItem size;
        size.id = 102;
        size.label = ui::PickLocalized(L"统计大小", L"Calculate size");
        entries.push_back(std::move(size));
    }
    ui::FluentMenuItem properties;
    properties.id = 7;
    properties.label = ui::PickLocalized(L"属性", L"Properties");
    properties.separatorAfter = true;
    entries.push_back(std::move(properties));
    ui::FluentMenuItem system;
    system.id = 103;
    system.label = ui::PickLocalized(L"系统菜单...", L"System menu...");
    entries.push_back(std::move(system));

    // The call returns the id of the chosen entry, and the cases below repeat the ids set above.
    // An entry given a new id needs its case changed with it; an id without a case does nothing.
    switch (state.popupMenu->Popup(screen, std::move(entries))) {
        case 8: {
            // A file opens the terminal in the folder that holds it: "D:\work\a.txt" leads to
            // "D:\work". The long-path prefix is removed before the folder is handed over.
            const std::wstring folder = vm.details.is_directory ? path : fs::ParentDirectory(path);
            if (!folder.empty()) state.ops.QueueOpenTerminal(StripLongPathPrefix(folder));
            break;
        }
        case 102:
            RequestFolderTotals(state, path);
            Repaint(window);
            break;
        // Properties and the system menu are not given the path; they take what they act on from
        // the window state.
        case 7: DispatchMenuCommand(state, 7); break;
        case 103: ShowItemContextMenu(state, screen, false); break;
        default: break;
    }
}

bool PressDetailsPane(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                      int y) {
    // This is the item the details pane was showing, which is not looked up again from the active
    // pane.
    const std::wstring& path = vm.details.path;
    switch (hit.element) {
        // The empty folder's New folder button is drawn disabled: its command cannot run.
        case E::EmptyStateButton: return true;
        case E::DetailsOpen: OpenSelected(state); return true;
        case E::DetailsRename: RenameSelected(state); return true;
        case E::DetailsFavorite: {
            const std::wstring focused = FocusedRowPath(state);
            if (!focused.empty()) SetPathStarred(state, focused, vm.details.is_directory ? 2 : 1);
            return true;
        }
        case E::DetailsMore: ShowDetailsMoreMenu(state, window, vm, ToScreen(window, x, y)); return true;
        case E::DetailsSectionToggle:
            // Each section owns one bit, so flipping section 3 changes only the value 8. The limit
            // of 32 keeps the shift within the width of the type, beyond which its result is
            // undefined.
            if (hit.index >= 0 && hit.index < 32) state.detailsCollapsedSections ^= static_cast<int32_t>(1u << hit.index);
            return true;
        case E::DetailsCollapse:
            state.detailsPreviewOnly = !state.detailsPreviewOnly;
            StartDetailsPanelMotion(state.detailsPanelMotion, GetTickCount64());
            // The scroll offset was measured against the content shown before the switch, so it
            // starts again from the top.
            state.detailsScroll = 0.0f;
            return true;
        case E::DetailsPreviewToggle:
            state.detailsPreview = !state.detailsPreview;
            state.detailsScroll = 0.0f;
            return true;
        case E::DetailsOpenInNewTab:
            if (path.empty()) return true;
            if (vm.details.is_directory) {
                OpenInTab(state, path);
            } else {
                // A file cannot be opened as a tab, so its folder is, and the file is then
                // selected there: "C:\docs\a.txt" opens "C:\docs" and selects "a.txt". The active
                // pane is read after the call because opening a tab can change it.
                OpenInTab(state, ParentOf(path));
                if (state.activePane != nullptr) SelectNameInTab(state, *state.activePane, FileNameOf(path));
            }
            return true;
        case E::DetailsCopyPath:
            if (!path.empty()) PutTextOnClipboard(StripLongPathPrefix(path));
            state.renderer.NotePressFeedback(static_cast<int32_t>(hit.element), 0);
            Repaint(window);
            return true;
        case E::DetailsAttribute:
            // Index 2 leads to the properties instead of an attribute; 0 is read-only and 1 is
            // hidden.
            if (hit.index == 2) {
                DispatchMenuCommand(state, 7);
            } else if ((hit.index == 0 || hit.index == 1) && !path.empty()) {
                const DWORD attributes = GetFileAttributesW(path.c_str());
                // An item whose attributes cannot be read is left alone, without a message.
                if (attributes == INVALID_FILE_ATTRIBUTES) return true;
                const DWORD flag = hit.index == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_HIDDEN;
                // The exclusive or flips the one flag and keeps the rest: 0x21, archive and
                // read-only, becomes 0x20. The tab is reloaded only if the change went through.
                if (SetFileAttributesW(path.c_str(), attributes ^ flag)) ReloadActiveTab(state, 4);
            }
            return true;
        case E::DetailsSystemProperties: DispatchMenuCommand(state, 7); return true;
        case E::DetailsPreviewBox: return true;
        case E::DetailsSplitter: return PressWindowPart(state, window, vm, hit, x, y);
        default: return false;
    }
}

bool PressSidebar(AppState& state, HWND window, const ui::HitResult& hit, int x, int y) {
    // The sidebar's tabs are asked first; what they do not take falls to the items, sections and
    // tray below.
    if (HandleSidebarTabClick(state, window, hit, x, y)) return true;
    switch (hit.element) {
        case E::SidebarItem:
            if (PressSidebarDrag(state, window, hit, x, y)) {
                // Reordered by a drag; a release without one navigates.
            } else if (hit.text.starts_with(L"quorl:workspace:")) {
                // The prefix "quorl:workspace:" is 16 characters long, so "quorl:workspace:12"
                // leaves "12".
                const std::wstring argument = hit.text.substr(16);
                // These checks keep std::stoi from throwing: the text is not empty, holds digits
                // only and has at most 8 of them, so the largest value, 99999999, fits an int.
                if (!argument.empty() && argument.find_first_not_of(L"0123456789") == std::wstring::npos &&
                    argument.size() < 9) {
                    OpenWorkspace(state, std::stoi(argument));
                }
            } else if (!hit.text.empty()) {
                NavigateTo(state, hit.text);
            }
            return true;
        case E::SidebarItemButton: return true;
        case E::SidebarItemEject:
            // On the starred row this element opens and closes the list of starred items. On other
            // rows the press is taken without effect.
            if (hit.text == L"quorl:starred") {
                state.starredExpanded = !state.starredExpanded;
                Repaint(window);
            }
            return true;
        case E::SidebarSectionHeader:
            // The section collapses at a release without a drag.
            PressSidebarDrag(state, window, hit, x, y);
            return true;
        case E::SidebarBackground: return true;
        case E::SidebarSectionButton:
            // Kind 2, choosing a server folder to index, comes with the network index.
            if (hit.flags == 1) ShowCreateTagPicker(state, ToScreen(window, x, y));
            if (hit.flags == 3) ShowQuickAccessAddMenu(state, ToScreen(window, x, y));
            return true;
        case E::TrayDestination: {
            // Shift moves the tray there; a plain click copies it.
            const std::vector<std::wstring> destinations = TrayDestinations(state);
            // The list is built at the press, so the index from the hit is checked against it
            // before use.
            if (hit.index >= 0 && static_cast<size_t>(hit.index) < destinations.size()) {
                // The mask picks the bit that says Shift is held; GetKeyState also reports a
                // toggle bit, which would otherwise make a plain click move the files.
                TransferTrayTo(state, destinations[static_cast<size_t>(hit.index)], (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            }
            Repaint(window);
            return true;
        }
        case E::TrayTransfer:
            if (hit.index >= 0) TransferTrayGroupHere(state, static_cast<uint64_t>(hit.index));
            Repaint(window);
            return true;
        case E::TrayMissingAction:
            // Index 0 looks for the missing item; any other index sweeps the missing ones out of
            // the tray.
            if (hit.index == 0) {
                SearchForMissingTrayItem(state);
            } else {
                SweepMissingTrayItems(state);
            }
            return true;
        case E::TrayCompare:
            if (hit.index == 0) {
                ToggleTrayCompareView(state);
            } else if (hit.index == 1) {
                StartTrayByteCompare(state);
            }
            return true;
        case E::TrayCardRemove:
            // Both indexes are checked, first the group and then the card within it, because the
            // group must exist before its items can be counted.
            if (hit.index >= 0 && static_cast<size_t>(hit.index) < state.tray.groups.size() && hit.sub_index >= 0 &&
                static_cast<size_t>(hit.sub_index) < state.tray.groups[static_cast<size_t>(hit.index)].items.size()) {
                const app::TrayGroup& group = state.tray.groups[static_cast<size_t>(hit.index)];
                // The dismissed card is thrown away rather than faded.
                MarkTrayCardsByPath(state, {group.items[static_cast<size_t>(hit.sub_index)].path}, false);
                SpawnTrayThrowParticles(state);
                // Removal comes last: the marking above reads the card's path through a reference
                // into the group, which must not be used once the item is gone.
                state.tray.RemoveItem(static_cast<size_t>(hit.index), static_cast<size_t>(hit.sub_index));
            }
            Repaint(window);
            return true;
        case E::TrayCardMode:
            if (hit.index >= 0 && static_cast<size_t>(hit.index) < state.tray.groups.size()) {
                const size_t group = static_cast<size_t>(hit.index);
                state.tray.SetGroupMove(group, !state.tray.groups[group].move);
            }
            Repaint(window);
            return true;
        case E::TrayClear:
            ClearTrayItems(state);
            Repaint(window);
            return true;
        case E::TrayPrevious: TrayCardBack(state); return true;
        case E::TrayNext: StartTrayCardSwap(state, -1, -30.0f, -10.0f); return true;
        default: return false;
    }
}

// Saves a changed setting and lets every main window take again what the change touched.
void SettingChanged(AppState& state, const app::AppSettings& before, bool changed) {
    if (!changed) return;
    // Saved before the broadcast, so the stored settings already hold the new value when the other
    // windows hear of it.
    app::SaveAppSettings(state.settings);
    // The settings outside the groups (the tab strip's side, the sidebar's width) are this
    // window's to show.
    WriteRendererSettings(state);
    BroadcastSettingsChange(state, SettingsChangeGroups(before, state.settings));
}

bool PressSettingsPage(AppState& state, HWND window, const ui::HitResult& hit) {
    if (HandleSettingsPageClick(state, hit)) return true;
    // This copy has to be taken before the controller changes the settings in place.
    // SettingChanged compares the two to find which groups the windows must take again.
    const app::AppSettings before = state.settings;
    app::SettingsController& controller = state.settingsController;
    const int32_t code = static_cast<int32_t>(hit.element);
    switch (hit.element) {
        case E::SettingsNavItem:
        case E::SettingsNavSystemMenu:
            if (hit.index >= 0) OpenSettingsPage(state, hit.index);
            return true;
        case E::SettingsAccent:
            // The colour is taken at the release, and only on the same swatch.
            if (hit.index >= 0 && hit.index < ui::kAccentSwatchCount) {
                state.motion.SetPressed(static_cast<uint32_t>(hit.index));
                // The capture brings the release to this window even when the pointer has left it,
                // so ReleaseAccentSwatch gets to clear the pressed swatch.
                SetCapture(window);
            }
            return true;
        // These switches belong to the menu configuration, not to the settings, and so they are
        // passed on without SettingChanged.
        case E::SettingsToggle:
            // Only the switches whose work is built are hit; the others take no press.
            ShowMenuConfigChange(state, controller.ToggleMenuSetting(state.contextMenuConfig, hit.index));
            return true;
        case E::SettingsWindowEffect:
            SettingChanged(state, before, controller.SetWindowEffect(state.settings, hit.index));
            return true;
        case E::SettingsChangesWindow: {
            // The segments offer today, the last 3 days and the last 7 days; the timer follows the
            // change into the open views and the badges.
            const int32_t days = hit.index == 0 ? 1 : hit.index == 1 ? 3 : hit.index == 2 ? 7 : 0;
            // The segments 0, 1 and 2 give 1, 3 and 7 days, and any other index gives 0. What
            // SetChangeTrackingDays returns decides whether anything is saved and broadcast.
            SettingChanged(state, before, app::SetChangeTrackingDays(state.settings, days));
            return true;
        }
        case E::SettingsUpdate:
            // The update check itself runs from the about page, which is not built yet.
            if (hit.index == 1) StartOrCancelUpdateInstall(state);
            return true;
        default: break;
    }
    // The test relies on the order of the element ids: everything between these two is treated as
    // a segment choice. An unrelated element inserted between them would land in ChooseSegment
    // unless the switch above returns for it first.
    if (code >= static_cast<int32_t>(E::SettingsBackgroundImage) && code <= static_cast<int32_t>(E::SettingsStagingIconSize)) {
        SettingChanged(state, before, controller.ChooseSegment(state.settings, code, hit.index));
        return true;
    }
    // A second run of ids, handled the same way and bound to the same rule about their order.
    if (code >= static_cast<int32_t>(E::SettingsVolumeRow) && code <= static_cast<int32_t>(E::SettingsAboutChoice)) {
        SettingChanged(state, before, controller.ChooseSegment(state.settings, code, hit.index));
        return true;
    }
    // The duplicate finder's controls are left out of the hit test while its page cannot run.
    return false;
}

}  // namespace

bool HandleElementPress(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                        int y) {
    // The order is the precedence: evaluation stops at the first handler that returns true, so an
    // element known to two handlers belongs to the earlier one. A new handler must return false
    // for elements it does not know, or those after it are never reached.
    const bool taken = HandleChangesElementCommand(state, hit, POINT{x, y}) || PressTitleBar(state, window, vm, hit, x, y) || PressToolbar(state, window, hit, x, y) ||
                       PressPanePart(state, window, vm, hit, x, y) || PressDetailsPane(state, window, vm, hit, x, y) ||
                       PressOwnMenuPreviewEntry(state, window, vm, hit, x, y) || PressSettingsPage(state, window, hit) || PressSidebar(state, window, hit, x, y);
    if (taken) Repaint(window);
    return taken;
}

bool ReleaseAccentSwatch(AppState& state, HWND window, const ui::HitResult& hit) {
    // Read before the press is cleared below; a negative value means no swatch was pressed, and
    // the release is left to others.
    const int pressed = state.motion.pressedSwatch;
    if (pressed < 0) return false;
    state.motion.SetPressed(UINT32_MAX);
    // The colour changes only if the release is on the swatch that was pressed: pressing 2 and
    // letting go on 3 changes nothing, yet the release still counts as handled.
    if (hit.element == E::SettingsAccent && hit.index == pressed) ChooseAccentSwatch(state, pressed);
    // Released only if this window holds the capture, so one that has since passed to another
    // window is left alone.
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
    Repaint(window);
    return true;
}

}  // namespace quorl
