/*
 * Turns a press on a window element, already identified by hit testing, into the action behind it.
 * HandleElementPress offers the hit to six functions in turn, one for each area of the window; the
 * first that returns true ends the search and causes a repaint. True means that the element
 * belongs to that function, even if an unusable index or empty text left nothing to do, while
 * false leaves the press to the caller. Presses on a tab or an accent swatch also capture the
 * mouse, and the swatch press is completed by ReleaseAccentSwatch.
 */
#include "app/click_actions.h"

#include <string>
#include <vector>

#include "app/active_tab.h"
#include "app/app_state.h"
#include "app/folder_compare.h"
#include "app/menu_commands.h"
#include "app/open_selection.h"
#include "app/pane_commands.h"
#include "app/pane_edits.h"
#include "app/pane_navigation.h"
#include "app/pane_scroll.h"
#include "app/sort_group.h"
#include "app/tab_commands.h"
#include "app/theme_colours.h"
#include "app/tray_card_motion.h"
#include "app/view_mode_command.h"
#include "app/virtual_location.h"
#include "common/path_text.h"
#include "core/about.h"
#include "ui/view_model_texts.h"
#include "ui/window_view_model.h"

namespace quorl {

namespace {

using E = ui::ElementId;

// Without a window, or if the call fails, the compositor's width stands in for the client width.
float ClientWidth(const AppState& state, HWND window) {
    RECT client{};
    if (window != nullptr && GetClientRect(window, &client)) return static_cast<float>(client.right - client.left);
    return static_cast<float>(state.compositor.width);
}

// Menus are placed in screen coordinates while hits arrive in client coordinates. Without a window
// the point is returned unconverted.
POINT ToScreen(HWND window, int x, int y) {
    POINT point{x, y};
    if (window != nullptr) ClientToScreen(window, &point);
    return point;
}

void Repaint(HWND window) {
    // The null check matters: InvalidateRect with a null handle would redraw the windows of the
    // whole desktop. FALSE leaves the background unerased.
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

// The text after the last separator, once a long-path prefix is gone.
std::wstring FileNameOf(const std::wstring& path) {
    const std::wstring plain = StripLongPathPrefix(path);
    const size_t cut = plain.find_last_of(L"\\/");
    // For C:\docs\a.txt this is a.txt. Text without a separator is returned whole, and a path that
    // ends in a separator gives an empty name.
    return cut == std::wstring::npos ? plain : plain.substr(cut + 1);
}

std::wstring ParentOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return std::wstring();
    // A drive root keeps its separator.
    if (cut == 2 && path.size() > 1 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, cut);
}

bool PressTitleBar(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit) {
    switch (hit.element) {
        case E::Tab:
            // An index outside the strip is still claimed, so the press does nothing instead of
            // falling through to another handler.
            if (hit.index < 0 || static_cast<size_t>(hit.index) >= state.tabs.tabs.size()) return true;
            ActivateTab(state, static_cast<size_t>(hit.index));
            // The press of the strip, which a move may turn into a tab drag.
            state.pointer.parts.tabPressed = true;
            state.pointer.parts.tabDragging = false;
            state.pointer.parts.pressedTab = hit.index;
            // With the mouse captured, moves and the release reach this window even when the
            // pointer has left it, which a tab drag needs.
            SetCapture(window);
            return true;
        case E::TabClose:
            if (hit.index < 0 || static_cast<size_t>(hit.index) >= state.tabs.tabs.size()) return true;
            // The next tab's close button stays under the pointer while tabs are closed one after
            // another; the widths are let go once the pointer leaves the title bar.
            state.renderer.FreezeTabWidths(vm, ClientWidth(state, window));
            // The close has to follow the freeze, which needs a view model that still describes
            // the strip with this tab in it.
            CloseTab(state, static_cast<uint64_t>(hit.index));
            return true;
        case E::NewTab:
            OpenDefaultNewTab(state);
            return true;
        case E::SettingsButton:
            OpenSettingsPage(state, 0);
            return true;
        case E::SidebarToggle:
            ToggleSidebar(state);
            return true;
        case E::TabScroll:
            // Only single steps to either side are passed on; other index values are claimed and
            // ignored.
            if (hit.index == -1 || hit.index == 1) state.renderer.ScrollTabStrip(vm, ClientWidth(state, window), hit.index);
            return true;
        // Claimed without an action at the press, so none of the later functions sees these
        // elements.
        case E::Minimize:
        case E::MaximizeRestore:
        case E::CloseWindow:
        case E::WindowIdentity:
            return true;
        default:
            return false;
    }
}

bool PressToolbar(AppState& state, HWND window, const ui::HitResult& hit, int x, int y) {
    app::Tab* active = state.activePane;
    switch (hit.element) {
        case E::Back: GoBack(state); return true;
        case E::Forward: GoForward(state); return true;
        case E::Up: GoUp(state); return true;
        case E::Refresh: ReloadActiveTab(state, 0); return true;
        case E::NewItem: CreateNewItem(state, NewButtonMakesFolder(state)); return true;
        case E::Cut: CollectToTray(state, true); return true;
        case E::Copy: CollectToTray(state, false); return true;
        case E::Paste: PasteFromClipboard(state); return true;
        case E::Rename: RenameSelected(state); return true;
        // GetKeyState sets the high bit of its signed result while a key is down, so a negative
        // value means Shift is held.
        case E::Delete: DeleteSelected(state, GetKeyState(VK_SHIFT) < 0); return true;
        case E::SplitLayout: ShowSplitLayoutMenu(state, ToScreen(window, x, y)); return true;
        case E::ViewMediumIcons: SetViewMode(state, 2); return true;
        case E::ViewDetails: SetViewMode(state, 5); return true;
        case E::SortBy: ShowSortMenu(state, ToScreen(window, x, y)); return true;
        case E::GroupBy: ShowGroupByMenu(state, ToScreen(window, x, y)); return true;
        case E::RemoveGrouping: SetGroupMode(state, 0); return true;
        case E::AddressBox: ShowOmnibar(state, 0); return true;
        case E::BreadcrumbSegment:
            // A segment without a location has nowhere to go, but the press is still used up.
            if (hit.text.empty()) return true;
            // The search tab's own segment edits its search.
            if (active != nullptr && IsSearchTab(active) && hit.text == active->path) {
                BeginOmnibarEdit(state);
            } else {
                NavigateTo(state, hit.text);
            }
            return true;
        case E::SearchBox: BeginOmnibarEdit(state); return true;
        case E::FilterBox: BeginFilterEdit(state, false); return true;
        case E::SearchSuggestion:
            // The suggestion becomes a virtual location: for the text report the tab navigates to
            // quorl:search:report.
            if (!hit.text.empty()) NavigateTo(state, L"quorl:search:" + hit.text);
            return true;
        default: return false;
    }
}

bool PressPanePart(AppState& state, HWND window, const ui::HitResult& hit, int x, int y) {
    app::Tab* active = state.activePane;
    switch (hit.element) {
        case E::ColumnHeader: ToggleSortColumn(state, hit.column); return true;
        case E::PaneSplitter:
            // Index values from this base upward denote the swap button. Lower ones belong to the
            // splitter itself and return false; no later function claims them either, so
            // HandleElementPress reports the press as not taken.
            if (hit.index >= ui::kSplitterSwapButtonBase) {
                SwapSplitPanes(state);
                return true;
            }
            return false;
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
                // The menu works on the selection. A row outside it becomes the only selected one,
                // while a row inside a larger selection leaves that selection whole.
                if (!active->IsSelected(hit.index)) active->SelectOnly(hit.index);
                // Requested before the menu opens, because the repaint in HandleElementPress comes
                // only after this function returns.
                Repaint(window);
                ShowItemContextMenu(state, ToScreen(window, x, y), false);
            }
            return true;
        case E::StatusBar: return true;
        case E::StatusCancelSearch:
            if (active != nullptr) StopTabContentSearch(state, *active);
            return true;
        case E::GroupHeader:
        case E::GroupHeaderButton:
            // Both header elements share one call; the last argument tells a press on the button
            // from one on the rest of the header.
            if (hit.index >= 0) ToggleListGroup(state, hit.pane, hit.index, hit.element == E::GroupHeaderButton);
            return true;
        default: return false;
    }
}

bool PressDetailsPane(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit) {
    const std::wstring& path = vm.details.path;
    switch (hit.element) {
        case E::EmptyStateButton: CreateNewItem(state, true); return true;
        case E::DetailsOpen: OpenSelected(state); return true;
        case E::DetailsRename: RenameSelected(state); return true;
        case E::DetailsOpenInNewTab:
            if (path.empty()) return true;
            if (vm.details.is_directory) {
                OpenInTab(state, path);
            } else {
                // A file cannot be shown as a folder, so its parent is opened and the file
                // selected there: C:\docs\a.txt opens C:\docs and selects a.txt. activePane is
                // read only after OpenInTab, which may have changed it.
                OpenInTab(state, ParentOf(path));
                if (state.activePane != nullptr) SelectNameInTab(state, *state.activePane, FileNameOf(path));
            }
            return true;
        case E::DetailsCopyPath:
            if (!path.empty()) CopyTextToClipboard(state.hwnd, StripLongPathPrefix(path));
            state.renderer.NotePressFeedback(static_cast<int32_t>(hit.element), 0);
            Repaint(window);
            return true;
        case E::DetailsAttribute:
            if (hit.index == 2) {
                DispatchMenuCommand(state, 7);
            } else if ((hit.index == 0 || hit.index == 1) && !path.empty()) {
                const DWORD attributes = GetFileAttributesW(path.c_str());
                // An item whose attributes cannot be read is left alone, without a message.
                if (attributes == INVALID_FILE_ATTRIBUTES) return true;
                const DWORD flag = hit.index == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_HIDDEN;
                // The exclusive or flips the one flag and keeps the others: 0x21, read-only plus
                // archive, becomes 0x20 for the read-only button, and a second press restores
                // 0x21. The list is reloaded only if the change succeeded.
                if (SetFileAttributesW(path.c_str(), attributes ^ flag)) ReloadActiveTab(state, 4);
            }
            return true;
        case E::DetailsSystemProperties: DispatchMenuCommand(state, 7); return true;
        case E::DetailsPreviewBox: return true;
        default: return false;
    }
}

bool PressSidebar(AppState& state, HWND window, const ui::HitResult& hit) {
    uint64_t number = 0;
    switch (hit.element) {
        case E::SidebarItem:
            // The item's text decides what it does. The special forms are tested before the
            // general case, since any other text that is not empty is passed to NavigateTo as a
            // location.
            if (hit.text == L"quorl:tab:new") {
                OpenDefaultNewTab(state);
            } else if (ParseTabItemId(hit.text, &number)) {
                // The comparison is made on the 64-bit number before the cast, so a huge value
                // cannot be cut down to a valid index.
                if (number < state.tabs.tabs.size()) ActivateTab(state, static_cast<size_t>(number));
            } else if (hit.text.starts_with(L"quorl:workspace:")) {
                // 16 is the length of the prefix quorl:workspace: and leaves just the number.
                const std::wstring argument = hit.text.substr(16);
                // Only digits, and at most eight of them, get through. The largest value is then
                // 99999999, which fits an int, so std::stoi cannot throw. Other arguments are
                // dropped rather than treated as a location.
                if (!argument.empty() && argument.find_first_not_of(L"0123456789") == std::wstring::npos &&
                    argument.size() < 9) {
                    OpenWorkspace(state, std::stoi(argument));
                }
            } else if (!hit.text.empty()) {
                NavigateTo(state, hit.text);
            }
            return true;
        case E::SidebarItemButton:
            if (ParseTabItemId(hit.text, &number)) CloseTab(state, number);
            return true;
        case E::SidebarItemEject:
            if (hit.text == L"quorl:starred") {
                state.starredExpanded = !state.starredExpanded;
                Repaint(window);
            }
            return true;
        case E::SidebarSectionHeader:
            if (hit.section >= 0 && hit.section < 31) {
                // Each section has one bit, which a press flips: section 3 turns 0 into 8, and the
                // next press turns it back to 0. The limit of 31 keeps the shift clear of the sign
                // bit.
                state.sidebarCollapsed ^= 1 << hit.section;
                Repaint(window);
            }
            return true;
        case E::SidebarBackground: return true;
        case E::TrayCardRemove:
            if (hit.index >= 0 && hit.sub_index >= 0) {
                state.tray.RemoveItem(static_cast<size_t>(hit.index), static_cast<size_t>(hit.sub_index));
            }
            Repaint(window);
            return true;
        case E::TrayCardMode:
            // The upper bound is checked here because the group is read directly to invert its
            // current mode.
            if (hit.index >= 0 && static_cast<size_t>(hit.index) < state.tray.groups.size()) {
                const size_t group = static_cast<size_t>(hit.index);
                state.tray.SetGroupMove(group, !state.tray.groups[group].move);
            }
            Repaint(window);
            return true;
        case E::TrayClear:
            state.tray.Clear();
            Repaint(window);
            return true;
        case E::TrayPrevious: TrayCardBack(state); return true;
        case E::TrayNext: StartTrayCardSwap(state, -1, -30.0f, -10.0f); return true;
        default: return false;
    }
}

bool PressSettingsPage(AppState& state, HWND window, const ui::HitResult& hit) {
    switch (hit.element) {
        case E::SettingsNavItem:
        case E::SettingsNavSystemMenu:
            if (hit.index >= 0) OpenSettingsPage(state, hit.index);
            return true;
        case E::SettingsAccent:
            // The colour is taken at the release, and only on the same swatch.
            if (hit.index >= 0 && hit.index < ui::kAccentSwatchCount) {
                state.motion.SetPressed(static_cast<uint32_t>(hit.index));
                // The capture brings the release back to this window wherever the pointer is by
                // then, so the pressed swatch can be cleared.
                SetCapture(window);
            }
            return true;
        default: return false;
    }
}

}  // namespace

bool HandleElementPress(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                        int y) {
    // The chain stops at the first function that claims the element, so an element handled in two
    // of them would only ever reach the earlier one.
    const bool taken = PressTitleBar(state, window, vm, hit) || PressToolbar(state, window, hit, x, y) ||
                       PressPanePart(state, window, hit, x, y) || PressDetailsPane(state, window, vm, hit) ||
                       PressSettingsPage(state, window, hit) || PressSidebar(state, window, hit);
    if (taken) Repaint(window);
    return taken;
}

bool ReleaseAccentSwatch(AppState& state, HWND window, const ui::HitResult& hit) {
    const int pressed = state.motion.pressedSwatch;
    // Without a pressed swatch the release is not for this function, and false lets the caller
    // handle it otherwise.
    if (pressed < 0) return false;
    // The press is cleared before the colour is chosen and regardless of where the pointer is.
    // Letting go over another element ends the press and changes no colour.
    state.motion.SetPressed(UINT32_MAX);
    if (hit.element == E::SettingsAccent && hit.index == pressed) ChooseAccentSwatch(state, pressed);
    // Capture is given up only if this window still holds it, so one taken by another window in
    // the meantime is left alone.
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
    Repaint(window);
    return true;
}

}  // namespace quorl
