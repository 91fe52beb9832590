#include "app/panes/window_ops/tab_moves.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/input/filter_edit.h"
#include "app/input/marquee.h"
#include "app/input/omnibar_edit.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/rename_edit.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "app/input/tab_strip_drag.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"

namespace quorl {

namespace {

constexpr size_t kNoTab = SIZE_MAX;

// The active layout tab when the index names one; unlike WindowTabs::ActiveTab the index is not
// clamped.
app::LayoutTab* ActiveTabInRange(const AppState& state) {
    const app::WindowTabs& strip = state.tabs;
    return strip.active_tab < strip.tabs.size() ? strip.tabs[strip.active_tab].get() : nullptr;
}

size_t IndexOfTab(const app::WindowTabs& strip, const app::LayoutTab* tab) {
    for (size_t index = 0; index < strip.tabs.size(); ++index) {
        if (strip.tabs[index].get() == tab) return index;
    }
    return kNoTab;
}

size_t IndexOfSerial(const app::WindowTabs& strip, uint64_t serial) {
    for (size_t index = 0; index < strip.tabs.size(); ++index) {
        if (strip.tabs[index] && strip.tabs[index]->serial == serial) return index;
    }
    return kNoTab;
}

bool HoldsPane(const app::LayoutTab& tab, const app::Pane* pane) {
    if (pane == nullptr) return false;
    return std::any_of(tab.panes.begin(), tab.panes.end(),
                       [pane](const std::unique_ptr<app::Pane>& held) { return held.get() == pane; });
}

bool HoldsNode(const app::PaneLayoutNode* node, const app::PaneLayoutNode* wanted) {
    if (node == nullptr) return false;
    if (node == wanted) return true;
    return HoldsNode(node->first.get(), wanted) || HoldsNode(node->second.get(), wanted);
}

// What every move asks before it touches anything: two windows, a tab at the index, and a source
// that may give it up.
bool MayTakeTab(const AppState& source, uint64_t index, const AppState& target, bool allow_last) {
    const auto& tabs = source.tabs.tabs;
    if (&source == &target || index >= tabs.size() || !tabs[static_cast<size_t>(index)]) return false;
    return tabs.size() >= 2 || allow_last;
}

// Scroll offsets are pixels of the window the tab leaves; an unknown scale on either side leaves
// them as they are.
float ScaleRatio(const AppState& source, const AppState& target) {
    if (!(source.dpiScale > 0.0f) || !(target.dpiScale > 0.0f)) return 1.0f;
    return target.dpiScale / source.dpiScale;
}

// A typed address belongs to the location it was typed over, which a tab arriving in front of it
// replaces.
void EndTargetOmnibarEdit(AppState& target) {
    if (target.omnibar.shown) EndOmnibarEdit(target, false);
}

// The panes and presses that the window names by their place in its active layout tab: once
// another tab is active, the same places name other panes.
void ForgetActiveTabPlaces(AppState& state) {
    state.pressedPaneSlot = -1;
    state.quickPreviewRow = -1;
    state.dropTargetPane = -1;
    state.dropTargetRow = -1;
    state.dropTargetFlag = false;
    state.fileDrop.springRow = -1;
    state.fileDrop.springRowTick = 0;
    state.dividerNodes.clear();

    state.column_divider_drag = false;
    state.column_drag_pane = -1;
    state.column_drag_column = -1;
    state.column_thumb_drag = false;

    RowPress& row = state.pointer.row;
    row.pressed = false;
    row.deferredRow = -1;
    row.deferredToggle = false;
    PartPress& parts = state.pointer.parts;
    parts.scrollbarDrag = false;
    parts.horizontalScrollbarDrag = false;
    parts.paneSplitterDrag = false;
    parts.splitterIndex = -1;
    parts.columnResize = false;
    parts.resizeColumn = -1;
    parts.resizePane = -1;

    HoverStore& hover = state.hover;
    if (hover.pane >= 0) {
        hover.element = ui::ElementId::None;
        hover.index = -1;
        hover.sub_index = -1;
        hover.pane = -1;
        hover.text.clear();
        hover.key.clear();
        hover.start_tick = 0;
        hover.pending_tooltip.clear();
    }
    hover.row = -1;
    hover.row_pane = -1;
    hover.row_since = 0;

    // The tab that takes the active place starts without a smooth scroll of the pane that left.
    state.smoothScroll.active = false;
}

// The references that name the tab by its index in the strip.
void ForgetTabIndex(AppState& state, size_t index) {
    const auto signed_index = static_cast<int64_t>(index);
    if (state.pointer.tabClick.tab == signed_index) state.pointer.tabClick.tab = -1;

    // A strip press or in-strip drag keeps tab indices (the pressed one and the display order), which
    // the removal invalidates.
    const PartPress& parts = state.pointer.parts;
    const std::vector<int32_t>& order = state.tabStrip.order;
    const bool in_order = std::find(order.begin(), order.end(), static_cast<int32_t>(index)) != order.end();
    if (parts.pressedTab == static_cast<int32_t>(index) || in_order) ResetTabPress(state);

    if (state.fileDrop.springTab == static_cast<int32_t>(index)) {
        state.fileDrop.springTab = -1;
        state.fileDrop.springTabTick = 0;
    }

    uint64_t number = 0;
    QuickAccessDrag& sidebar = state.pointer.quickAccess;
    if (ParseTabItemId(sidebar.path, &number) && number == index) {
        sidebar.pressed = false;
        sidebar.dragging = false;
        sidebar.path.clear();
        sidebar.insertion = -1;
        sidebar.lineShown = false;
        sidebar.entry = -1;
    }

    HoverStore& hover = state.hover;
    const bool hovers_tab = (hover.element == ui::ElementId::Tab || hover.element == ui::ElementId::TabClose) &&
                            hover.index == static_cast<int32_t>(index);
    const bool hovers_entry = hover.element == ui::ElementId::SidebarItem && ParseTabItemId(hover.text, &number) &&
                              number == index;
    if (hovers_tab || hovers_entry) {
        hover.element = ui::ElementId::None;
        hover.index = -1;
        hover.sub_index = -1;
        hover.text.clear();
        hover.key.clear();
        hover.start_tick = 0;
        hover.pending_tooltip.clear();
    }
}

// The presses that hold one of the tab's panes.
void ForgetPanePresses(AppState& state, const app::LayoutTab& tab) {
    const SlowClick& slow = state.pointer.slowClick;
    if (HoldsPane(tab, slow.tabAtPress) || HoldsPane(tab, slow.rowTab)) ClearPressState(state);

    EmptyPress& empty = state.pointer.empty;
    if (HoldsPane(tab, empty.tabAtPress) || HoldsPane(tab, empty.doubleClickCandidate) ||
        HoldsPane(tab, empty.marqueeTab)) {
        EndMarquee(state);
    }
    if (HoldsPane(tab, empty.lastClickTab) || HoldsPane(tab, empty.lastClickCandidate)) {
        empty.lastClickTab = nullptr;
        empty.lastClickCandidate = nullptr;
        empty.lastClickGeneration = 0;
    }
    // A pane header press armed for a tear-off names its pane.
    if (HoldsPane(tab, state.pane_drag_pane)) {
        state.pane_drag_armed = false;
        state.pane_drag_pane = nullptr;
    }
    // A drag's target at the edge of one of the tab's panes names that pane; the next move of the
    // drag finds its target anew.
    if (HoldsPane(tab, ProcessTabDrag().drop_target.plan.target_pane)) SetDropTarget(TabDropTarget{});
}

}  // namespace

void app::LayoutTab::ScalePaneScroll(float ratio) {
    if (!(ratio > 0.0f) || ratio == 1.0f) return;
    const double factor = static_cast<double>(ratio);
    for (const std::unique_ptr<Pane>& pane : panes) {
        if (!pane) continue;
        pane->scroll_y *= factor;
        pane->scroll_x *= factor;
    }
}

AppState* FindWindowState(AppState& state, HWND window) {
    if (window == nullptr) return nullptr;
    const WindowRegistry& registry = state.shared.windows;
    if (state.hwnd != nullptr && registry.Find(state.hwnd) == &state) return registry.Find(window);
    return state.hwnd == window ? &state : nullptr;
}

void PrepareTabRemoval(AppState& state, const app::LayoutTab& tab, bool is_active) {
    if (is_active) {
        // The rename and the address belong to the tab's items and location; a typed filter is what
        // the user wants to see, so it is applied to the pane it was typed for and moves with it.
        if (state.rename.row >= 0) EndRenameEdit(state, false);
        if (state.omnibar.shown) EndOmnibarEdit(state, false);
        if (state.filterEdit.open) EndFilterEdit(state, true);
        if (state.quickPreview.IsOpen()) state.quickPreview.Close();
        ForgetActiveTabPlaces(state);
    }

    ForgetPanePresses(state, tab);

    const size_t index = IndexOfTab(state.tabs, &tab);
    if (index != kNoTab) ForgetTabIndex(state, index);

    if (state.flashedTab == &tab) state.flashedTab = nullptr;
    if (state.backgroundTabOrigin == tab.serial) {
        state.backgroundTabOrigin = 0;
        state.backgroundTabCount = 0;
    }
    for (WindowMergeRecord& record : state.mergeUndoRecords) {
        for (app::LayoutTab*& moved : record.movedTabs) {
            if (moved == &tab) moved = nullptr;
        }
    }
    std::erase_if(state.dividerNodes, [&tab](const app::PaneLayoutNode* node) {
        return HoldsNode(tab.layout_root.get(), node);
    });
    if (!is_active) {
        // Only the active tab's panes can be the window's active or target pane.
        if (HoldsPane(tab, state.activePane)) state.activePane = nullptr;
        if (HoldsPane(tab, state.secondPane)) state.secondPane = nullptr;
    }

    for (const std::unique_ptr<app::Pane>& pane : tab.panes) {
        if (!pane) continue;
        state.paneHighlights.erase(pane.get());
        DropContentSelection(state, *pane);
    }
    // A command may still wait on a pane whose content results are gone since; it must not follow
    // the pane into the other window either.
    if (state.pendingContentSelection && HoldsPane(tab, state.pendingContentSelection->pane)) {
        state.pendingContentSelection.reset();
    }
}

std::unique_ptr<app::LayoutTab> TakeTabForMerge(AppState& source, uint64_t index, bool allow_last,
                                                const AppState& target) {
    app::WindowTabs& strip = source.tabs;
    if (index >= strip.tabs.size() || !strip.tabs[static_cast<size_t>(index)]) return nullptr;
    const auto at = static_cast<size_t>(index);
    PrepareTabRemoval(source, *strip.tabs[at], at == strip.active_tab);
    RememberActiveTabIndices(source);
    std::unique_ptr<app::LayoutTab> tab = strip.DetachTab(at, allow_last);
    if (!tab) return nullptr;
    SyncActiveTab(source);
    tab->ScalePaneScroll(ScaleRatio(source, target));
    if (!strip.tabs.empty()) {
        ResumeShownFolders(source);
        Repaint(source);
    }
    return tab;
}

bool MoveTabToWindow(AppState& source, uint64_t index, AppState& target, uint64_t position, bool allow_last) {
    if (!MayTakeTab(source, index, target, allow_last)) return false;
    // Listings are installed by generation in whichever window holds the pane, so a request still
    // outstanding is answered in the target.
    std::unique_ptr<app::LayoutTab> tab = TakeTabForMerge(source, index, allow_last, target);
    if (!tab) return false;
    EndTargetOmnibarEdit(target);
    RememberActiveTabIndices(target);
    target.tabs.InsertTab(std::move(tab), static_cast<size_t>(position));
    SyncActiveTab(target);
    ResumeShownFolders(target);
    Repaint(target);
    return true;
}

bool DropTabPanesInto(AppState& source, uint64_t index, AppState& target, const app::SplitDropPlan& plan,
                      bool allow_last) {
    app::LayoutTab* joined = ActiveTabInRange(target);
    if (!MayTakeTab(source, index, target, allow_last) || joined == nullptr ||
        !joined->CanMergeTab(*source.tabs.tabs[static_cast<size_t>(index)], plan)) {
        return false;
    }
    std::unique_ptr<app::LayoutTab> tab = TakeTabForMerge(source, index, allow_last, target);
    if (!tab) return false;
    EndTargetOmnibarEdit(target);
    RememberActiveTabIndices(target);
    const bool merged = joined->MergeTab(std::move(tab), plan);
    // The merge rebuilds or splits the tree the last frame's dividers point into.
    target.dividerNodes.clear();
    SyncActiveTab(target);
    ResumeShownFolders(target);
    Repaint(target);
    return merged;
}

bool ReinsertTornPane(AppState& source, uint64_t index, AppState& target, uint64_t layout_tab,
                      const app::DetachedPaneSlot& slot, bool allow_last) {
    const size_t home_index = IndexOfSerial(target.tabs, layout_tab);
    if (!MayTakeTab(source, index, target, allow_last) || home_index == kNoTab ||
        !app::CanReinsertPane(*target.tabs.tabs[home_index], *source.tabs.tabs[static_cast<size_t>(index)], slot)) {
        return false;
    }
    std::unique_ptr<app::LayoutTab> tab = TakeTabForMerge(source, index, allow_last, target);
    if (!tab) return false;
    EndTargetOmnibarEdit(target);
    RememberActiveTabIndices(target);
    target.tabs.SetActive(home_index);
    const bool put_back = app::ReinsertPane(*target.tabs.tabs[home_index], std::move(tab), slot);
    // The put-back replaces the tree the last frame's dividers point into.
    target.dividerNodes.clear();
    SyncActiveTab(target);
    ResumeShownFolders(target);
    Repaint(target);
    return put_back;
}

std::pair<uint64_t, bool> DetachPaneToTab(AppState& state, app::Pane* pane, app::DetachedPaneSlot& slot) {
    app::LayoutTab* holder = ActiveTabInRange(state);
    if (holder == nullptr || pane == nullptr || IsSettingsTab(state.activePane) || IsSettingsTab(pane)) {
        return {0, false};
    }
    if (state.omnibar.shown) EndOmnibarEdit(state, false);
    RememberActiveTabIndices(state);
    std::unique_ptr<app::LayoutTab> tab = app::DetachPane(*holder, pane, slot);
    if (!tab) return {0, false};
    // Taking the leaf out replaces a split node the last frame's dividers may point to.
    state.dividerNodes.clear();
    const size_t added = state.tabs.InsertTab(std::move(tab), state.tabs.active_tab + 1);
    SyncActiveTab(state);
    ResumeShownFolders(state);
    Repaint(state);
    return {static_cast<uint64_t>(added), true};
}

}  // namespace quorl
