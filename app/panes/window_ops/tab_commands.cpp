#include "app/panes/window_ops/tab_commands.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <memory>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/closed_tabs.h"
#include "app/places/window_ops/network_locations.h"
#include "app/input/marquee.h"
#include "app/input/pane_edits.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/pane_search.h"
#include "ui/view_model/window_ops/recent_paths.h"
#include "app/window/tab_close_rules.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "ui/view_model/window_ops/window_title.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// A typed omnibar location or rename belongs to the pane it was typed for and is dropped; a typed
// filter is what the user wants to see, so it is applied.
void EndEditsBeforeFocusChange(AppState& state) {
    if (state.omnibar.shown) EndOmnibarEdit(state, false);
    if (state.rename.row >= 0) EndRenameEdit(state, false);
    if (state.filterEdit.open) EndFilterEdit(state, true);
}

// A pane that comes back into focus is listed again in the background when its folder changed while
// it was not watched, or when an operation created an item in it that waits to be selected. Network
// folders and panes that load already are left alone: a reload there could block on the server or
// would duplicate the request in flight.
void RefreshNewlyFocusedPane(AppState& state, app::Pane& pane) {
    if (pane.loading || pane.path.empty() || fs::IsVirtualPath(pane.path) || fs::IsUncPath(pane.path) ||
        pane.requested_generation != 0) {
        return;
    }
    const std::wstring path = pane.path;
    if (state.listingCache.IsStale(path) || pane.pending_selections.FindFlagged(path, pane.view_serial).has_value()) {
        ReloadTabsShowing(state, path, 1);
    }
}

void FocusPane(AppState& state, app::Pane& pane) {
    EndEditsBeforeFocusChange(state);
    state.tabs.EnsureTab();
    if (app::LayoutTab* tab = state.tabs.ActiveTab()) {
        for (const std::unique_ptr<app::Pane>& held : tab->panes) {
            if (held) held->is_active = held.get() == &pane;
        }
    }
    state.activePane = &pane;
    UpdateWindowTitle(state);
    RememberActiveTabIndices(state);
    // The smooth scroll or the marquee of the previous pane must not carry on in this one.
    state.smoothScroll.targetY = pane.scroll_y;
    state.smoothScroll.active = false;
    EndMarqueeOfOtherPane(state);
    SyncVisibleWatches(state);
    RefreshNewlyFocusedPane(state, pane);
    Repaint(state);
}

bool Contains(const std::vector<app::Pane*>& panes, const app::Pane* pane) {
    return std::find(panes.begin(), panes.end(), pane) != panes.end();
}

}  // namespace

bool ParseTabItemId(std::wstring_view text, uint64_t* number) {
    static constexpr std::wstring_view kPrefix = L"quorl:tab:";
    if (text.size() <= kPrefix.size() || text.substr(0, kPrefix.size()) != kPrefix) return false;
    // The run-time's conversion reads the number, so that identifiers mean what they always meant:
    // leading blanks and a sign are taken, and the value is an unsigned long, 32 bits here, into
    // which a minus sign wraps.
    const std::wstring rest(text.substr(kPrefix.size()));
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(rest.c_str(), &end, 10);
    if (end == rest.c_str() || end != rest.c_str() + rest.size()) return false;
    if (number != nullptr) *number = static_cast<uint64_t>(static_cast<uint32_t>(value));
    return true;
}

std::wstring ActiveTabTitle(const AppState& state) {
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    return tab != nullptr ? app::LayoutTabTitle(*tab) : std::wstring();
}

int32_t FindTabShowing(const AppState& state, const std::wstring& path, app::Pane** pane) {
    if (pane != nullptr) *pane = nullptr;
    if (state.tabs.tabs.empty() || path.empty() || fs::IsVirtualPath(path)) return -1;
    const std::wstring wanted = fs::ToExtendedPath(path);
    if (wanted.empty()) return -1;
    for (size_t index = 0; index < state.tabs.tabs.size(); ++index) {
        const std::unique_ptr<app::LayoutTab>& tab = state.tabs.tabs[index];
        if (!tab) continue;
        // A pane that the tab holds but its layout hides is not on screen, so it shows nothing.
        for (app::Pane* candidate : ListLayoutPanes(*tab)) {
            if (candidate->path.empty()) continue;
            if (!EqualIgnoringAsciiCase(fs::ToExtendedPath(candidate->path), wanted)) continue;
            if (pane != nullptr) *pane = candidate;
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

void ActivateTab(AppState& state, size_t index) {
    if (index >= state.tabs.tabs.size() || !state.tabs.tabs[index]) return;
    if (state.omnibar.shown) EndOmnibarEdit(state, false);
    RememberActiveTabIndices(state);
    state.tabs.SetActive(index);
    SyncActiveTab(state);
    ResumeShownFolders(state);
    Repaint(state);
}

bool ActivateTabShowing(AppState& state, const std::wstring& path) {
    app::Pane* pane = nullptr;
    const int32_t index = FindTabShowing(state, path, &pane);
    if (index < 0) return false;
    ActivateTab(state, static_cast<size_t>(index));
    if (pane != nullptr && pane != state.activePane) FocusPane(state, *pane);
    NoteRecentPath(state, fs::ToExtendedPath(path), 2);
    FlashLayoutTab(state, static_cast<uint64_t>(index));
    Repaint(state);
    return true;
}

void NewTab(AppState& state, const std::wstring& path) {
    if (!path.empty()) {
        OpenInNewTab(state, path);
        return;
    }
    RememberActiveTabIndices(state);
    app::LayoutTab* tab = state.tabs.AddTabAt(state.tabs.tabs.size(), std::wstring());
    // The new tab's pane starts at "C:\"; an empty path is the This PC view.
    if (tab != nullptr && !tab->panes.empty()) tab->panes.front()->path.clear();
    SyncActiveTab(state);
    if (state.activePane != nullptr) LoadTabLocation(state, *state.activePane, std::wstring(), 0);
    Repaint(state);
}

void OpenInNewTab(AppState& state, const std::wstring& path) {
    if (OpenSystemNetworkLocation(state, path)) return;
    RememberActiveTabIndices(state);
    state.tabs.AddTab(path.empty() ? std::wstring(L"C:\\") : path);
    SyncActiveTab(state);
    if (state.activePane != nullptr) {
        const std::wstring location = state.activePane->path;
        LoadTabLocation(state, *state.activePane, location, 0);
        NoteRecentPath(state, location, 2);
    }
    Repaint(state);
}

void ResetToSingleTab(AppState& state, const std::wstring& path) {
    for (const app::Pane* pane : state.tabs.Panes()) CancelPaneListingRequest(state, *pane);
    state.flashedTab = nullptr;
    state.tabs.tabs.clear();
    state.tabs.groups.clear();
    state.tabs.EnsureTab();
    SyncActiveTab(state);
    if (state.activePane != nullptr) LoadTabLocation(state, *state.activePane, path, 1);
    Repaint(state);
}

void SetActivePane(AppState& state, app::Pane* pane) {
    if (pane == nullptr || pane == state.activePane) return;
    FocusPane(state, *pane);
}

void SetSplitLayout(AppState& state, int32_t kind) {
    // The settings page cannot share the window with folders.
    if (IsSettingsTab(state.activePane) && kind != 0) return;
    const uint64_t count = app::PresetPaneCount(kind);

    const app::Pane* model = state.activePane;
    const std::wstring template_path = model != nullptr ? model->path : std::wstring(L"C:\\");
    const ui::ViewMode view_mode = model != nullptr ? model->view_mode : ui::ViewMode::kDetails;
    const std::array<float, 5> column_fractions = model != nullptr ? model->column_fractions : std::array<float, 5>{};
    const std::array<float, 4> search_column_fractions =
        model != nullptr ? model->search_column_fractions : std::array<float, 4>{};

    state.tabs.EnsureTab();
    app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr) return;
    while (tab->panes.size() < count) {
        auto added = std::make_unique<app::Pane>();
        app::ResetPaneToPath(*added, template_path);
        added->view_mode = view_mode;
        added->column_fractions = column_fractions;
        added->search_column_fractions = search_column_fractions;
        app::Pane& pane = *added;
        tab->panes.push_back(std::move(added));
        LoadTabLocation(state, pane, template_path, 0);
    }

    std::vector<app::Pane*> all;
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
        if (pane) all.push_back(pane.get());
    }
    const std::vector<app::Pane*> chosen = app::PickLayoutPanes(all, state.activePane, count, ListLayoutPanes(*tab));
    tab->layout_root = app::BuildPresetLayout(kind, chosen);
    tab->layout_kind = kind;
    // Folder compare needs exactly two panes side by side.
    if (count != 2) {
        tab->compare_folders = false;
        tab->compare_only_differences = false;
    }
    if (!chosen.empty() && !Contains(chosen, state.activePane)) SetActivePane(state, chosen.front());
    if (state.secondPane != nullptr && !Contains(chosen, state.secondPane)) {
        state.secondPane = nullptr;
        for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
            if (pane) pane->is_current = false;
        }
    }
    RememberActiveTabIndices(state);
    SyncVisibleWatches(state);
    Repaint(state);
}

void SwapSplitPanes(AppState& state) {
    app::LayoutTab* tab = ActiveTab(state);
    if (tab == nullptr || !tab->layout_root) return;
    app::PaneLayoutNode& root = *tab->layout_root;
    if (root.is_leaf || !root.first || !root.second || !root.first->is_leaf || !root.second->is_leaf) return;
    app::Pane* first = root.first->pane;
    app::Pane* second = root.second->pane;
    if (first == nullptr || second == nullptr || first == second) return;

    root.first->pane = second;
    root.second->pane = first;
    const auto held = [tab](const app::Pane* pane) {
        return std::find_if(tab->panes.begin(), tab->panes.end(),
                            [pane](const std::unique_ptr<app::Pane>& candidate) { return candidate.get() == pane; });
    };
    const auto first_at = held(first);
    const auto second_at = held(second);
    if (first_at != tab->panes.end() && second_at != tab->panes.end()) std::iter_swap(first_at, second_at);
    // Each compare listing stays with the side it was read for.
    std::swap(tab->compare_left, tab->compare_right);
    // A press or hover remembered by position would now name the other pane.
    state.pressedPaneSlot = -1;
    state.hover.row = -1;
    state.hover.row_pane = -1;
    RememberActiveTabIndices(state);
    Repaint(state);
}

void CloseTab(AppState& state, uint64_t index) {
    if (index >= state.tabs.tabs.size()) return;
    app::LayoutTab* tab = state.tabs.tabs[static_cast<size_t>(index)].get();
    const bool pinned = tab != nullptr && tab->pinned;
    if (ClosingTabClosesWindow(state.tabs.tabs.size(), pinned, state.settings.close_window_with_last_tab)) {
        if (state.hwnd != nullptr) PostMessageW(state.hwnd, WM_CLOSE, 0, 0);
        return;
    }
    RememberActiveTabIndices(state);
    if (state.tabs.tabs.size() >= 2 && !pinned) {
        RememberClosedTabs(state, {index});
        if (tab != nullptr) ReleaseClosingTab(state, *tab);
    }
    state.tabs.RemoveTab(static_cast<size_t>(index));
    SyncActiveTab(state);
    ResumeShownFolders(state);
    Repaint(state);
}

void ReleaseClosingTab(AppState& state, const app::LayoutTab& tab) {
    // A closing tab is destroyed right after this, so the window must let go of it as it does for a
    // tab that moves away: its edits, presses, hover, highlights and flash.
    PrepareTabRemoval(state, tab, state.tabs.ActiveTab() == &tab);
    for (const std::unique_ptr<app::Pane>& pane : tab.panes) {
        if (!pane) continue;
        CancelLiveNetworkSearch(state, pane->search_session_id);
        // A closed pane never starts loading, and its entry would only stay behind.
        state.shared.networkPanesWaiting.erase(pane->serial);
    }
}

void FocusNextPane(AppState& state) {
    const std::vector<app::Pane*> panes = ActiveLayoutPanes(state);
    if (panes.size() < 2) return;
    const auto at = std::find(panes.begin(), panes.end(), state.activePane);
    app::Pane* next = at == panes.end() ? panes[1] : (at + 1 == panes.end() ? panes.front() : *(at + 1));
    SetActivePane(state, next);
}

void CloseActiveTab(AppState& state) {
    if (state.tabs.tabs.empty()) return;
    CloseTab(state, state.tabs.active_tab);
}

void FlashLayoutTab(AppState& state, uint64_t index) {
    if (index >= state.tabs.tabs.size() || !state.tabs.tabs[static_cast<size_t>(index)]) return;
    state.flashedTab = state.tabs.tabs[static_cast<size_t>(index)].get();
    state.flashTick = GetTickCount64();
    Repaint(state);
}

void NoteTabPress(AppState& state, uint64_t index) {
    state.pointer.tabClick.tab = static_cast<int64_t>(index);
    state.pointer.tabClick.time = GetMessageTime();
}

bool CloseTabOnDoubleClick(AppState& state, const ui::HitResult& hit) {
    // The press is used up by this double click, whatever it lands on.
    TabClick& press = state.pointer.tabClick;
    const int64_t previous = press.tab;
    // Message times wrap; the unsigned difference stays right across the wrap.
    const DWORD elapsed = static_cast<DWORD>(GetMessageTime()) - static_cast<DWORD>(press.time);
    press.tab = -1;
    uint64_t index = 0;
    const bool title_bar = hit.element == ui::ElementId::Tab;
    if (title_bar) {
        if (hit.index < 0) return false;
        index = static_cast<uint64_t>(hit.index);
    } else if (hit.element != ui::ElementId::SidebarItem || !ParseTabItemId(hit.text, &index)) {
        return false;
    }
    const int64_t clicked = index < state.tabs.tabs.size() && state.tabs.tabs[static_cast<size_t>(index)]
                                ? static_cast<int64_t>(index)
                                : -1;
    if (!IsTabDoubleClickClose(state.settings.close_tab_on_double_click, clicked, previous, elapsed,
                               GetDoubleClickTime())) {
        return false;
    }
    if (title_bar) {
        // The next tab slides under the pointer instead of the strip widening under it.
        RECT client{};
        if (state.hwnd != nullptr && GetClientRect(state.hwnd, &client)) {
            state.renderer.FreezeTabWidths(BuildWindowViewModel(state, false), static_cast<float>(client.right));
        }
    }
    CloseTab(state, index);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    return true;
}

}  // namespace quorl
