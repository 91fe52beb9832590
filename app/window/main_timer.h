#pragma once

// The periodic work of a main window. One adaptive window timer (id 1) runs a fixed sequence of
// steps: each part of the window is asked whether something is due, what is due is applied, and
// the window repaints once when anything changed. The window's two other timer ids, the list-drag
// auto-scroll and the retry of the network probe queue, are dispatched here as well.
//
// The easing rules are plain functions of their inputs and a tick count, so that an animation
// can be stepped to any instant without waiting for it.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorl {

class AppState;

namespace app {
struct Tab;
using Pane = Tab;
class Tray;
struct PlaceSection;
}  // namespace app

// Durations of the tick's animations and checks, in milliseconds.
inline constexpr uint32_t kDetailsPanelAnimationMs = 150;
inline constexpr uint32_t kActivePaneEaseMs = 180;
inline constexpr uint64_t kTrayExistenceIntervalMs = 2000;
inline constexpr uint64_t kPlaceExistenceIntervalMs = 2000;
// How long a tick that repainted keeps the timer at its fast period.
inline constexpr uint64_t kTickBoostMs = 1000;
// How long the pointer rests on an element before its tooltip is built.
inline constexpr uint64_t kTooltipDelayMs = 150;

// The window timer id of the tick.
inline constexpr UINT_PTR kMainTimerId = 1;

// Whether the window is shown and not minimized: the state in which it ticks fast and draws.
inline bool IsVisibleAndNotMinimized(HWND window) {
    return window != nullptr && IsWindowVisible(window) && !IsIconic(window);
}

// Main timer (id 1): 200 ms when the window is hidden or minimized, 16 ms while the activity
// deadline has not passed, else 100 ms. SetTimer is called only when the period changes.
void ScheduleTickTimer(AppState& state, HWND window, bool visible);
// Moves the activity deadline to one second from now and reschedules.
void BoostTickTimer(AppState& state, HWND window, bool visible);
// The period ScheduleTickTimer chooses.
uint32_t TickTimerPeriodFor(bool visible, uint64_t now, uint64_t boost_until);

// The expand and collapse animation of the details panel. The animation runs from `startWeight`
// toward 1 (expanded) or 0 (collapsed); `weight` is what the panel shows now.
struct DetailsPanelMotion {
    // GetTickCount64 at the start of the animation; 0 while none runs.
    uint64_t startTick = 0;
    float startWeight = 0.0f;
    float weight = 0.0f;
};

// A weight that eases toward a target. When the target changes, the value and the instant are
// remembered, so that a change in mid-flight continues from where the value is rather than
// jumping to either end.
struct EasedWeight {
    float value = 0.0f;
    float start = 0.0f;
    float target = 0.0f;
    uint64_t changedTick = 0;
    // False until the first step, which snaps the value to its target.
    bool seen = false;
};

// The highlight weight of one pane: how much it is drawn as the active pane. (How far its filter
// box is open is the pane's own filter-box progress, which the frame tick steps.)
struct PaneHighlight {
    EasedWeight active;
};

// A panel offset of the window that follows its target by a quarter of the distance each tick.
struct PanelOffsetMotion {
    float offset = 0.0f;
    // Whether the panel whose height drives the target is shown.
    bool shown = false;
};

// What the last existence check of the staging tray found for its local items.
struct TrayExistence {
    // GetTickCount64 of the last check; 0 before the first.
    uint64_t lastCheckTick = 0;
    // Item path to whether the item existed at the last check. Items without an entry (network
    // items, items added since) are taken as existing, as they did when they were added.
    std::unordered_map<std::wstring, bool> exists;
};

// Starts the details panel's animation toward its new state from the weight it shows now; the
// command that collapses or expands the panel's details calls it after changing
// `AppState::detailsPreviewOnly`.
void StartDetailsPanelMotion(DetailsPanelMotion& motion, uint64_t now);
// Advances a running animation to `now`: along the smoothstep from the start weight toward 1 when
// `expanded`, else 0; ends it once the whole duration has passed. True when it ran (the panel
// needs a repaint), false when none runs.
bool AdvanceDetailsPanelMotion(DetailsPanelMotion& motion, bool expanded, uint64_t now);

// Advances an eased weight toward `target` at `now` along 1 − (1 − t)³ over `duration_ms`. A new
// target restarts the easing from the current value; the first step snaps to the target. True
// when the value changed (the first step counts as a change).
bool AdvanceEasedWeight(EasedWeight& weight, float target, uint64_t now, uint32_t duration_ms);

// The panel offset's target: 1.5 × the height minus 6 × scale while the panel is shown, never
// below 0; 0 while it is hidden.
float PanelOffsetTarget(bool shown, float height, float scale);
// One step of the offset toward its target: a quarter of the distance when that step exceeds
// 0.1 pixel, else the target itself.
float StepPanelOffset(float offset, float target);

// The staging tray's existence check: when the tray holds items and at least 2000 ms have passed
// since the last check, every local item is tested with GetFileAttributesW (a failed test counts
// as "does not exist") and `record` is brought up to date. True when an item's existence changed.
// Each drive's type is asked once per check: a drive can be mapped between two checks.
bool CheckTrayExistence(TrayExistence& record, const app::Tray& tray, uint64_t now);
// The existence pass over a window's place items (RefreshPlaceExistence): while the window has
// place sections, at most once every 2000 ms; `last_tick` holds the instant of the last pass. True
// when a place appeared or disappeared.
bool CheckPlaceExistence(std::vector<app::PlaceSection>& sections, uint64_t& last_tick, uint64_t now);

// Eases the highlight weights of every pane of the active layout tab and forgets the panes that
// are no longer shown. True when a weight changed.
bool UpdatePaneHighlights(AppState& state, uint64_t now);

// The renderer height that drives the panel offset; 0 until the renderer lays out that panel.
float PanelOffsetSourceHeight(const AppState& state);
// Fills the computed folder sizes into the views; true while sizes are still pending. No view
// shows folder sizes yet, so there is nothing to fill and nothing stays pending.
bool FillFolderSizes(AppState& state);

// Whether the window shows one of its popup menus.
bool PopupMenuOpen(const AppState& state);
// Builds the hovered element's tooltip into the hover store once the hover has lasted
// kTooltipDelayMs, while no popup menu is open and no text waits there yet. True when a text was
// stored (the window repaints to show it).
bool UpdateHoverTooltip(AppState& state, uint64_t now);

// Tells the user, once, in this window, that the places and tags could not be read (nothing changed
// now will be saved) or that tag saves keep failing (the changes are kept and tried again): the
// catalog goes on working in memory, so only this says that the disk may not follow.
void ShowPlacesSaveNotices(AppState& state);

// Starts the inline rename of the slow-clicked row once its due tick has passed at `now`, when the
// tab, its single selection and the row's path are as at the click and no edit, press or drag is in
// progress; a due slow click is cleared in any case. True when the rename started.
bool StartDueSlowClickRename(AppState& state, uint64_t now);

// The WM_TIMER handler of a main window for its own timer ids: 1 runs the tick, 0x4D51 the
// marquee auto-scroll step, 0x554E retries the network probe queue. False for any other id,
// which belongs to another part of the window.
bool HandleMainWindowTimer(AppState& state, HWND window, UINT_PTR id);

// One tick of the main timer at the current tick count.
void RunMainTimerTick(AppState& state, HWND window);
// One tick with `now` as the tick count its steps compare their deadlines with.
void RunMainTimerTick(AppState& state, HWND window, uint64_t now);

}  // namespace quorl
