/*
 * Turns the window's mouse button, move and capture messages into selection changes, drags,
 * marquees, renames, menus and navigation. A handler builds a view model, hit-tests the point on
 * it and offers the hit to one taker after another until one accepts. What a press begins is kept
 * in state.pointer (row, empty, slowClick, parts) and finished by the move, the release or the
 * loss of capture. Row and empty-space presses take the capture, and releases must read these
 * records before ResetPressRecords and ReleaseOwnCapture run. Most actions work on
 * state.activePane, so the pane that was hit is made active first.
 */
#include "app/input/pane_input.h"

#include <windowsx.h>

#include <cstdlib>

#include "app/commands/omnibar_command.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/input/click_actions.h"
#include "ui/view_model/window_ops/column_view.h"
#include "ui/view_model/window_ops/column_view_input.h"
#include "app/input/details_preview_input.h"
#include "app/input/drag_out.h"
#include "app/input/marquee.h"
#include "app/commands/column_header_menu.h"
#include "app/commands/context_menus.h"
#include "app/commands/header_menus.h"
#include "app/commands/menu_commands.h"
#include "app/commands/place_menu.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/input/own_menu_input.h"
#include "app/input/pane_edits.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/input/pane_scroll.h"
#include "ui/view_model/window_ops/part_drags.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/input/sidebar_drags.h"
#include "app/places/window_ops/sidebar_menus.h"
#include "app/places/window_ops/sidebar_place_menus.h"
#include "app/panes/window_ops/sidebar_peek.h"
#include "app/panes/window_ops/sidebar_tab_input.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/input/tab_strip_drag.h"
#include "app/panes/window_ops/tab_tear_out.h"
#include "ui/view_model/window_ops/tray_card_input.h"
#include "ui/view_model/window_ops/tray_card_motion.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_identity.h"
#include "fs/path_forms.h"
#include "core/runtime_log.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/pane_geometry.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

// GetKeyState sets the high bit for a held key, which makes the value negative. It reports the
// keys as of the message being handled, so a late handler still sees the modifiers that belonged
// to the click.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool Any() const { return ctrl || shift || alt; }
};

Modifiers ReadModifiers() { return Modifiers{KeyDown(VK_CONTROL), KeyDown(VK_SHIFT), KeyDown(VK_MENU)}; }

// The rectangle starts at 0,0, so its right and bottom are also the width and height; PointInPanes
// passes them on as such. The compositor's size stands in when there is no window or the call
// fails.
D2D1_RECT_F ClientRectOf(const AppState& state, HWND window) {
    RECT client{};
    if (window != nullptr && GetClientRect(window, &client)) {
        return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right - client.left),
                           static_cast<float>(client.bottom - client.top)};
    }
    return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(state.compositor.width),
                       static_cast<float>(state.compositor.height)};
}

ui::HitResult HitAt(AppState& state, HWND window, const ui::WindowViewModel& vm, int x, int y) {
    return ui::HitTestWindow(state.renderer, vm, ClientRectOf(state, window), static_cast<float>(x),
                             static_cast<float>(y));
}

// The pane a hit names, or null when it names none.
app::Tab* HitPane(AppState& state, const ui::HitResult& hit) {
    return hit.pane >= 0 ? PaneTabAt(state, hit.pane) : nullptr;
}

bool IsEmptySpace(const ui::HitResult& hit) {
    return hit.element == ui::ElementId::PaneBackground || hit.element == ui::ElementId::None;
}

// Stored with a click and compared later, so that a second click counts only while the pane still
// shows the same listing. No tab gives 0, which is why the comparisons also check the tab itself.
uint64_t ListingGeneration(const app::Tab* tab) {
    return tab != nullptr ? static_cast<uint64_t>(tab->listing_generation) : 0;
}

// Releasing the capture makes Windows send WM_CAPTURECHANGED before ReleaseCapture returns, and
// HandleCaptureChanged drops the press records. Whatever a release still needs from them has to be
// done before this call.
void ReleaseOwnCapture(HWND window) {
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
}

// The selection change of a press on row `row` (the button-down column of the click rules); true
// when the release still has a change to make.
bool ApplyRowPress(AppState& state, app::Tab& tab, int32_t row, bool ctrl, bool shift) {
    // Shift is tested first, so Ctrl+Shift also selects a range. A change waits for the release in
    // two cases: Ctrl on a selected row, and a plain press on a row of a selection of two or more.
    // Other presses take effect at once. With rows 2, 3 and 4 selected, a plain press on 3 keeps
    // all three and sets deferredRow to 3; the release then leaves only row 3.
    RowPress& press = state.pointer.row;
    press.deferredRow = -1;
    press.deferredToggle = false;
    if (shift) {
        // The range follows the displayed order and groups.
        ui::PaneView view;
        BuildRowPresentation(view, &tab, &state.places);
        // The range starts at the anchor, or at the caret without one, or at the pressed row
        // itself. With no anchor, the caret on 4 and a press on 9, it runs from 4 to 9 in the
        // order shown.
        const int32_t anchor = tab.anchor >= 0 ? tab.anchor : tab.caret >= 0 ? tab.caret : row;
        const app::ShownRowOrder order = ui::PaneViewRowOrder(view);
        tab.SelectRange(anchor, row, &order);
        return false;
    }
    const bool selected = tab.IsSelected(row);
    if (ctrl) {
        if (!selected) {
            tab.ToggleSelected(row);
            return false;
        }
        // Removing it waits for the release, so that a drag from it still carries it.
        tab.caret = row;
        press.deferredRow = row;
        press.deferredToggle = true;
        return true;
    }
    if (selected && tab.SelectedCount() >= 2) {
        // The selection stays for a drag of all of it; a release without a drag keeps only this row.
        tab.caret = row;
        press.deferredRow = row;
        return true;
    }
    tab.SelectOnly(row);
    return false;
}

// The release's half of a row click: the deferred change.
void ApplyDeferredRow(AppState& state) {
    // Run by the release and by ClickRow. The record is emptied even when there is no active pane,
    // so a deferred change cannot be applied twice or reach a later click.
    RowPress& press = state.pointer.row;
    if (press.deferredRow >= 0 && state.activePane != nullptr) {
        if (press.deferredToggle) {
            state.activePane->ToggleSelected(press.deferredRow);
        } else {
            state.activePane->SelectOnly(press.deferredRow);
        }
    }
    press.deferredRow = -1;
    press.deferredToggle = false;
}

// Notes the message time of a left press or double click; true when it follows the one before
// within the double-click time.
bool NoteLeftDown(AppState& state) {
    // downSeen keeps the first press from being compared with a time that was never set. The cast
    // to unsigned turns a negative difference into a huge one, so a message stamped earlier than
    // the last press is not quick: -5 becomes 4294967291.
    RowPress& press = state.pointer.row;
    const int32_t now = static_cast<int32_t>(GetMessageTime());
    const bool quick = press.downSeen && static_cast<uint32_t>(now - press.downTime) <= GetDoubleClickTime();
    press.downSeen = true;
    press.downTime = now;
    return quick;
}

void PressRow(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x, int y,
              bool quick) {
    // Called with a row index of 0 or more. Beyond the selection it may arm the slow click, the
    // press that can lead to a rename: the row must already be the single selected one, with no
    // modifier held, no rename open and no press just before. The release decides whether it gets
    // a due time.
    const int32_t row = hit.index;
    const Modifiers mods = ReadModifiers();
    app::Tab* tab = state.activePane;
    if (tab != nullptr) {
        // Decided on the selection before this press changes it.
        const bool arm = !quick && !mods.Any() && !tab->offline && state.rename.row < 0 &&
                         tab->SelectedCount() == 1 && tab->caret == row && tab->IsSelected(row) &&
                         HitsRowName(state, vm, hit, x, y);
        ApplyRowPress(state, *tab, row, mods.ctrl, mods.shift);
        // pressTick is taken here, while dueTick stays 0 until ReleaseSlowClick. An armed click
        // with dueTick 0 therefore means that the button is still down, and HandleMouseMove and
        // HandleCaptureChanged test for just that.
        if (arm && state.activePane == tab) {
            SlowClick& slow = state.pointer.slowClick;
            slow.armed = true;
            slow.pressTick = GetTickCount64();
            slow.tabAtPress = tab;
            slow.rowTab = tab;
            slow.row = row;
            slow.rowPath = TabRowPath(*tab, row);
        }
    } else {
        state.pointer.row.deferredRow = -1;
        state.pointer.row.deferredToggle = false;
    }
    // The press point is the origin for the drag threshold in HandleMouseMove. With the capture
    // set, moves and the release arrive here even when the pointer has left the window.
    state.pointer.row.pressed = true;
    state.pointer.row.press = POINT{x, y};
    SetCapture(window);
    InvalidateRect(window, nullptr, FALSE);
}

void PressEmptySpace(AppState& state, HWND window, int x, int y) {
    // Starts what may become a marquee or a click on empty space. Without Ctrl the selection is
    // cleared right at the press; with Ctrl it stays and is saved, so the marquee can add to it.
    // Shift alone clears it too.
    const Modifiers mods = ReadModifiers();
    app::Tab* tab = state.activePane;
    if (!mods.ctrl && tab != nullptr) tab->ClearSelection();
    EmptyPress& empty = state.pointer.empty;
    empty.pressed = true;
    empty.marqueeActive = false;
    empty.additive = mods.ctrl;
    empty.tabAtPress = tab;
    // Only a plain press inside the list of a tab that is no search tab can count towards the
    // double click, and only when the setting gives that gesture an action. A null candidate rules
    // the press out from the start.
    const bool candidate = state.settings.blank_click_action != 0 && tab != nullptr && !IsSearchTab(tab) &&
                           !mods.Any() && PointInActiveList(state, x, y);
    empty.doubleClickCandidate = candidate ? tab : nullptr;
    empty.generation = ListingGeneration(tab);
    empty.press = POINT{x, y};
    empty.current = POINT{x, y};
    // The scroll offsets are kept with the press point, because a client point no longer marks the
    // same place in the list once the pane has scrolled.
    empty.scrollXAtPress = tab != nullptr ? tab->scroll_x : 0.0;
    empty.scrollYAtPress = tab != nullptr ? tab->scroll_y : 0.0;
    empty.savedSelection.clear();
    if (empty.additive && tab != nullptr) {
        // The selection is expanded before selected_rows is copied, so the saved rows come from
        // the expanded form.
        tab->ExpandSelectAll();
        empty.savedSelection = tab->selected_rows;
    }
    SetCapture(window);
    InvalidateRect(window, nullptr, FALSE);
}

void ReleaseEmptyPress(AppState& state, HWND window, int x, int y) {
    // Ends both the first and the second click on empty space. Everything that can spoil a click
    // is checked while the press records and the capture still stand: another tab, a new listing,
    // a marquee, a modifier, or a pointer that strayed. HandleLButtonUp must therefore call this
    // before it resets the records.
    EmptyPress& empty = state.pointer.empty;
    app::Tab* tab = state.activePane;
    const bool same = tab != nullptr && empty.tabAtPress == tab && empty.doubleClickCandidate == tab &&
                      empty.generation == ListingGeneration(tab);
    const bool held = GetCapture() == window;
    const Modifiers mods = ReadModifiers();
    const int setting = state.settings.blank_click_action;
    bool counts = false;
    bool second = false;
    // The movement limits mirror HandleMouseMove: with a drag width of 4, a shift of 3 pixels is
    // still a click and 4 is a marquee.
    if (setting != 0 && !IsSearchTab(tab) && empty.pressed && !empty.marqueeActive && held && same && !mods.Any() &&
        PointInActiveList(state, x, y) && std::abs(x - empty.press.x) < GetSystemMetrics(SM_CXDRAG) &&
        std::abs(y - empty.press.y) < GetSystemMetrics(SM_CYDRAG)) {
        const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
        const ui::HitResult hit = HitAt(state, window, vm, x, y);
        const app::Tab* pane = HitPane(state, hit);
        counts = IsEmptySpace(hit) && (pane == nullptr || pane == tab);
        // secondClick is used up in both branches, so it cannot carry over to another press. A
        // second click leaves no candidate behind either: a third one starts afresh instead of
        // running the gesture again.
        second = empty.secondClick;
        empty.secondClick = false;
        empty.lastClickCandidate = counts && !second ? tab : nullptr;
    } else {
        second = empty.secondClick;
        empty.secondClick = false;
        empty.lastClickCandidate = nullptr;
    }
    empty.lastClickTab = tab;
    empty.lastClickGeneration = ListingGeneration(tab);
    empty.lastClickTime = static_cast<int32_t>(GetMessageTime());
    // The press point is stored, not the release point, since HandleLButtonDoubleClick compares it
    // with the point of the next press.
    empty.lastClickX = empty.press.x;
    empty.lastClickY = empty.press.y;

    if (empty.marqueeActive) ApplyMarqueeSelection(state);
    EndMarquee(state);

    // The gesture runs on the second release; its first click has already cleared the selection.
    if (counts && second && tab != nullptr) {
        // Setting 1 goes back while there is history. With none, or with any other nonzero
        // setting, the pane goes up, unless it shows a virtual location.
        if (setting == 1 && !tab->back_paths.empty()) {
            GoBack(state);
        } else if (!ParseVirtualLocation(tab->path, nullptr, nullptr)) {
            GoUp(state);
        }
    }
}

// The slow click's release: the rename gets its due time when the release lands on the name of the
// same single selected row.
void ReleaseSlowClick(AppState& state, HWND window, int x, int y) {
    // A due time already set is left alone. Otherwise the tab, its single selected row, the caret
    // and the name under the pointer must all still agree with the press; if one does not, the
    // slow click is dropped.
    SlowClick& slow = state.pointer.slowClick;
    if (!slow.armed || slow.dueTick != 0) return;
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const ui::HitResult hit = HitAt(state, window, vm, x, y);
    app::Tab* tab = state.activePane;
    const bool keep = tab != nullptr && tab == slow.tabAtPress && tab == slow.rowTab && tab->SelectedCount() == 1 &&
                      slow.row == tab->caret && hit.element == ui::ElementId::Item && hit.index == slow.row &&
                      HitsRowName(state, vm, hit, x, y);
    if (keep) {
        // Counted from the press, not the release: a press at tick 10000 with a double-click time
        // of 500 is due at 10500. A second click before then arrives as a double click, whose
        // handler clears the record.
        slow.dueTick = slow.pressTick + GetDoubleClickTime();
    } else {
        ClearPressState(state);
    }
}

// Clears the row press and the drags of window parts, but neither the slow click nor the
// empty-space press, which ClearPressState and EndMarquee take care of. deferredToggle may keep
// its value, since ApplyDeferredRow reads it only with a deferredRow of 0 or more.
void ResetPressRecords(AppState& state) {
    PointerState& pointer = state.pointer;
    pointer.row.deferredRow = -1;
    pointer.row.pressed = false;
    PartPress& parts = pointer.parts;
    parts.scrollbarDrag = false;
    parts.sidebarScrollbarDrag = false;
    parts.paneSplitterDrag = false;
    parts.splitterIndex = -1;
    parts.detailsSplitterDrag = false;
    parts.columnResize = false;
    parts.resizeColumn = -1;
    parts.resizePane = -1;
    parts.horizontalScrollbarDrag = false;
    parts.tabPressed = false;
    parts.tabDragging = false;
    parts.pressedTab = -1;
}

// The marquee follows the pointer; the selection is recomputed on the next frame tick, or at once
// when the window has no frame clock to deliver one.
void RedrawMarquee(AppState& state, HWND window) {
    // The frame tick gathers several moves into one selection pass. Without the pump nothing would
    // pick up the dirty flag, so the pass runs here.
    if (state.framePump.Running()) {
        state.framePump.Wake();
    } else if (state.pointer.empty.dirty && state.pointer.empty.marqueeActive) {
        ApplyMarqueeSelection(state);
    }
    InvalidateRect(window, nullptr, FALSE);
}

bool PointInPanes(AppState& state, HWND window, int x, int y) {
    const D2D1_RECT_F client = ClientRectOf(state, window);
    const D2D1_RECT_F panes = state.renderer.PanesRect(client.right, client.bottom);
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    return px >= panes.left && px < panes.right && py >= panes.top && py < panes.bottom;
}

// The folder background's menu, where a right release on empty space shows one; false when it
// shows none.
bool BackgroundRightClick(AppState& state, HWND window, const ui::HitResult& hit, POINT screen, int x, int y) {
    // A hit that names no pane may lie anywhere in the window, so the point itself has to be
    // inside the panes. `screen` places the menu, while x and y are client coordinates for this
    // test.
    if (IsSettingsTab(state.activePane)) return false;
    if (hit.pane < 0 && !PointInPanes(state, window, x, y)) return false;
    ShowBackgroundMenu(state, screen);
    return true;
}

// The kind of the virtual location a tab shows; empty for a real folder.
std::wstring VirtualKind(const app::Tab& tab) {
    std::wstring kind;
    if (!ParseVirtualLocation(tab.path, &kind, nullptr)) return std::wstring();
    return kind;
}

// The menu of the element under a right release; false when none was shown.
bool ShowRightClickMenu(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit,
                        POINT screen, int x, int y) {
    using E = ui::ElementId;
    if (ShowSidebarTabMenu(state, hit, screen)) return true;
    switch (hit.element) {
        case E::Tab:
            // The index is checked against the current tabs before the menu is created, so a hit
            // without a valid tab ends here with no menu. After the menu closes, SyncActiveTab
            // brings the state in line with the tab list that the menu worked on.
            if (hit.index < 0 || static_cast<size_t>(hit.index) >= state.tabs.tabs.size() ||
                state.tabs.ActiveTab() == nullptr || !EnsureFluentMenu(state)) {
                return false;
            }
            state.shellMenu.End();
            state.tabController.ShowTabMenu(state.tabs, hit.index, screen, *state.popupMenu);
            SyncActiveTab(state);
            return true;
        case E::TabGroupChip:
            if (hit.index < 0 || static_cast<size_t>(hit.index) >= vm.tab_groups.size() ||
                state.tabs.ActiveTab() == nullptr || !EnsureFluentMenu(state)) {
                return false;
            }
            state.shellMenu.End();
            state.tabController.ShowGroupMenu(state.tabs, vm.tab_groups[static_cast<size_t>(hit.index)].group_id,
                                              screen, *state.popupMenu);
            SyncActiveTab(state);
            return true;
        case E::SelectionCommand:
            ShowItemContextMenu(state, screen, false);
            return true;
        case E::BreadcrumbSegment:
            if (hit.text.empty()) return false;
            ShowPathSegmentMenu(state, hit.text, screen);
            return true;
        case E::Item: {
            app::Tab* tab = state.activePane;
            if (tab == nullptr || hit.index < 0 || hit.index >= tab->RowCountClamped()) return false;
            // The row joins the selection before its menu opens.
            if (tab->IsSelected(hit.index)) {
                tab->caret = hit.index;
            } else {
                tab->SelectOnly(hit.index);
            }
            InvalidateRect(window, nullptr, FALSE);
            const std::wstring kind = VirtualKind(*tab);
            if (kind == L"starred" || kind == L"recent") {
                ShowPlaceItemMenu(state, TabRowPath(*tab, hit.index), kind == L"recent", screen);
            } else {
                ShowItemContextMenu(state, screen, false);
            }
            return true;
        }
        case E::SidebarItem:
            // The order of these tests matters. Entries with a fixed address or prefix come first,
            // then Quick access and network places, and last the short place menu, which would
            // otherwise also catch real folders that have a fuller menu of their own.
            if (hit.text == L"quorl:recycle") {
                ShowRecycleBinSidebarMenu(state, screen);
                return true;
            }
            // The OneDrive section; its node may not know its folder yet.
            if (hit.section == 6) {
                ShowOneDriveSidebarMenu(state, hit.text, screen);
                return true;
            }
            // The prefix has 10 characters, so more than 9 means that at least the prefix fits,
            // and substr(10) is what follows: "quorl:tag:work" gives "work". A name that resolves
            // to no tag shows no menu.
            if (hit.text.size() > 9 && hit.text.starts_with(L"quorl:tag:")) {
                const std::wstring tagId = state.places.ResolveTagId(hit.text.substr(10));
                if (tagId.empty()) {
                    state.shellMenu.End();
                    return false;
                }
                ShowTagSidebarMenu(state, tagId, screen);
                return true;
            }
            if (hit.text.starts_with(L"quorl:workspace:")) {
                const std::wstring number = hit.text.substr(16);
                // Reads a plain decimal number: "quorl:workspace:12" goes 0, 1, 12. An empty
                // number or a character that is no digit gives -1 and no menu. The limit is tested
                // before the multiplication, so the value cannot pass 1000009 and int32_t does not
                // overflow.
                int32_t index = number.empty() ? -1 : 0;
                for (const wchar_t c : number) {
                    if (c < L'0' || c > L'9' || index > 100000) {
                        index = -1;
                        break;
                    }
                    index = index * 10 + (c - L'0');
                }
                if (index < 0) return false;
                ShowWorkspaceMenu(state, index, screen);
                return true;
            }
            if (!hit.text.empty() && !fs::IsVirtualPath(hit.text) && state.places.IsQuickAccessPath(hit.text)) {
                ShowQuickAccessRowMenu(state, hit.text, screen);
                return true;
            }
            if (hit.section == 5 && !hit.text.empty() && state.places.FindNetworkPlace(hit.text) >= 0) {
                ShowNetworkPlaceMenu(state, hit.text, screen);
                return true;
            }
            // The other fixed places of Quick access and the starred folders share the short menu
            // of a place.
            if (!hit.text.empty() && !fs::IsVirtualPath(hit.text) && (hit.section == 1 || state.places.FindStarredItem(hit.text) != nullptr)) {
                ShowPlaceItemMenu(state, hit.text, false, screen);
                return true;
            }
            return false;
        case E::SidebarSectionHeader:
        case E::SidebarBackground:
            // Section numbers 0 to 7 have a section menu; a header with any other number falls
            // back to the general sidebar menu, as the bare background does.
            if (hit.element == E::SidebarSectionHeader && hit.section >= 0 && hit.section < 8) {
                ShowSidebarSectionMenu(state, hit.section, screen);
            } else {
                ShowSidebarMenu(state, screen);
            }
            return true;
        case E::TrayCardRemove:
        case E::TrayCard:
        case E::TrayCardMode:
        case E::TrayPrevious:
        case E::TrayNext:
            ShowTrayMenu(state, screen);
            return true;
        case E::WindowIdentity:
            ShowWindowIdentityMenu(state, screen);
            return true;
        case E::ColumnHeader: {
            if (hit.pane < 0) return BackgroundRightClick(state, window, hit, screen, x, y);
            state.shellMenu.End();
            // The columns laid out in the pane, so that the menu can tell a shown column that
            // found no room.
            uint32_t fits = 0xFFFFFFFFu;
            bool search = false;
            if (static_cast<size_t>(hit.pane) < vm.panes.size()) {
                const ui::PaneSlot& slot = vm.panes[static_cast<size_t>(hit.pane)];
                const ui::DetailsColumns columns =
                    state.renderer.LayoutDetailsColumns(ui::PaneBodyRect(state.renderer, slot.view, slot.rect), slot.view);
                fits = 0;
                for (int32_t i = 0; i < columns.count; ++i) fits |= 1u << static_cast<uint32_t>(columns.kinds[static_cast<size_t>(i)]);
                search = slot.view.is_search_like;
            }
            ShowColumnHeaderMenu(state, screen, fits, search);
            return true;
        }
        case E::None:
        case E::FilterBox:
        case E::PaneBackground:
        case E::PaneHeader:
            return BackgroundRightClick(state, window, hit, screen, x, y);
        default:
            return false;
    }
}

}  // namespace

// Uses the same rules as a pointer press, so that both ways of clicking select alike. Ctrl on a
// selected row, for instance, is first deferred by ApplyRowPress and then toggled off right away.
// With no pane or a negative row, only an older deferred change is dropped.
void AppState::ClickRow(int32_t row, bool ctrl, bool shift) {
    pointer.row.deferredRow = -1;
    pointer.row.deferredToggle = false;
    if (activePane == nullptr || row < 0) return;
    // A click without a pointer is a press and a release without a drag in one.
    if (ApplyRowPress(*this, *activePane, row, ctrl, shift)) ApplyDeferredRow(*this);
}

// Forgets the slow click and nothing else. The row press, the empty-space press and the part drags
// keep their records, so a caller that wants those gone must clear them itself, as HandleMouseMove
// does with row.pressed.
void ClearPressState(AppState& state) {
    SlowClick& slow = state.pointer.slowClick;
    slow.armed = false;
    slow.tabAtPress = nullptr;
    slow.rowTab = nullptr;
    slow.dueTick = 0;
    slow.pressTick = 0;
    slow.row = -1;
    slow.rowPath.clear();
    slow.listingStamp = 0;
}

// Drops both halves of the gesture: the press now held and the click before it. `pressed` and
// `marqueeActive` stay, so a marquee under way goes on.
void ClearEmptySpaceDoubleClick(AppState& state) {
    EmptyPress& empty = state.pointer.empty;
    empty.doubleClickCandidate = nullptr;
    empty.lastClickCandidate = nullptr;
    empty.secondClick = false;
}

bool PointInActiveList(const AppState& state, int x, int y) {
    if (state.activePane == nullptr) return false;
    const D2D1_RECT_F list = ActivePaneListRect(state);
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    return px >= list.left && px < list.right && py >= list.top && py < list.bottom;
}

// Narrower than a hit on the row, which also covers the space beside the name. The pane's slot in
// the given model supplies the view and rectangle; for a hit that names no pane, a view of the
// active pane is built instead.
bool HitsRowName(AppState& state, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x, int y) {
    if (hit.element != ui::ElementId::Item || hit.index < 0) return false;
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    if (hit.pane >= 0 && static_cast<size_t>(hit.pane) < vm.panes.size()) {
        const ui::PaneSlot& slot = vm.panes[static_cast<size_t>(hit.pane)];
        return state.renderer.PointOnItemName(slot.view, slot.rect, hit.index, px, py);
    }
    if (state.activePane == nullptr) return false;
    ui::PaneView view;
    BuildRowPresentation(view, state.activePane, &state.places);
    return state.renderer.PointOnItemName(view, ActivePaneRect(state), hit.index, px, py);
}

// Hands both sets of widths to the renderer together with the flag that tells a result view,
// whereas SetColumnWidthAt picks the set itself.
void ResetColumnPairAt(app::Tab& pane, const ui::PaneView& view, const ui::MainRenderer& renderer,
                       const D2D1_RECT_F& body, int32_t divider) {
    renderer.ResetDetailsColumnPair(body, pane.column_fractions, pane.search_column_fractions, view.is_search_like,
                                    divider);
}

void SetColumnWidthAt(app::Tab& pane, const ui::PaneView& view, const ui::MainRenderer& renderer,
                      const D2D1_RECT_F& body, int32_t divider, float x) {
    // Result views list files of many folders and keep widths of their own.
    if (view.is_search_like) {
        pane.search_column_fractions =
            renderer.ResizeMultiFolderDetailsColumn(body, pane.search_column_fractions, divider, x);
    } else {
        pane.column_fractions = renderer.ResizeDetailsColumn(body, pane.column_fractions, divider, x);
    }
}

LRESULT HandleLButtonDown(AppState& state, HWND window, UINT, WPARAM, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Runs in a strict order: settle open edits and scrolling, hit-test, activate the pane, then
    // offer the press to its takers. The old candidate and secondClick go first, because
    // PressEmptySpace sets a new candidate and HandleLButtonDoubleClick sets secondClick after
    // this returns.
    EmptyPress& empty = state.pointer.empty;
    empty.doubleClickCandidate = nullptr;
    empty.secondClick = false;
    const bool quick = NoteLeftDown(state);

    if (state.omnibar.shown) CancelAddressEditOnPress(state, x, y);
    ClearPressState(state);
    StopSmoothScroll(state);
    // The rename ends and smooth scrolling stops before the model is built, so the hit is tested
    // on the list as it stands after them.
    if (state.rename.row >= 0) EndRenameEdit(state, true);

    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const ui::HitResult hit = HitAt(state, window, vm, x, y);

    // An open omnibar edit is its search (the view model draws it so); a press outside the search
    // box ends it without running anything.
    const int32_t code = static_cast<int32_t>(hit.element);
    const bool search_part = (code >= 32 && code <= 39) || hit.element == ui::ElementId::SearchClear ||
                             hit.element == ui::ElementId::SearchBack;
    if (state.omnibar.searching && !search_part) EndOmnibarEdit(state, false);
    // Unlike the rename, the filter and the search can end only after the hit test, since a press
    // on their own box or buttons must leave them open.
    if (state.filterEdit.open && hit.element != ui::ElementId::FilterBox && hit.element != ui::ElementId::FilterClear) {
        EndFilterEdit(state, true);
    }
    // Has to come before the press is handed out: PressRow and PressEmptySpace work on
    // state.activePane and do not look at hit.pane. Otherwise row 5 of the right pane would select
    // row 5 of the left one.
    if (hit.pane >= 0) {
        app::Tab* pane = PaneTabAt(state, hit.pane);
        if (pane != nullptr && pane != state.activePane) SetActivePane(state, pane);
    }
    ArmPaneDrag(state, hit, x, y);

    // The recent-changes view would take the press here too, before the element's own action.
    if (HandleIdentityChipPress(state, hit, POINT{x, y})) {
        state.pointer.row.pressed = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    // The location banner's buttons act on the pane the press just made active.
    if (HandleNetworkBannerCommand(state, static_cast<int32_t>(hit.element), hit.index)) return 0;

    if (hit.element == ui::ElementId::Item) {
        // An item hit with a negative index is still swallowed here, so it does not go on to the
        // takers below.
        if (hit.index >= 0) PressRow(state, window, vm, hit, x, y, quick);
        return 0;
    }
    if (PressTrayFrontCard(state, window, hit, x, y)) {
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    if (HandleColumnViewClick(state, vm, hit, x)) {
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    if (HandleElementPress(state, window, vm, hit, x, y)) return 0;
    // A hit on None counts as empty space only inside the active list; elsewhere in the window the
    // press does nothing.
    if ((hit.element == ui::ElementId::PaneBackground ||
         (hit.element == ui::ElementId::None && PointInActiveList(state, x, y))) &&
        !IsSettingsTab(state.activePane)) {
        PressEmptySpace(state, window, x, y);
        return 0;
    }
    return 0;
}

LRESULT HandleMouseMove(AppState& state, HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // The stages run from the most specific drag to plain hovering, and a stage that takes the
    // move returns. HoverOnPointerMove comes last, so nothing lights up under the pointer while a
    // drag is running.
    BeginPointerMove(state, window, x, y);
    TrackSidebarPeek(state, static_cast<float>(x), static_cast<float>(y));

    // The drags of window parts take the move here.
    if (MoveOwnMenuDrag(state, window, x, y)) return 0;
    if (state.tray_drag.pressed) {
        const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
        if (MoveTrayFrontCard(state, window, vm, (wParam & MK_LBUTTON) != 0, x, y)) return 0;
    }
    // Such a drag keeps the move whether it continues or ends here, so the move that finds the
    // button up does not hover anything yet.
    if (state.column_divider_drag || state.column_thumb_drag) {
        if (KeyDown(VK_LBUTTON)) {
            DragColumnViewScroll(state, x);
        } else {
            // The release was lost outside the window.
            EndColumnViewDrag(state);
            ReleaseOwnCapture(window);
        }
        return 0;
    }
    if (DragWindowPart(state, window, x, y)) return 0;
    // A pane dragged by its header, then a tab pulled out of the strip, leave the window before the
    // strip's own drag sees the move.
    if (TryPaneTearOff(state, x, y)) return 0;
    if (TryTabTearOff(state, x, y)) return 0;
    // A press on a tab or a group chip, which reorders the strip once it moves sideways.
    if (MoveTabStrip(state, window, x)) return 0;

    EmptyPress& empty = state.pointer.empty;
    if (empty.pressed || empty.marqueeActive) {
        // The selection reached so far is kept, but ReleaseEmptyPress does not run, so a press
        // whose release was lost cannot count as a click towards the double click.
        if ((wParam & MK_LBUTTON) == 0) {
            // The release was lost outside the window.
            if (empty.marqueeActive) ApplyMarqueeSelection(state);
            EndMarquee(state);
            ReleaseOwnCapture(window);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        empty.current = POINT{x, y};
        // A modifier pressed at any point during the hold spoils the double click, even if it is
        // up again at the release.
        if (ReadModifiers().Any()) empty.doubleClickCandidate = nullptr;
        // Crossing the threshold on either axis turns the press into a marquee. `pressed` goes off
        // as `marqueeActive` goes on, so exactly one of them tells which stage the gesture is in.
        if (empty.pressed && !empty.marqueeActive &&
            (std::abs(x - empty.press.x) >= GetSystemMetrics(SM_CXDRAG) ||
             std::abs(y - empty.press.y) >= GetSystemMetrics(SM_CYDRAG))) {
            empty.pressed = false;
            empty.marqueeActive = true;
        }
        if (empty.marqueeActive) empty.dirty = true;
        UpdateMarqueeAutoScroll(state);
        if (empty.marqueeActive) RedrawMarquee(state, window);
        return 0;
    }

    RowPress& row = state.pointer.row;
    if (row.pressed) {
        if (KeyDown(VK_LBUTTON)) {
            if (std::abs(x - row.press.x) >= GetSystemMetrics(SM_CXDRAG) ||
                std::abs(y - row.press.y) >= GetSystemMetrics(SM_CYDRAG)) {
                // Cleared before StartDragOut, so later moves do not start the same drag again.
                // The slow click goes as well, since a drag must not end in a rename. The
                // selection still holds all its rows, because ApplyRowPress deferred its change.
                row.pressed = false;
                ClearPressState(state);
                StartDragOut(state);
                return 0;
            }
        } else {
            // The button is up although no release was seen. The press ends without its deferred
            // change, and the move carries on as an ordinary hover move.
            row.pressed = false;
            if (state.pointer.slowClick.armed && state.pointer.slowClick.dueTick == 0) ClearPressState(state);
            ReleaseOwnCapture(window);
        }
    }
    if (DragSidebarParts(state, window, x, y)) return 0;
    HoverOnPointerMove(state, window, x, y);
    return 0;
}

LRESULT HandleLButtonUp(AppState& state, HWND window, UINT, WPARAM, LPARAM lParam) {
    // The special presses are asked first, and one that ends here returns before the row and
    // empty-space releases. For the rest, those releases run first, then the slow click, the reset
    // of the records and last the capture.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    state.pane_drag_armed = false;

    // The settings sliders and lists, the staging-tray card, the sidebar entries and the tab strip
    // end their own presses here.
    if (state.motion.pressedSwatch >= 0) {
        const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
        ReleaseAccentSwatch(state, window, HitAt(state, window, vm, x, y));
        return 0;
    }
    if (ReleaseOwnMenuDrag(state, window)) {
        ResetPressRecords(state);
        return 0;
    }
    if (ReleaseTrayFrontCard(state, window)) {
        ResetPressRecords(state);
        return 0;
    }
    if (ReleaseSidebarDrag(state, window)) {
        ResetPressRecords(state);
        return 0;
    }
    // Does not return, unlike the releases above: the row, empty-space and slow-click records
    // below are still settled.
    EndColumnViewDrag(state);
    if (state.pointer.parts.tabPressed) {
        ReleaseTabStrip(state, window, x, y, SlideClock::now());
        ResetPressRecords(state);
        ReleaseOwnCapture(window);
        return 0;
    }

    EmptyPress& empty = state.pointer.empty;
    // An empty-space press excludes a deferred row, so at most one of the two branches changes the
    // selection.
    if (empty.pressed || empty.marqueeActive) {
        ReleaseEmptyPress(state, window, x, y);
    } else if (state.pointer.row.deferredRow >= 0 && state.activePane != nullptr) {
        ApplyDeferredRow(state);
    }
    // Must come before ReleaseOwnCapture: HandleCaptureChanged drops an armed click that has no
    // due time, and this call is what sets one.
    ReleaseSlowClick(state, window, x, y);
    ResetPressRecords(state);
    ReleaseOwnCapture(window);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

LRESULT HandleLButtonDoubleClick(AppState& state, HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Windows sends this message in place of the second press, so whatever that press would have
    // begun must be begun here. For empty space this is done by calling HandleLButtonDown.
    EmptyPress& empty = state.pointer.empty;
    app::Tab* active = state.activePane;

    // The second click of a click on a column entry, which already navigated: not a double click on
    // whatever the first click brought under the pointer.
    if (IsWithinDoubleClickTime(state)) {
        // Set to 0 so that one column click swallows one double click, not those that follow.
        state.last_column_click_tick = 0;
        return 0;
    }

    // The second click of the double click on empty space: same pane and listing, in time and in
    // place.
    const bool matched =
        active != nullptr && empty.lastClickCandidate == active && empty.lastClickTab == active &&
        empty.lastClickGeneration == ListingGeneration(active) &&
        static_cast<uint32_t>(static_cast<int32_t>(GetMessageTime()) - empty.lastClickTime) <= GetDoubleClickTime() &&
        std::abs(x - empty.lastClickX) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(y - empty.lastClickY) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;

    // `matched` above has to be worked out first, since it reads lastClickCandidate. Its reach is
    // half the double-click width to each side: a width of 4 allows 2 pixels left or right.
    empty.lastClickCandidate = nullptr;
    empty.doubleClickCandidate = nullptr;
    ClearPressState(state);
    state.pointer.row.pressed = false;
    // A press right after the double click is its third click, not a slow click.
    NoteLeftDown(state);

    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const ui::HitResult hit = HitAt(state, window, vm, x, y);

    const bool details = active != nullptr && active->view_mode == ui::ViewMode::kDetails;
    const bool columns = active != nullptr && active->column_view_on;
    // The event holds flags and the row number, but no name or path. Without a row the number is
    // 0, so has_index is needed to tell that from the first row.
    diag::RecordEvent("file_double_click",
                      {{"row_hit", hit.element == ui::ElementId::Item ? 1u : 0u},
                       {"details_view", details ? 1u : 0u},
                       {"column_layout", columns ? 1u : 0u},
                       {"has_index", hit.index >= 0 ? 1u : 0u},
                       {"item_index", hit.index >= 0 ? static_cast<uint64_t>(hit.index) : 0u}},
                      0);

    if (HandleIdentityChipDoubleClick(state, hit, POINT{x, y}) || CloseTabOnDoubleClick(state, hit)) return 0;

    if (IsEmptySpace(hit)) {
        const app::Tab* pane = HitPane(state, hit);
        if (PointInActiveList(state, x, y) && (pane == nullptr || pane == state.activePane)) {
            HandleLButtonDown(state, window, WM_LBUTTONDOWN, wParam, lParam);
            // Set after the call because HandleLButtonDown clears it. The candidate test repeats
            // the conditions for this second press: with a modifier held, PressEmptySpace leaves
            // the candidate null and the release runs no gesture. The gesture itself waits for
            // that release, so a drag from here is still a marquee.
            empty.secondClick = matched && empty.doubleClickCandidate != nullptr;
            return 0;
        }
    }
    switch (hit.element) {
        case ui::ElementId::Item:
        case ui::ElementId::ItemFolderSize:
            if (hit.index >= 0 && state.activePane != nullptr) {
                // The row is made the only selected one before opening, so OpenSelected does not
                // open rows that earlier clicks left selected.
                state.activePane->SelectOnly(hit.index);
                OpenSelected(state);
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case ui::ElementId::ColumnDivider: {
            PartPress& parts = state.pointer.parts;
            // The first press on the divider may have begun a resize. It is ended before the
            // widths are reset, or the next move would overwrite them.
            parts.columnResize = false;
            parts.resizeColumn = -1;
            parts.resizePane = -1;
            ReleaseOwnCapture(window);
            app::Tab* pane = HitPane(state, hit);
            if (pane != nullptr && static_cast<size_t>(hit.pane) < vm.panes.size()) {
                // Both columns beside the divider go back to their automatic widths.
                const ui::PaneSlot& slot = vm.panes[static_cast<size_t>(hit.pane)];
                ResetColumnPairAt(*pane, slot.view, state.renderer,
                                  ui::PaneBodyRect(state.renderer, slot.view, slot.rect), hit.index);
            }
            // The name column may have moved, so the rename edit is placed anew after the widths
            // change.
            PlaceRenameEdit(state);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case ui::ElementId::ColumnViewDivider:
            ResetColumnWidth(state, hit);
            ReleaseOwnCapture(window);
            return 0;
        case ui::ElementId::DetailsPreviewBox:
            HandleDetailsPreviewDoubleClick(state.renderer, x, y);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case ui::ElementId::SidebarItem: {
            // A tag of the sidebar is renamed in place; other entries take no double click.
            if (hit.text.size() <= 9 || !hit.text.starts_with(L"quorl:tag:")) return 0;
            AbandonSidebarDrags(state, window);
            ReleaseOwnCapture(window);
            std::wstring argument;
            if (!ParseVirtualLocation(hit.text, nullptr, &argument)) return 0;
            BeginTagRenameEdit(state, state.places.ResolveTagId(argument));
            return 0;
        }
        case ui::ElementId::AddressBox:
        case ui::ElementId::BreadcrumbSegment:
            ShowOmnibar(state, OmnibarMode::AddressEdit);
            return 0;
        default:
            return 0;
    }
}

LRESULT HandleRButtonDown(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Open edits end at the press, before the hit test, so the query below is about what the
    // window shows without them.
    if (state.omnibar.shown) CancelAddressEditOnPress(state, x, y);
    if (state.filterEdit.open) EndFilterEdit(state, true);
    // A right press never lets a slow click turn into a rename.
    ClearPressState(state);

    // The verbs are asked for now, so that the answer may be there when the menu opens at the
    // release; the selection itself changes only then.
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const ui::HitResult hit = HitAt(state, window, vm, x, y);
    app::Tab* tab = HitPane(state, hit);
    // A hit that names no pane falls back to the active one. The background query then also
    // demands that the point lies inside the panes, so a right press elsewhere asks for nothing.
    if (tab == nullptr) tab = state.activePane;
    if (tab != nullptr && hit.element == ui::ElementId::Item && hit.index >= 0) {
        StartRowPressQuery(state, *tab, hit.index);
    } else if (tab != nullptr && !tab->path.empty() && !fs::IsVirtualPath(tab->path) &&
               (IsEmptySpace(hit) || hit.element == ui::ElementId::PaneHeader) &&
               (hit.pane >= 0 || PointInPanes(state, window, x, y))) {
        // Asks about the tab's own folder instead of a row. Empty and virtual paths are left out
        // above, since they name no folder on disk.
        StartCtxQuery(state, {tab->path}, true, L":bg");
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT HandleRButtonUp(AppState& state, HWND window, UINT, WPARAM, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const ui::HitResult hit = HitAt(state, window, vm, x, y);
    // The menus act on the active pane, so the pane under the pointer becomes active before one
    // opens. The hit still fits, because it belongs to the model built just above.
    if (hit.pane >= 0) {
        app::Tab* pane = PaneTabAt(state, hit.pane);
        if (pane != nullptr && pane != state.activePane) SetActivePane(state, pane);
    }
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    // With no menu shown, nothing will use what the right press asked for, so the shell menu is
    // ended here.
    if (!ShowRightClickMenu(state, window, vm, hit, screen, x, y)) state.shellMenu.End();
    return 0;
}

LRESULT HandleMButtonUp(AppState& state, HWND window, UINT, WPARAM, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Closing a tab has the first claim on a middle click; opening the element in a tab is tried
    // only when no tab was closed.
    if (!CloseTabOnMiddleClick(state, window, x, y)) OpenElementInTab(state, window, x, y);
    return 0;
}

LRESULT HandleCaptureChanged(AppState& state, HWND window, UINT, WPARAM, LPARAM) {
    // Also runs when this window releases the capture itself, so it must do no harm after a normal
    // release, when most records are already empty. When the capture is lost during a press, it
    // ends the press without running a click action.
    PartPress& parts = state.pointer.parts;
    parts.columnResize = false;
    parts.resizeColumn = -1;
    parts.resizePane = -1;
    state.hover.pending_tooltip.clear();
    InvalidateRect(window, nullptr, FALSE);

    // The capture released at the end of the qualifying click keeps the slow click.
    if (state.pointer.slowClick.armed && state.pointer.slowClick.dueTick == 0) ClearPressState(state);

    // A card drag that lost the capture springs back; a column-view drag ends where it is.
    if (state.tray_drag.pressed) EndTrayCardDrag(state, false);
    AbandonOwnMenuDrag(state);
    EndColumnViewDrag(state);
    AbandonSidebarDrags(state, window);
    // A tab strip press or drag leaves the strip in its old order with no slide running.
    if (parts.tabPressed || parts.tabDragging) ResetTabPress(state);

    // The rows caught so far stay selected. EndMarquee runs even without a marquee, so that a
    // press which had not yet moved ends too.
    if (state.pointer.empty.marqueeActive) ApplyMarqueeSelection(state);
    EndMarquee(state);

    ResetPressRecords(state);
    state.pane_drag_armed = false;
    return 0;
}

}  // namespace quorl
