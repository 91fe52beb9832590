/*
 * Routes each path that arrives from outside to one window and keeps paths that arrive close
 * together in a group. RouteOpenRequestAt takes a snapshot of the windows, lets DecideRoute pick
 * an action from it, carries that out and stores the result of NextRouteMemory in the shared
 * RoutingState. In automatic mode it may leave a notice whose button leads to
 * ApplyNewWindowChoice; three equal choices there bring the offer that MakeWindowChoiceDefault
 * accepts. RecordWindowInput supplies the input times that DecideRoute weighs.
 */
#include "app/window/open_routing.h"

#include <algorithm>
#include <memory>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/launch_path.h"
#include "ui/view_model/window_ops/open_path.h"
#include "app/settings/settings_store.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/tray_icon.h"
#include "app/window/window_merge.h"
#include "app/window/window_rects.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "common/modal_loops.h"
#include "common/path_text.h"

namespace quorl {

namespace {

constexpr int32_t kStringOpenedInNewWindow = 2596;
constexpr int32_t kStringOpenedInTab = 2597;
constexpr int32_t kStringAlwaysInTab = 2600;
constexpr int32_t kStringAlwaysInNewWindow = 2601;
constexpr int32_t kStringMakeItATab = 2638;
constexpr int32_t kStringMoveToNewWindow = 2639;
constexpr int32_t kStringMakeDefault = 2640;
constexpr int32_t kStringNotNow = 2641;
constexpr int32_t kStringThreeTimesInARow = 2644;

// The strip can hold empty slots, so its size may exceed the number of tabs that this counts.
size_t LiveTabCount(const AppState& state) {
    return static_cast<size_t>(std::count_if(state.tabs.tabs.begin(), state.tabs.tabs.end(),
                                             [](const std::unique_ptr<app::LayoutTab>& tab) { return tab != nullptr; }));
}

// The index of the layout tab with this serial in the window's strip, or -1.
int64_t IndexOfTab(const AppState& state, uint64_t serial) {
    // Serial 0 stands for no tab and is never found. Empty slots are passed over but still
    // counted, so the result indexes the strip directly.
    if (serial == 0) return -1;
    for (size_t index = 0; index < state.tabs.tabs.size(); ++index) {
        if (state.tabs.tabs[index] && state.tabs.tabs[index]->serial == serial) return static_cast<int64_t>(index);
    }
    return -1;
}

uint64_t ActiveTabSerial(const AppState& state) {
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    return tab != nullptr ? tab->serial : 0;
}


// A window where the user is typing a name or a location is busy: a path opened there would end
// that edit and throw the typing away.
bool IsBusy(const AppState& state) {
    // GetCapture reports a capture held by any window of the calling thread, so a mouse drag in
    // one window makes every candidate gathered then busy.
    return state.rename.row >= 0 || state.omnibar.shown || !IsWindowEnabled(state.hwnd) || GetCapture() != nullptr;
}

RouteCandidate GatherCandidate(AppState& state, const std::wstring& path, bool this_pc, HWND last_target) {
    RouteCandidate candidate;
    candidate.state = &state;
    candidate.window = state.hwnd;
    candidate.showsPath = !this_pc && FindTabShowing(state, path) >= 0;
    candidate.minimised = IsIconic(state.hwnd) != FALSE;
    candidate.hidden = IsWindowVisible(state.hwnd) == FALSE;
    candidate.busy = IsBusy(state);
    candidate.lastInputTick = state.lastInputTick;
    candidate.wasLastTarget = state.hwnd == last_target;
    return candidate;
}

AppState* RegisteredState(const AppState& any, HWND window) {
    if (window == nullptr) return nullptr;
    return any.shared.windows.Find(window);
}

void ClearNotice(RoutingState& routing) { routing.notice = {}; }

// Shows the offer to make the choice the default on the window that received the path.
void OfferWindowChoiceDefault(AppState& receiver, uint8_t kind) {
    // The kind doubles as the setting's value: 1, a new window turned into a tab, becomes
    // kRouteMostRecentWindow, and 2, a tab moved out, becomes kRouteNewWindow.
    receiver.shared.pendingWindowChoice = kind == 2 ? 2 : 1;
    receiver.toast.ShowActions(receiver.hwnd, 4,
                               ui::LocalizedString(kind == 2 ? kStringAlwaysInNewWindow : kStringAlwaysInTab),
                               ui::LocalizedString(kStringThreeTimesInARow),
                               {{ui::LocalizedString(kStringMakeDefault), AppMessage::MakeWindowChoiceDefault},
                                {ui::LocalizedString(kStringNotNow), 0}},
                               {}, kWindowChoiceOfferMs);
}

void CountChoice(AppState& receiver, uint8_t kind) {
    if (CountWindowChoice(receiver.shared.routing.sameChoice, kind)) OfferWindowChoiceDefault(receiver, kind);
}

// Only presses and wheel turns count; a pointer that merely passes over a window does not make it
// look in use.
bool IsInputMessage(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MOUSEWHEEL:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_MOUSEHWHEEL:
            return true;
        default:
            return false;
    }
}

}  // namespace

int32_t RoutingModeOf(int32_t external_open) {
    return external_open == kRouteMostRecentWindow || external_open == kRouteNewWindow ? external_open : kRouteAutomatic;
}

// The limit is inclusive: after a request at tick 10000, one at 10500 belongs to the burst and one
// at 10501 does not. A stored tick later than `now` is refused before the unsigned difference
// could wrap.
bool IsRouteBurst(const RouteMemory& memory, uint64_t now) {
    return memory.burstCount != 0 && memory.lastRoutedTick != 0 && memory.lastRoutedTick <= now &&
           now - memory.lastRoutedTick <= kRouteBurstMs;
}

RouteDecision DecideRoute(const std::vector<RouteCandidate>& candidates, const RouteMemory& memory, int32_t mode,
                          bool this_pc, uint64_t now) {
    // A tab that already shows the path wins over the burst and over every mode, even
    // kRouteNewWindow. This PC skips the test.
    if (!this_pc) {
        for (size_t index = 0; index < candidates.size(); ++index) {
            if (candidates[index].showsPath) return {kRouteShownThere, index};
        }
    }
    if (IsRouteBurst(memory, now)) {
        for (size_t index = 0; index < candidates.size(); ++index) {
            if (!candidates[index].wasLastTarget) continue;
            // The burst's first path may have landed as a tab among others. When a second follows,
            // that tab moves to a window of its own and the group continues there, unless the
            // setting asks for the most recent window.
            const bool move_out =
                memory.burstNewWindow == 0 && memory.burstIntoTabBesideOthers != 0 && mode != kRouteMostRecentWindow;
            return {move_out ? kRouteMoveTabOut : kRouteBurstTarget, index};
        }
    }
    if (mode == kRouteNewWindow) return {kRouteNewWindowAction, 0};
    if (mode == kRouteMostRecentWindow) return {kRouteFirstWindow, 0};
    const RouteCandidate& first = candidates.front();
    // Tested before the next two rules, so a minimised or hidden window takes the path even after
    // very recent input.
    if (first.minimised || first.hidden) return {kRouteFirstWindow, 0};
    if (first.busy) return {kRouteNewWindowAction, 0};
    // With the last input at tick 1000, a request at 8999 gets a new window and one at 9000 goes
    // to the first window. Zero means no recorded input; the order test prevents an unsigned wrap.
    if (first.lastInputTick != 0 && first.lastInputTick <= now && now - first.lastInputTick < kRecentInputMs) {
        return {kRouteNewWindowAction, 0};
    }
    return {kRouteFirstWindow, 0};
}

RouteMemory NextRouteMemory(const RouteMemory& memory, int32_t action, bool routed, bool into_tab_beside_others,
                            uint64_t now) {
    // A request that was not routed neither extends nor ends a running burst; an expired memory is
    // emptied, which the caller takes as the sign to forget its last target.
    if (!routed) return IsRouteBurst(memory, now) ? memory : RouteMemory{};
    // The values are tick, count, new-window flag and beside-others flag. Example in automatic
    // mode, with an idle first window that already has a tab: paths at ticks 5000, 5100 and 5200
    // give {5000, 1, 0, 1}, then by kRouteMoveTabOut {5100, 2, 1, 0}, then by kRouteBurstTarget
    // {5200, 3, 1, 0}.
    switch (action) {
        case kRouteFirstWindow:
            return {now, 1, 0, static_cast<uint8_t>(into_tab_beside_others ? 1 : 0)};
        case kRouteNewWindowAction:
            return {now, 1, 1, 0};
        case kRouteBurstTarget:
            return {now, memory.burstCount + 1, memory.burstNewWindow, 0};
        case kRouteMoveTabOut:
            return {now, memory.burstCount + 1, 1, 0};
        default:
            return IsRouteBurst(memory, now) ? memory : RouteMemory{};
    }
}

bool CountWindowChoice(SameChoiceCounter& counter, uint8_t kind) {
    // The choices 1, 1, 2, 2, 2 return true only at the last: the first 2 resets the count, which
    // then climbs to 3.
    if (kind != counter.lastKind) counter.count = 0;
    counter.lastKind = kind;
    ++counter.count;
    if (counter.count < kSameChoicesForOffer) return false;
    counter.count = 0;
    return true;
}

AppState* RouteOpenRequest(AppState& state, const std::wstring& path) {
    return RouteOpenRequestAt(state, path, GetTickCount64());
}

AppState* RouteOpenRequestAt(AppState& state, const std::wstring& path, uint64_t now) {
    const bool this_pc = IsThisPcAlias(path);
    const std::wstring stripped = this_pc ? path : StripQuotes(path);
    // These requests bypass the routing: the path goes unaltered to the given window, and the
    // memory, the last target and the notice stay as they were.
    if (state.launch.shot || (!this_pc && stripped.empty())) {
        OpenForwardedPath(state, path);
        return &state;
    }

    RoutingState& routing = state.shared.routing;
    // Read before anything opens, since opening or raising a window can change which one is in the
    // foreground.
    const HWND foreground = GetForegroundWindow();
    RouteMemory memory = routing.memory;

    std::vector<RouteCandidate> candidates;
    // A registered window competes with all windows of the registry, an unregistered one stands
    // alone, and a state without a window leaves the list empty for the fallback below.
    if (state.hwnd != nullptr && RegisteredState(state, state.hwnd) == &state) {
        for (const WindowRegistry::Entry& entry : state.shared.windows.Entries()) {
            if (entry.first == nullptr || entry.second == nullptr || entry.second->hwnd == nullptr) continue;
            candidates.push_back(GatherCandidate(*entry.second, stripped, this_pc, routing.lastTargetWindow));
        }
    } else if (state.hwnd != nullptr) {
        candidates.push_back(GatherCandidate(state, stripped, this_pc, routing.lastTargetWindow));
    }
    // A tab the burst opened beside others can only be moved out while it still stands there.
    const RouteCandidate* last_target = nullptr;
    for (const RouteCandidate& candidate : candidates) {
        if (candidate.wasLastTarget) last_target = &candidate;
    }
    if (last_target == nullptr || IndexOfTab(*last_target->state, routing.lastTargetTab) < 0 ||
        LiveTabCount(*last_target->state) < 2) {
        memory.burstIntoTabBesideOthers = 0;
    }
    if (candidates.empty()) {
        OpenForwardedPath(state, stripped);
        return &state;
    }

    const int32_t mode = RoutingModeOf(state.settings.external_open);
    const RouteDecision decision = DecideRoute(candidates, memory, mode, this_pc, now);
    const RouteCandidate& chosen = candidates[decision.candidate];
    AppState* target = &state;
    bool routed = false;
    HWND other_window = nullptr;

    switch (decision.action) {
        case kRouteShownThere:
        case kRouteFirstWindow:
        case kRouteBurstTarget:
            target = chosen.state;
            OpenForwardedPath(*target, stripped);
            routed = decision.action != kRouteShownThere;
            break;
        case kRouteNewWindowAction: {
            NewWindowRequest request;
            request.start_path = this_pc ? std::wstring() : stripped;
            if (foreground != nullptr) request.monitor = Monitors().FromWindow(foreground, MONITOR_DEFAULTTONULL);
            const HWND made = CreateBrowserWindow(state, request);
            // Null when creation failed; the path then opens in the given window and is not
            // remembered as routed.
            AppState* opened = RegisteredState(state, made);
            if (opened != nullptr) {
                target = opened;
                routed = true;
                other_window = candidates.front().window;
                if (!this_pc) OpenExternalPath(*target, stripped);
                RevealWindow(*target);
            } else {
                OpenForwardedPath(state, stripped);
            }
            break;
        }
        case kRouteMoveTabOut: {
            AppState& source = *chosen.state;
            const int64_t tab_index = IndexOfTab(source, routing.lastTargetTab);
            AppState* opened = nullptr;
            if (tab_index >= 0) {
                NewWindowRequest request;
                const app::Pane* pane = source.tabs.tabs[static_cast<size_t>(tab_index)]->ActivePane();
                if (pane != nullptr) request.start_path = pane->path;
                request.source_window = &source;
                request.source_tab = static_cast<uint64_t>(tab_index);
                opened = RegisteredState(state, CreateBrowserWindow(source, request));
            }
            if (opened != nullptr) {
                target = opened;
                routed = true;
                other_window = source.hwnd;
                OpenForwardedPath(*target, stripped);
            } else {
                OpenForwardedPath(state, stripped);
            }
            break;
        }
        default:
            break;
    }

    // Counted after the open, so a tab just made is included: two means that it stands beside at
    // least one other.
    const bool into_tab_beside_others = decision.action == kRouteFirstWindow && LiveTabCount(*target) >= 2;
    const bool new_window_like = decision.action == kRouteNewWindowAction || decision.action == kRouteMoveTabOut ||
                                 (decision.action == kRouteBurstTarget && memory.burstNewWindow != 0);
    // A later path of a burst makes no window of its own, so the window that a return would lead
    // to is carried over from the earlier path's notice.
    if (decision.action == kRouteBurstTarget && routing.notice.window != nullptr &&
        target->hwnd == routing.notice.window) {
        other_window = routing.notice.otherWindow;
    }

    const RouteMemory next = NextRouteMemory(memory, decision.action, routed, into_tab_beside_others, now);
    routing.memory = next;

    if (routed) {
        routing.lastTargetWindow = target->hwnd;
        // Only a tab opened in the first window can be moved out later; other actions store 0,
        // which clears the beside-others flag at the next request.
        routing.lastTargetTab = decision.action == kRouteFirstWindow ? ActiveTabSerial(*target) : 0;
        uint8_t kind = 0;
        // Only the automatic mode gives notices. A lone tab gets none, as it has no other tabs to
        // leave, nor does a new window without another to return to.
        if (mode == kRouteAutomatic && decision.action != kRouteShownThere) {
            if (new_window_like) {
                kind = 1;
            } else if (LiveTabCount(*target) >= 2) {
                kind = 2;
            }
        }
        if (kind == 0 || (kind == 1 && other_window == nullptr)) {
            ClearNotice(routing);
        } else {
            routing.notice = {kind, target->hwnd, ActiveTabSerial(*target), other_window};
            ShowNewWindowNotice(*target, kind);
        }
    } else if (next.burstCount == 0) {
        routing.lastTargetWindow = nullptr;
        routing.lastTargetTab = 0;
    }
    return target;
}

// Shows the toast only. Its button works through routing.notice, so a caller must store the notice
// for this window first.
void ShowNewWindowNotice(AppState& window, int32_t kind) {
    const bool new_window = kind == 1;
    window.toast.ShowActions(window.hwnd, new_window ? 1 : 0,
                             ui::LocalizedString(new_window ? kStringOpenedInNewWindow : kStringOpenedInTab),
                             ActiveTabTitle(window),
                             {{ui::LocalizedString(new_window ? kStringMakeItATab : kStringMoveToNewWindow),
                               AppMessage::ApplyWindowChoice}},
                             {}, kWindowNoticeMs);
}

void ApplyNewWindowChoice(AppState& window) {
    RoutingState& routing = window.shared.routing;
    // A later request may have replaced or cleared the notice while the toast was still up; its
    // button then does nothing.
    if (routing.notice.kind == 0 || window.hwnd == nullptr || routing.notice.window != window.hwnd) return;
    // Making the window a tab destroys it; while a menu or dialog runs its loop over it the choice
    // waits for that loop to return.
    if (ui::DeferWhileModal(window.hwnd, AppMessage::ApplyWindowChoice, 0, 0)) return;
    // Copied, then cleared before any window is made or destroyed, so the choice applies once even
    // if a step below gives up.
    const PendingWindowNotice notice = routing.notice;
    ClearNotice(routing);
    // Paths arriving right after the choice start afresh instead of following a burst into a
    // window that is about to change or go.
    routing.memory = {};
    routing.lastTargetWindow = nullptr;
    routing.lastTargetTab = 0;

    if (notice.kind == 1) {
        AppState* receiver = nullptr;
        if (notice.otherWindow != nullptr && notice.otherWindow != window.hwnd) {
            receiver = RegisteredState(window, notice.otherWindow);
        }
        if (receiver == nullptr) receiver = window.shared.windows.FirstOther(window.hwnd);
        if (receiver == nullptr || receiver == &window || LiveTabCount(window) == 0) return;
        ShowWindow(window.hwnd, SW_HIDE);
        // The tabs go right after the receiver's active one: of four slots, active index 1 gives
        // position 2 and active index 3 gives 4, the end.
        const size_t position = std::min(receiver->tabs.active_tab + 1, receiver->tabs.tabs.size());
        MoveWindowTabsInto(window, *receiver, position);
        if (LiveTabCount(window) != 0) {
            // Some tabs could not move: the window stays, with what it kept.
            ShowWindow(window.hwnd, SW_SHOWNORMAL);
            return;
        }
        // The state outlives its window until the host window reaps it, so the receiver is still
        // reachable through it after the destruction.
        DestroyWindow(window.hwnd);
        RevealWindow(*receiver);
        CountChoice(*receiver, 1);
        return;
    }

    if (notice.kind == 2) {
        const int64_t index = IndexOfTab(window, notice.tabSerial);
        if (index < 0 || LiveTabCount(window) < 2) return;
        NewWindowRequest request;
        const app::Pane* pane = window.tabs.tabs[static_cast<size_t>(index)]->ActivePane();
        if (pane != nullptr) request.start_path = pane->path;
        request.source_window = &window;
        request.source_tab = static_cast<uint64_t>(index);
        AppState* opened = RegisteredState(window, CreateBrowserWindow(window, request));
        if (opened == nullptr) return;
        SetForegroundWindow(opened->hwnd);
        CountChoice(*opened, 2);
    }
}

void MakeWindowChoiceDefault(AppState& window) {
    const uint8_t choice = window.shared.pendingWindowChoice;
    if (choice == 0) return;
    // Cleared before use, so a second press of the button finds 0 and changes nothing.
    window.shared.pendingWindowChoice = 0;
    window.settings.external_open = choice;
    // A record that is not persistent (a test instance) is not written.
    app::SaveAppSettings(window.settings);
    ForEachWindow(window, [](AppState& each) {
        if (each.hwnd != nullptr) InvalidateRect(each.hwnd, nullptr, FALSE);
    });
}

void PreTranslateAppMessage(AppState&, const MSG& message) { RecordWindowInput(message, GetTickCount64()); }

void RecordWindowInput(const MSG& message, uint64_t now) {
    if (!IsInputMessage(message.message) || message.hwnd == nullptr) return;
    // Input can go to a child window, while the registry is searched by the top-level one.
    AppState* window = FindRegisteredWindow(GetAncestor(message.hwnd, GA_ROOT));
    if (window == nullptr) return;
    if (window->lastInputTick == 0 || now - window->lastInputTick > kInputRunGapMs) {
        window->inputRunStart = window->lastInputTick;
    }
    window->lastInputTick = now;
}

}  // namespace quorl
