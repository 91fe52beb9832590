/*
 * Handles the mouse on the sidebar's list of tabs, and middle clicks and open-in-tab requests
 * elsewhere in the window. A row names its tab by an item id holding the tab's index in the strip,
 * so each use parses the id and checks the index against the current tabs. Clicks and menus
 * receive a ready hit result, while the two functions given only coordinates hit-test a newly
 * built view model. A press on a row starts a drag, TrackSidebarTabDrag finds the gap under the
 * pointer, and MoveTabByItemId takes an index of that kind to reorder the strip.
 */
#include "app/panes/window_ops/sidebar_tab_input.h"

#include <algorithm>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/commands/menu_commands.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/pane_commands.h"
#include "app/input/sidebar_drags.h"
#include "app/places/place_existence.h"
#include "app/panes/window_ops/tab_commands.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/builder/sidebar_tabs.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

using E = ui::ElementId;

constexpr int32_t kNewTabButtonKind = 4;
constexpr wchar_t kNewTabItem[] = L"quorl:tab:new";

// Falls back to the compositor's size when there is no window or its client area cannot be read,
// so hit tests still have an area to work in.
D2D1_RECT_F ClientArea(const AppState& state, HWND window) {
    RECT client{};
    if (window != nullptr && GetClientRect(window, &client)) {
        return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right - client.left),
                           static_cast<float>(client.bottom - client.top)};
    }
    return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(state.compositor.width),
                       static_cast<float>(state.compositor.height)};
}

// Builds the view model anew, so the rows tested are those of the current state and not of the
// last painted frame.
ui::HitResult FreshHit(AppState& state, HWND window, int x, int y) {
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    return ui::HitTestWindow(state.renderer, vm, ClientArea(state, window), static_cast<float>(x),
                             static_cast<float>(y));
}

void Redraw(const AppState& state) {
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

// An id can outlive its tab, for instance when the strip shrinks between a hit and its handling,
// so indices are tested here before use.
bool IsTabCount(const AppState& state, uint64_t index) { return index < state.tabs.tabs.size(); }

// A sidebar text names a folder to open: a "quorl:" location as it is, and a path on a fixed disk
// only when it is an existing folder. A share, a drive mapped to one, or a removable or disc drive
// is never asked on this thread, since a server that does not answer or a drive that spins up or
// wants a disk would hold the window: it is taken as a folder, and its tab's listing, read on a
// worker, reports the failure when it cannot be reached.
bool SidebarTextIsFolder(const std::wstring& text) {
    if (fs::IsVirtualPath(text)) return true;
    if (fs::IsRemoteOrRemovablePath(text)) return true;
    const DWORD attributes = QueryPlaceAttributes(text);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An empty result means that there is no folder to open under the pointer. Files, tab rows and
// sidebar texts that fail the folder test all end that way.
std::wstring FolderUnder(AppState& state, const ui::HitResult& hit) {
    switch (hit.element) {
        case E::Item: {
            // A negative pane number stands for the active pane.
            const app::Tab* pane = hit.pane >= 0 ? PaneTabAt(state, hit.pane) : state.activePane;
            // The row range is checked before EntryAt, because the hit may name a row the listing
            // does not have.
            if (pane == nullptr || hit.index < 0 || hit.index >= pane->RowCountClamped()) return {};
            if (!pane->EntryAt(static_cast<uint64_t>(hit.index)).is_directory) return {};
            return TabRowPath(*pane, hit.index);
        }
        case E::BreadcrumbSegment: return hit.text;
        case E::SidebarItem:
            if (hit.text.empty() || hit.text.starts_with(L"quorl:tab:")) return {};
            return SidebarTextIsFolder(hit.text) ? hit.text : std::wstring();
        default: return {};
    }
}

}  // namespace

// Returning false leaves the click unhandled, with nothing changed; cases that break out of the
// switch have acted and lead to one repaint.
bool HandleSidebarTabClick(AppState& state, HWND window, const ui::HitResult& hit, int x, int y) {
    uint64_t number = 0;
    switch (hit.element) {
        case E::SidebarToggle: ToggleSidebarCollapsed(state); break;
        case E::SidebarSectionButton:
            if (hit.flags != kNewTabButtonKind) return false;
            OpenDefaultNewTab(state);
            break;
        case E::SidebarSectionHeader:
            if (hit.section != kTabsSectionKind) return false;
            // Flips the single bit of the tabs section and leaves the other sections' bits alone.
            // The work is done unsigned so that the shift and the flip stay clear of the sign bit.
            state.sidebarCollapsed = static_cast<int32_t>(static_cast<uint32_t>(state.sidebarCollapsed) ^
                                                          (1u << kTabsSectionKind));
            break;
        case E::SidebarItemButton:
            if (!ParseTabItemId(hit.text, &number)) return false;
            // A close button whose tab is already gone still counts as handled, so the click does
            // not fall through to something else.
            if (IsTabCount(state, number)) CloseTab(state, number);
            break;
        case E::SidebarItem:
            if (hit.text == kNewTabItem) {
                OpenDefaultNewTab(state);
                break;
            }
            if (!ParseTabItemId(hit.text, &number)) return false;
            // An index past the strip is remembered as no tab, so a double click closes nothing.
            NoteTabPress(state, IsTabCount(state, number) ? number : UINT64_MAX);
            // Pressing the row of the active tab skips the activation but still goes on to arm the
            // drag.
            if (IsTabCount(state, number) && number != state.tabs.active_tab) {
                ActivateTab(state, static_cast<size_t>(number));
            }
            // The press may still become a move of the tab in the list.
            PressSidebarDrag(state, window, hit, x, y);
            break;
        default: return false;
    }
    Redraw(state);
    return true;
}

// Works on the tab strip and on the sidebar's tab rows: the strip gives the index directly, the
// sidebar through the item id. The click is used up even if the index no longer names a tab.
bool CloseTabOnMiddleClick(AppState& state, HWND window, int x, int y) {
    const ui::HitResult hit = FreshHit(state, window, x, y);
    uint64_t number = 0;
    if (hit.element == E::Tab || hit.element == E::TabClose) {
        if (hit.index < 0) return false;
        number = static_cast<uint64_t>(hit.index);
    } else if (hit.element == E::SidebarItem || hit.element == E::SidebarItemButton) {
        if (!ParseTabItemId(hit.text, &number)) return false;
    } else {
        return false;
    }
    if (IsTabCount(state, number)) CloseTab(state, number);
    Redraw(state);
    return true;
}

// Takes the folder from FolderUnder and reports false when there is none. The Ctrl key decides
// between OpenInTab and OpenInBackgroundTab.
bool OpenElementInTab(AppState& state, HWND window, int x, int y) {
    const ui::HitResult hit = FreshHit(state, window, x, y);
    const std::wstring path = FolderUnder(state, hit);
    if (path.empty()) return false;
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        OpenInTab(state, path);
    } else {
        OpenInBackgroundTab(state, path);
    }
    Redraw(state);
    return true;
}

// True means that the right click is dealt with, which does not imply that a menu appeared: a row
// whose tab has gone and the header of the tabs section return true without one.
bool ShowSidebarTabMenu(AppState& state, const ui::HitResult& hit, POINT screen) {
    uint64_t number = 0;
    if (hit.element == E::SidebarItem || hit.element == E::SidebarItemButton) {
        // The row for a new tab has no tab behind it, so it is caught before its text is parsed as
        // a tab id.
        if (hit.text == kNewTabItem) return hit.element == E::SidebarItem;
        if (!ParseTabItemId(hit.text, &number)) return false;
        if (IsTabCount(state, number) && state.activePane != nullptr && EnsureFluentMenu(state)) {
            state.tabController.ShowTabMenu(state.tabs, static_cast<int32_t>(number), screen, *state.popupMenu);
            SyncActiveTab(state);
            Redraw(state);
        }
        return true;
    }
    return (hit.element == E::SidebarSectionHeader || hit.element == E::SidebarSectionButton) &&
           hit.section == kTabsSectionKind;
}

// Returns false when the dragged item is not a tab, leaving the drag record untouched. Otherwise
// it sets the insertion index and the height of the marker line for the pointer's position.
bool TrackSidebarTabDrag(AppState& state, float y) {
    QuickAccessDrag& drag = state.pointer.quickAccess;
    uint64_t number = 0;
    if (!ParseTabItemId(drag.path, &number)) return false;
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const D2D1_RECT_F client = ClientArea(state, state.hwnd);
    std::vector<D2D1_RECT_F> rects;
    const int32_t section = vm.SidebarSectionIndex(kTabsSectionKind);
    if (section >= 0) {
        const auto& entries = vm.sidebar_sections[static_cast<size_t>(section)].entries;
        for (size_t row = 0; row < entries.size(); ++row) {
            // Rows that are not tabs are left out, so the insertion index counts tabs and not
            // sidebar rows.
            if (!entries[row].is_tab) continue;
            D2D1_RECT_F rect{};
            if (state.renderer.SidebarEntryRect(vm, client.right, client.bottom, kTabsSectionKind,
                                                static_cast<int32_t>(row), &rect)) {
                rects.push_back(rect);
            }
        }
    }
    // The gap after the last row is the starting assumption and holds when the pointer is below
    // every row's middle.
    drag.insertion = static_cast<int32_t>(rects.size());
    drag.lineY = rects.empty() ? 0.0f : rects.back().bottom;
    for (size_t i = 0; i < rects.size(); ++i) {
        // The first row whose middle lies below the pointer wins. With rows at 40 to 60, 60 to 80
        // and 80 to 100 and the pointer at 65, the middles are 50, 70 and 90, so the insertion is
        // 1 and the line sits at 60.
        if ((rects[i].top + rects[i].bottom) / 2.0f > y) {
            drag.insertion = static_cast<int32_t>(i);
            drag.lineY = rects[i].top;
            break;
        }
    }
    // Without a measured row the line height stays 0, and no line is drawn.
    drag.lineShown = drag.lineY > 0.0f;
    return true;
}

// `index` is a gap in the order before the move, as TrackSidebarTabDrag counts it, and not the
// final position. The result is true only if the order of the tabs really changed.
bool MoveTabByItemId(AppState& state, const std::wstring& item, int32_t index) {
    uint64_t number = 0;
    const size_t count = state.tabs.tabs.size();
    if (index < 0 || !ParseTabItemId(item, &number) || number >= count) return false;
    const size_t from = static_cast<size_t>(number);
    size_t to = static_cast<size_t>(index);
    // Taking the tab out shifts the later ones down by one. Moving tab 1 to gap 3 therefore ends
    // at position 2, and the gaps 1 and 2 on either side of the tab both mean no move.
    if (from < to) --to;
    // A gap past the end becomes the last position: with 4 tabs, moving tab 0 to gap 9 gives 8 and
    // then 3.
    to = std::min(to, count - 1);
    if (to == from) return false;

    // Remembers the old order by address. The pointers own nothing and serve only for the
    // comparison at the end.
    std::vector<const app::LayoutTab*> before;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) before.push_back(tab.get());
    RememberActiveTabIndices(state);
    // The strip keeps its pinned tabs in front, and the regrouping may pull the tab back to its
    // group, so the order can come out as it was.
    state.tabs.MoveTab(from, to);
    state.tabs.RegroupTabs();
    // Drops each group that no remaining tab refers to.
    std::erase_if(state.tabs.groups, [&state](const app::TabGroup& group) {
        return std::none_of(state.tabs.tabs.begin(), state.tabs.tabs.end(),
                            [&group](const std::unique_ptr<app::LayoutTab>& tab) { return tab && tab->group_id == group.id; });
    });
    // The list shows the new order at once; nothing slides into it.
    state.tabStrip.slides.Clear();
    SyncActiveTab(state);
    Redraw(state);
    // One position holding a different tab is enough to prove a new order.
    for (size_t i = 0; i < before.size(); ++i) {
        if (state.tabs.tabs[i].get() != before[i]) return true;
    }
    return false;
}

}  // namespace quorl
