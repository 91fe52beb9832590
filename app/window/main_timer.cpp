#include "app/window/main_timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwctype>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/window/window_registry.h"
#include "app/commands/operation_results.h"
#include "app/places/save_notices.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/places/window_ops/tag_batches.h"
#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "ui/view_model/window_ops/context_tips.h"
#include "app/panes/window_ops/directory_changes.h"
#include "app/input/omnibar_search.h"
#include "app/input/list_drag_scroll.h"
#include "app/window/main_window.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/input/pane_edits.h"
#include "app/input/pane_input.h"
#include "app/input/type_to_select.h"
#include "app/panes/window_ops/restored_panes.h"
#include "app/input/sidebar_drags.h"
#include "app/places/place_existence.h"
#include "app/panes/window_ops/sidebar_peek.h"
#include "app/panes/tray.h"
#include "app/window/window_session.h"
#include "app/panes/window_tabs.h"
#include "fs/drive_type.h"
#include "ui/graphics/easing.h"
#include "ui/graphics/window_dpi.h"
#include "ui/view_model/builder/hover_tooltip.h"
#include "app/commands/shell_menu_commands.h"
#include "ui/view_model/window_ops/tag_discovery.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

void StartDetailsPanelMotion(DetailsPanelMotion& motion, uint64_t now) {
    motion.startWeight = motion.weight;
    // A start tick of 0 would read as "no animation".
    motion.startTick = now != 0 ? now : 1;
}

bool AdvanceDetailsPanelMotion(DetailsPanelMotion& motion, bool expanded, uint64_t now) {
    if (motion.startTick == 0) return false;
    const float t = ElapsedFraction(motion.startTick, now, kDetailsPanelAnimationMs);
    const float target = expanded ? 1.0f : 0.0f;
    if (t >= 1.0f) {
        motion.weight = target;
        motion.startTick = 0;
        return true;
    }
    motion.weight = motion.startWeight + (target - motion.startWeight) * SmoothStep(t);
    return true;
}

bool AdvanceEasedWeight(EasedWeight& weight, float target, uint64_t now, uint32_t duration_ms) {
    if (!weight.seen) {
        weight.seen = true;
        weight.value = target;
        weight.start = target;
        weight.target = target;
        weight.changedTick = now;
        return true;
    }
    if (target != weight.target) {
        weight.start = weight.value;
        weight.target = target;
        weight.changedTick = now;
    }
    const float t = ElapsedFraction(weight.changedTick, now, duration_ms);
    // The end is set exactly, so that a finished easing compares equal to its target.
    const float next = t >= 1.0f ? weight.target : weight.start + (weight.target - weight.start) * EaseOutCubic(t);
    const bool changed = next != weight.value;
    weight.value = next;
    return changed;
}

float PanelOffsetTarget(bool shown, float height, float scale) {
    if (!shown) return 0.0f;
    return std::max(0.0f, 1.5f * height - 6.0f * scale);
}

float StepPanelOffset(float offset, float target) {
    const float step = (target - offset) * 0.25f;
    return std::fabs(step) > 0.1f ? offset + step : target;
}

bool CheckTrayExistence(TrayExistence& record, const app::Tray& tray, uint64_t now) {
    std::vector<const std::wstring*> items;
    for (const app::TrayGroup& group : tray.groups) {
        for (const app::TrayItem& item : group.items) items.push_back(&item.path);
    }
    if (items.empty()) {
        record.exists.clear();
        return false;
    }
    if (now < record.lastCheckTick + kTrayExistenceIntervalMs) return false;
    record.lastCheckTick = now;

    fs::RemotePathTest drives;
    bool changed = false;
    std::unordered_set<std::wstring> local;
    for (const std::wstring* item : items) {
        // A path held by two groups is tested once.
        if (drives(*item) || !local.insert(*item).second) continue;
        // A failed query (a missing file, a missing folder on the way, a denied parent) counts as
        // "does not exist": the tray then shows the item as gone, which is what the user can act
        // on. It is asked with critical-error boxes off, so an item on an empty card reader is
        // missing at once, with no box asking for a disk in front of the window.
        const bool exists = app::TrayPathExists(*item);
        auto [entry, added] = record.exists.try_emplace(*item, exists);
        // An item seen for the first time was there when it was added; only a missing one is news.
        if (added ? !exists : entry->second != exists) changed = true;
        entry->second = exists;
    }
    for (auto entry = record.exists.begin(); entry != record.exists.end();) {
        entry = local.count(entry->first) != 0 ? std::next(entry) : record.exists.erase(entry);
    }
    return changed;
}

bool CheckPlaceExistence(std::vector<app::PlaceSection>& sections, uint64_t& last_tick, uint64_t now) {
    if (sections.empty() || now < last_tick + kPlaceExistenceIntervalMs) return false;
    last_tick = now;
    return RefreshPlaceExistence(sections);
}

float PanelOffsetSourceHeight(const AppState& /*state*/) {
    // The renderer does not lay out the panel yet, so the panel has no height to follow.
    return 0.0f;
}

bool FillFolderSizes(AppState& /*state*/) {
    // No view shows folder sizes yet. Reporting "still pending" here would keep the process-wide
    // flag raised for good and make every window repaint on every tick for nothing.
    return false;
}

bool UpdatePaneHighlights(AppState& state, uint64_t now) {
    const app::LayoutTab* tab = nullptr;
    if (state.tabs.active_tab < state.tabs.tabs.size()) tab = state.tabs.tabs[state.tabs.active_tab].get();
    std::unordered_set<const app::Pane*> shown;
    bool changed = false;
    if (tab != nullptr) {
        const app::Pane* active = tab->ActivePane();
        for (const auto& pane : tab->panes) {
            if (!pane) continue;
            shown.insert(pane.get());
            PaneHighlight& highlight = state.paneHighlights[pane.get()];
            const bool is_active = pane.get() == active;
            changed |= AdvanceEasedWeight(highlight.active, is_active ? 1.0f : 0.0f, now, kActivePaneEaseMs);
        }
    }
    // A pane that is shown again later (its tab activated, a pane put back) snaps to its state.
    for (auto entry = state.paneHighlights.begin(); entry != state.paneHighlights.end();) {
        entry = shown.count(entry->first) != 0 ? std::next(entry) : state.paneHighlights.erase(entry);
    }
    return changed;
}

bool PopupMenuOpen(const AppState& state) {
    return state.popupMenu && state.popupMenu->window.Get() != nullptr && IsWindow(state.popupMenu->window.Get());
}

bool UpdateHoverTooltip(AppState& state, uint64_t now) {
    HoverStore& hover = state.hover;
    if (hover.element == ui::ElementId::None || !hover.pending_tooltip.empty() || PopupMenuOpen(state)) return false;
    if (now < hover.start_tick || now - hover.start_tick < kTooltipDelayMs) return false;
    hover.pending_tooltip = ui::BuildHoverTooltip(state);
    return !hover.pending_tooltip.empty();
}

bool StartDueSlowClickRename(AppState& state, uint64_t now) {
    SlowClick& slow = state.pointer.slowClick;
    if (!slow.armed || slow.dueTick == 0 || now < slow.dueTick) return false;
    const app::Tab* tab = state.activePane;
    const PointerState& pointer = state.pointer;
    // The rename starts only on the row that was clicked, still alone in its selection, and never
    // while anything else holds the pointer or the keyboard.
    const bool unchanged = tab != nullptr && tab == slow.tabAtPress && tab == slow.rowTab &&
                           tab->SelectedCount() == 1 && tab->caret == slow.row && tab->IsSelected(slow.row) &&
                           TabRowPath(*tab, slow.row) == slow.rowPath;
    const bool busy = state.rename.row >= 0 || state.omnibar.shown || state.filterEdit.open || pointer.row.pressed ||
                      pointer.empty.pressed || pointer.empty.marqueeActive || pointer.parts.scrollbarDrag ||
                      pointer.parts.sidebarScrollbarDrag || pointer.parts.paneSplitterDrag ||
                      pointer.parts.detailsSplitterDrag;
    ClearPressState(state);
    if (!unchanged || busy) return false;
    ShowRenameOverlay(state);
    return true;
}

void ShowPlacesSaveNotices(AppState& state) {
    const uint32_t notices = state.places.TakeSaveNotices();
    if (notices == 0 || state.hwnd == nullptr) return;
    std::vector<std::wstring> texts;
    for (const uint32_t notice : {app::kSaveNoticeLoadFailed, app::kSaveNoticeTagSavesFailing}) {
        if ((notices & notice) != 0) texts.push_back(app::SaveNoticeText(notice));
    }
    if (texts.empty()) return;
    // A warning stays until the user dismisses it.
    state.toast.Show(state.hwnd, texts[0], texts.size() > 1 ? texts[1] : std::wstring(), true, 0);
}

bool HandleMainWindowTimer(AppState& state, HWND window, UINT_PTR id) {
    switch (id) {
        case kMainTimerId:
            RunMainTimerTick(state, window);
            return true;
        case kListDragScrollTimerId:
            AutoScrollStep(state, window);
            return true;
        case kNetworkProbeRetryTimerId:
            KillTimer(window, kNetworkProbeRetryTimerId);
            RunNextNetworkPathProbe(state);
            return true;
        default:
            return false;
    }
}

void RunMainTimerTick(AppState& state, HWND window) { RunMainTimerTick(state, window, GetTickCount64()); }

void RunMainTimerTick(AppState& state, HWND window, uint64_t now) {
    const bool shown = IsVisibleAndNotMinimized(window);
    bool repaint = false;

    // The timer's period follows visibility and recent activity.
    ScheduleTickTimer(state, window, shown);

    // A still picture that changes at a known moment asked for no frames: it is repainted once that
    // moment has passed.
    if (state.renderer.stillChangeDueMs != 0 && now >= state.renderer.stillChangeDueMs) {
        state.renderer.stillChangeDueMs = 0;
        repaint = true;
    }

    // The recent-changes views and the change badges (not while hidden or minimized).
    if (RefreshRecentChanges(state)) repaint = true;

    // Folder sizes. The worker's flag is taken in one exchange, so sizes that arrive during
    // the tick are seen by the next one.
    if (state.folderSizes && state.folderSizes->updated.exchange(false)) state.folderSizesPending = true;
    if (state.folderSizesPending) {
        state.folderSizesPending = FillFolderSizes(state);
        // The size cell's tooltip tells how far its size is, so a shown one follows every change.
        HoverStore& hover = state.hover;
        if (hover.element == ui::ElementId::ItemFolderSize && !hover.pending_tooltip.empty()) {
            hover.pending_tooltip = ui::BuildHoverTooltip(state);
        }
        repaint = true;
    }

    // The folder changes that the watches queued are applied to the shown listings.
    ProcessDirectoryChanges(state, now);

    // Restored network panes wait for their tab to be on screen before they reach their server.
    StartShownNetworkPanes(state, window);
    // Places of the sidebar that appeared or disappeared are drawn anew.
    repaint |= CheckPlaceExistence(state.placeSections, state.placeExistenceTick, now);

    // The update and enhancement-pack hand-off runs here (ready update, installer poll, pack notice).

    // The open quick preview follows the caret once it rests.
    FollowSelectionInQuickPreview(state, now);

    // A finished sidebar load is applied here; the other windows are invalidated with it.
    if (ApplySidebarRefresh(state, now)) {
        ForEachWindow(state, [&window](AppState& other) {
            if (other.hwnd != nullptr && other.hwnd != window) InvalidateRect(other.hwnd, nullptr, FALSE);
        });
        repaint = true;
    }

    PeriodicSessionSave(state, window, now);

    // The renderer's zoom-settle deadline is asked for here. While the renderer still animates,
    // the frame clock delivers the frames; without one the tick repaints.
    if (WindowWantsFrame(state, static_cast<uint64_t>(QpcMilliseconds()))) {
        if (state.framePump.Running()) {
            state.framePump.Wake();
        } else {
            repaint = true;
        }
    }

    // The delayed reveal of the collapsed sidebar.
    repaint |= UpdateSidebarPeek(state, now);

    // The details panel's expand and collapse animation.
    repaint |= AdvanceDetailsPanelMotion(state.detailsPanelMotion, !state.detailsPreviewOnly, now);

    // The omnibar's live search, history entry, content status refresh and animation.
    repaint |= TickOmnibar(state, now);

    // Content-results and context-menu deadlines run here; each that fired reloads the tab.
    repaint |= RunDueShellReloads(state, now);
    // The shell entries of a hovered row are asked for before its menu is opened.
    PrefetchHoveredContextMenu(state, now);

    // The Recycle Bin refresh, the quick-look hover step and the deferred places save run here.
    repaint |= RefreshRecycleBinIfDue(state, now);
    state.places.FlushPlacesIfDue();
    ShowPlacesSaveNotices(state);

    // A pending slow-click rename starts once its deadline has passed.
    repaint |= StartDueSlowClickRename(state, now);

    // The tab strip's slides.
    if (HasTabSlides(state)) repaint |= StepTabSlideAnimations(state);

    // Highlight animations of the panes of the active layout tab.
    repaint |= UpdatePaneHighlights(state, now);

    // The filter boxes move with the frame clock, which also shows the filter EDIT once its box has
    // opened; a window without a running clock has them stepped here at the timer's pace.
    if (!state.framePump.Running()) repaint |= StepFilterBoxes(state, static_cast<uint64_t>(QpcMilliseconds()));

    // The panel offset follows its target.
    const float offset_target =
        PanelOffsetTarget(state.panelOffset.shown, PanelOffsetSourceHeight(state), state.dpiScale);
    const float offset = StepPanelOffset(state.panelOffset.offset, offset_target);
    if (offset != state.panelOffset.offset) {
        state.panelOffset.offset = offset;
        repaint = true;
    }

    // The sidebar scroll bar shows while the sidebar scrolls or the pointer holds it, then fades.
    ui::ScrollbarReveal& reveal = state.sidebarScrollReveal;
    if (state.sidebarScroll != state.sidebarScrollSeen) {
        state.sidebarScrollSeen = state.sidebarScroll;
        reveal.Poke(now);
    }
    reveal.SetHeld(state.hover.sidebar_bar || state.pointer.parts.sidebarScrollbarDrag, now);
    repaint |= reveal.Advance(now);
    if (reveal.IsAnimating(now)) state.tickBoostUntil = std::max(state.tickBoostUntil, now + kTickBoostMs);

    // Tags slide into their new places while the sidebar's tags are reordered.
    if (SidebarTagsAnimating(state)) {
        StepSidebarTagAnimations(state, std::chrono::steady_clock::now());
        repaint = true;
    }

    // A tab flashed as already showing a location pulses until its flash ends.
    repaint |= TickTabFlash(state, now);

    // A command waiting for its content-result rows runs once their pages have arrived.
    CompleteContentSelection(state);

    // A continuous animation of the window wakes the frame pump here.

    // Row, named and list-view animations, the location-load flag and the listing status run here.

    // The settings page's theme transition and duplicate scan repaint here.

    repaint |= UpdateHoverTooltip(state, now);

    // One-time hints.
    repaint |= UpdateContextTipAt(state, now);

    // The staging tray's existence check. A change is shown at once and ends the tick.
    if (CheckTrayExistence(state.trayExistence, state.tray, now)) {
        QueueVisibleTagDiscovery(state);
        ShowOperationResult(state, false);
        state.tickBoostUntil = now + kTickBoostMs;
        InvalidateRect(window, nullptr, FALSE);
        return;
    }

    QueueVisibleTagDiscovery(state);
    ShowOperationResult(state, false);
    // A repaint keeps the timer fast for the animation that follows.
    if (repaint) {
        state.tickBoostUntil = now + kTickBoostMs;
        InvalidateRect(window, nullptr, FALSE);
    }
    // Last: batches from other processes are applied, and an idle tag-only run destroys this window.
    TickShellTags(state, now);
}

uint32_t TickTimerPeriodFor(bool visible, uint64_t now, uint64_t boost_until) {
    if (!visible) return 200;
    return now < boost_until ? 16 : 100;
}

void ScheduleTickTimer(AppState& state, HWND window, bool visible) {
    const bool shown = visible && window != nullptr && !IsIconic(window);
    const uint32_t period = TickTimerPeriodFor(shown, GetTickCount64(), state.tickBoostUntil);
    if (period == state.tickTimerPeriod) return;
    SetTimer(window, kMainTimerId, period, nullptr);
    state.tickTimerPeriod = period;
}

void BoostTickTimer(AppState& state, HWND window, bool visible) {
    state.tickBoostUntil = GetTickCount64() + kTickBoostMs;
    ScheduleTickTimer(state, window, visible);
}

}  // namespace quorl
