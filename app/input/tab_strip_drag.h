#pragma once

// Reordering the title bar's tabs and tab groups with the mouse. A press on a tab or a group chip
// (the flags of PartPress) becomes a drag once the pointer moves 2 px sideways; while it drags, the
// window keeps a display order of its layout tabs, the dragged tab (or the group's run) follows the
// pointer and each neighbour it passes slides into its new place. The release writes the display
// order back into the strip and settles the dropped tab's group from its new neighbours. A capture
// loss drops the drag with the strip unchanged. UI thread only.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quorl::app {
struct WindowTabs;
}

namespace quorl::ui {
struct WindowViewModel;
}

namespace quorl {

class AppState;

using SlideClock = std::chrono::steady_clock;

// A slide from `startOffset` to 0 over `durationMs`, eased in and out.
struct TabSlide {
    float startOffset = 0.0f;
    int32_t durationMs = 0;
    SlideClock::time_point start{};
};

// The slides of the strip and where each one is now: tabs keyed by their layout tab's serial, with
// offsets in tab pitches; group chips keyed by group id, with offsets in pixels.
struct TabSlideTables {
    std::unordered_map<uint64_t, TabSlide> tabSlides;
    std::unordered_map<uint64_t, float> tabOffsets;
    std::unordered_map<int32_t, TabSlide> groupSlides;
    std::unordered_map<int32_t, float> groupOffsets;

    bool Empty() const { return tabSlides.empty() && groupSlides.empty(); }
    void Clear() {
        tabSlides.clear();
        tabOffsets.clear();
        groupSlides.clear();
        groupOffsets.clear();
    }
};

// What a tab strip press or drag keeps besides the flags of PartPress (pressed, dragging, pressed
// tab index). Positions are client pixels.
struct TabStripDrag {
    bool groupDrag = false;
    int32_t groupId = 0;
    POINT press{};
    int lastX = 0;
    // The left edge of the pressed tab (or of the group's first tab, or its chip) at the start.
    float grabOrigin = 0.0f;
    // Where the dragged tab's (or block's) left edge is drawn now.
    float currentLeft = 0.0f;
    float stripMin = 0.0f;
    float stripMax = 0.0f;
    float tabWidth = 0.0f;
    float pitch = 0.0f;
    // The dragged block's width in tab widths, and its width in pixels when a collapsed group's
    // chip stands for it (0 otherwise).
    float blockScale = 1.0f;
    float blockWidth = 0.0f;
    // Layout tab indices in the order the strip shows them while dragging.
    std::vector<int32_t> order;
    int32_t blockFirst = 0;
    int32_t blockCount = 1;
    TabSlideTables slides;
};

// How long a neighbour takes to slide into the place it was pushed to.
inline constexpr int32_t kTabSlideMs = 150;

// The press on layout tab `index` (already made active by the caller): arms the strip press and
// captures the pointer.
void PressTabStripTab(AppState& state, HWND window, int32_t index, int x, int y);

// The press on the chip of group `groupId`: arms a group press on the group's first layout tab;
// nothing when no tab belongs to the group.
void PressTabGroupChip(AppState& state, HWND window, int32_t groupId, int x, int y);

// A move to x while a strip press exists (the strip follows the pointer sideways only). Ends the
// press when the left button is found up. True when the strip took the move.
bool MoveTabStrip(AppState& state, HWND window, int x);

// The release of a strip press: commits a drag (order, settle slide, group of the dropped tab) or,
// for a chip that did not move, collapses or expands its group. Resets the strip press in any case.
void ReleaseTabStrip(AppState& state, HWND window, int x, int y, SlideClock::time_point now);

// Ends a tab press: the press and the drag are dropped with the strip as it was and no slide left
// running, the window lets the mouse capture go when it holds it, and it is repainted.
void ResetTabPress(AppState& state);

// The group the single tab dropped at `index` ends up in, from the tabs beside it; then the groups
// stand together again and groups without tabs are removed.
void SettleDroppedTabGroup(app::WindowTabs& tabs, size_t index);

// One step of every tab and group slide at `now`; slides of tabs or groups that are gone are
// dropped. True while a slide was advanced or removed (the strip must be drawn again).
bool StepTabSlideAnimations(AppState& state, SlideClock::time_point now);
bool StepTabSlideAnimations(AppState& state);
bool HasTabSlides(const AppState& state);

// The strip of the view model as the drag shows it: tabs in display order with the dragged block's
// place, and every tab and chip moved by its slide.
void ApplyTabStripDrag(ui::WindowViewModel& vm, const AppState& state);

// The layout tab drawn at place `position` of the strip: during a drag the strip shows the tabs in
// the drag's order, otherwise in their own. -1 for a place that shows no tab.
int32_t TabAtStripPosition(const AppState& state, int32_t position);

// The ease in and out of a slide at fraction t of its time: 2t^2, then 1 - (2 - 2t)^2 / 2.
float EaseInOutQuad(float t);

}  // namespace quorl
