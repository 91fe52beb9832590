/*
 * Changes a window's strip of layout tabs and keeps the rest of the window state in step with it.
 * The commands that open, activate, reset or move tabs edit the strip first and then call
 * SyncActiveTab, because state.activePane and the strip are separate records of what is current.
 * Loading a location comes after that, and a repaint is requested at the end. Slots of the strip
 * may be empty, so code that follows an index tests the slot as well as the range.
 */
#include "app/tab_commands.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/app_state.h"
#include "app/pane_layout.h"
#include "app/pane_navigation.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Only A to Z are folded: "C:\Docs" equals "c:\docs", but names that differ in the case of an
// accented letter stay different.
bool EqualIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// The null test matters because InvalidateRect with a null window invalidates every window on the
// desktop. The call only marks the area, so repeated requests within one command are cheap.
void Repaint(const AppState& state) {
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

// A new layout tab with one pane at the end of the strip, made active; the pane loads the location.
void AppendTab(AppState& state, const std::wstring& path) {
    auto tab = std::make_unique<app::LayoutTab>();
    tab->panes.push_back(std::make_unique<app::Pane>());
    // The reference outlives the move of the tab into the strip below, since the pane is a heap
    // object and only the pointers to it change hands.
    app::Pane& pane = *tab->panes.back();
    state.tabs.tabs.push_back(std::move(tab));
    state.tabs.active_tab = state.tabs.tabs.size() - 1;
    SyncActiveTab(state);
    LoadTabLocation(state, pane, path, 0);
    Repaint(state);
}

}  // namespace

std::wstring ActiveTabTitle(const AppState& state) {
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    return tab != nullptr ? app::LayoutTabTitle(*tab) : std::wstring();
}

int32_t FindTabShowing(const AppState& state, const std::wstring& path, app::Pane** pane) {
    // Cleared before the checks, so every path that returns -1 also leaves the caller with a null
    // pane.
    if (pane != nullptr) *pane = nullptr;
    if (state.tabs.tabs.empty() || path.empty() || fs::IsVirtualPath(path)) return -1;
    const std::wstring wanted = fs::ToExtendedPath(path);
    if (wanted.empty()) return -1;
    for (size_t index = 0; index < state.tabs.tabs.size(); ++index) {
        const std::unique_ptr<app::LayoutTab>& tab = state.tabs.tabs[index];
        if (!tab) continue;
        for (const std::unique_ptr<app::Pane>& candidate : tab->panes) {
            if (!candidate || candidate->path.empty()) continue;
            if (!EqualIgnoringAsciiCase(fs::ToExtendedPath(candidate->path), wanted)) continue;
            if (pane != nullptr) *pane = candidate.get();
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

void ActivateTab(AppState& state, size_t index) {
    if (index >= state.tabs.tabs.size() || !state.tabs.tabs[index]) return;
    state.tabs.active_tab = index;
    SyncActiveTab(state);
    Repaint(state);
}

bool ActivateTabShowing(AppState& state, const std::wstring& path) {
    app::Pane* pane = nullptr;
    const int32_t index = FindTabShowing(state, path, &pane);
    if (index < 0) return false;
    ActivateTab(state, static_cast<size_t>(index));
    app::LayoutTab& tab = *state.tabs.tabs[static_cast<size_t>(index)];
    // FindTabShowing gave a pane of this very tab, so its address is enough to find its position.
    // ActivateTab has already synced with the old position, which is why a second sync follows the
    // loop.
    for (size_t i = 0; i < tab.panes.size(); ++i) {
        if (tab.panes[i].get() == pane) tab.active_pane_index = static_cast<int32_t>(i);
    }
    SyncActiveTab(state);
    return true;
}

void NewTab(AppState& state, const std::wstring& path) { AppendTab(state, path); }

void OpenInNewTab(AppState& state, const std::wstring& path) { AppendTab(state, path.empty() ? L"C:\\" : path); }

void ResetToSingleTab(AppState& state, const std::wstring& path) {
    // Requests are cancelled while the panes still exist; clear() below destroys them.
    for (const app::Pane* pane : state.tabs.Panes()) CancelPaneListingRequest(state, *pane);
    state.tabs.tabs.clear();
    state.tabs.groups.clear();
    state.tabs.EnsureTab();
    // Must come before the load: activePane may still hold the address of a pane that clear()
    // destroyed.
    SyncActiveTab(state);
    if (state.activePane != nullptr) LoadTabLocation(state, *state.activePane, path, 1);
    Repaint(state);
}

bool MoveTabToWindow(AppState& source, size_t index, AppState& target, size_t position, bool allow_last) {
    if (&source == &target || index >= source.tabs.tabs.size() || !source.tabs.tabs[index]) return false;
    // Empty slots do not count, so a strip of two slots with one empty holds a last tab and is
    // refused without allow_last.
    size_t live_tabs = 0;
    for (const std::unique_ptr<app::LayoutTab>& tab : source.tabs.tabs) live_tabs += tab ? 1 : 0;
    if (live_tabs <= 1 && !allow_last) return false;

    // Listings are installed by generation in whichever window holds the pane, so a request still
    // outstanding is answered in the target.
    std::unique_ptr<app::LayoutTab> moved = std::move(source.tabs.tabs[index]);
    source.tabs.tabs.erase(source.tabs.tabs.begin() + static_cast<std::ptrdiff_t>(index));
    size_t& source_active = source.tabs.active_tab;
    // Keeps the same tab active when one to its left goes: active 3 with index 1 moved becomes 2.
    // If the active tab itself moves, the number stays and names its right neighbour, or is
    // clamped: active 2 of three tabs becomes 1.
    if (index < source_active) --source_active;
    if (!source.tabs.tabs.empty() && source_active >= source.tabs.tabs.size()) {
        source_active = source.tabs.tabs.size() - 1;
    }
    if (source.tabs.tabs.empty()) source_active = 0;
    SyncActiveTab(source);
    Repaint(source);

    // A position past the end appends: 9 in a strip of four tabs becomes 4.
    const size_t at = std::min(position, target.tabs.tabs.size());
    target.tabs.tabs.insert(target.tabs.tabs.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    target.tabs.active_tab = at;
    SyncActiveTab(target);
    Repaint(target);
    return true;
}

void SetActivePane(AppState& state, app::Pane* pane) {
    if (pane == nullptr || pane == state.activePane) return;
    state.activePane = pane;
    // The flag is rewritten only on the panes of the active layout, so the pane passed in has to
    // be one of them.
    for (app::Pane* shown : ActiveLayoutPanes(state)) shown->is_active = shown == pane;
    RememberActiveTabIndices(state);
    Repaint(state);
}

void SetSplitLayout(AppState& state, int32_t kind) {
    state.tabs.EnsureTab();
    app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr) return;
    const uint64_t count = app::PresetPaneCount(kind);
    const std::wstring template_path = state.activePane != nullptr ? state.activePane->path : L"C:\\";
    // Panes are only added here. A preset that needs four in a tab with one adds three; a smaller
    // preset leaves the surplus panes in the tab, just not chosen for the layout.
    while (tab->panes.size() < count) {
        tab->panes.push_back(std::make_unique<app::Pane>());
        app::Pane& added = *tab->panes.back();
        app::ResetPaneToPath(added, template_path);
        LoadTabLocation(state, added, template_path, 0);
    }
    std::vector<app::Pane*> all;
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) all.push_back(pane.get());
    const std::vector<app::Pane*> chosen = app::PickLayoutPanes(all, state.activePane, count, ListLayoutPanes(*tab));
    tab->layout_root = app::BuildPresetLayout(kind, chosen);
    tab->layout_kind = kind;
    // The focus may not rest on a pane the new layout leaves out, so it passes to the first chosen
    // one.
    if (std::find(chosen.begin(), chosen.end(), state.activePane) == chosen.end() && !chosen.empty()) {
        SetActivePane(state, chosen.front());
    }
    RememberActiveTabIndices(state);
    Repaint(state);
}

void FlashLayoutTab(AppState& state, uint64_t index) {
    if (index >= state.tabs.tabs.size() || !state.tabs.tabs[index]) return;
    // The tab's address is kept instead of its index, so the flash stays with the tab when the
    // strip is reordered.
    state.flashedTab = state.tabs.tabs[index].get();
    state.flashTick = GetTickCount64();
    Repaint(state);
}

}  // namespace quorl
