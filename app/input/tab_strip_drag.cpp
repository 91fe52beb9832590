/*
 * Carries a tab strip press from arming to drop: PressTabStripTab or PressTabGroupChip arms it,
 * MoveTabStrip starts and continues the drag, and ReleaseTabStrip commits it or toggles the
 * pressed group. While the drag runs, the layout's own tab vector stays untouched and only
 * drag.order, a permutation of tab indices, changes, so giving up a drag needs no undo. The step
 * functions test the pointer against StripView's geometry, change the order, then enter offsets
 * that draw the pushed neighbours where they stood before. StepTabSlideAnimations shrinks those
 * offsets with time, and ApplyTabStripDrag copies order and offsets into the view model. Tabs may
 * come and go meanwhile, so CommitDrag, TabAtStripPosition and ApplyTabStripDrag first check that
 * the order still fits the strip.
 */
#include "app/input/tab_strip_drag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/strip_order.h"
#include "app/window/window_client.h"
#include "app/window/main_timer.h"
#include "app/panes/window_tabs.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

// Below these a slide would not be seen.
constexpr float kLeastTabSlide = 0.01f;
// Chip offsets are pixels and tab offsets are pitches, hence two thresholds: at a pitch of 200 px
// the tab limit of 0.01 is 2 px.
constexpr float kLeastChipSlide = 1.0f;
// A settle slide shorter than this is not worth a frame.
constexpr float kLeastSettleMs = 50.0f;

// The low bound wins when low exceeds high, which happens when a dragged block is wider than its
// zone: it then stays at the zone's left edge. std::clamp would be undefined for such bounds.
float Clamp(float value, float low, float high) { return std::max(low, std::min(value, high)); }

// Null both for an index outside the strip and for an empty slot. The three lookups below turn
// that into neutral values, so callers may ask about a neighbour past either end.
const app::LayoutTab* TabAt(const app::WindowTabs& tabs, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= tabs.tabs.size()) return nullptr;
    return tabs.tabs[static_cast<size_t>(index)].get();
}

// 0 means no group, and also no tab at this index.
int32_t GroupOf(const app::WindowTabs& tabs, int32_t index) {
    const app::LayoutTab* tab = TabAt(tabs, index);
    return tab != nullptr ? tab->group_id : 0;
}

bool PinnedAt(const app::WindowTabs& tabs, int32_t index) {
    const app::LayoutTab* tab = TabAt(tabs, index);
    return tab != nullptr && tab->pinned;
}

// 0 stands for no tab; AddTabSlide ignores that serial.
uint64_t SerialOf(const app::WindowTabs& tabs, int32_t index) {
    const app::LayoutTab* tab = TabAt(tabs, index);
    return tab != nullptr ? tab->serial : 0;
}

// A group id that is not in the list counts as open.
bool GroupCollapsed(const app::WindowTabs& tabs, int32_t group) {
    for (const app::TabGroup& candidate : tabs.groups) {
        if (candidate.id == group) return candidate.collapsed;
    }
    return false;
}

// The index of the group in the view model's chip list, -1 when it has none.
int32_t ChipIndexOf(const ui::WindowViewModel& vm, int32_t group) {
    for (size_t i = 0; i < vm.tab_groups.size(); ++i) {
        if (vm.tab_groups[i].group_id == group) return static_cast<int32_t>(i);
    }
    return -1;
}

// A tab without an entry is at rest, so finished slides are simply erased from the table.
float TabOffsetOf(const TabSlideTables& slides, uint64_t serial) {
    const auto found = slides.tabOffsets.find(serial);
    return found != slides.tabOffsets.end() ? found->second : 0.0f;
}

float GroupOffsetOf(const TabSlideTables& slides, int32_t group) {
    const auto found = slides.groupOffsets.find(group);
    return found != slides.groupOffsets.end() ? found->second : 0.0f;
}

// Replaces any slide the tab already has, so the caller passes the whole offset, including what is
// left of the old one. The offset table is filled at once because a frame may be drawn before the
// first animation step; without it the tab would flash at its final place.
void AddTabSlide(TabSlideTables& slides, uint64_t serial, float offset, int32_t durationMs, SlideClock::time_point now) {
    if (serial == 0 || std::fabs(offset) < kLeastTabSlide) return;
    slides.tabSlides[serial] = TabSlide{offset, durationMs, now};
    slides.tabOffsets[serial] = offset;
}

// Same as AddTabSlide, but the offset is in pixels and group 0, the ungrouped tabs, has no chip to
// move.
void AddGroupSlide(TabSlideTables& slides, int32_t group, float offset, int32_t durationMs, SlideClock::time_point now) {
    if (group == 0 || std::fabs(offset) < kLeastChipSlide) return;
    slides.groupSlides[group] = TabSlide{offset, durationMs, now};
    slides.groupOffsets[group] = offset;
}

// A slide just started: the main timer, which steps it, runs at its fast pace from now rather than
// from its next slow tick.
void HurryTimerForSlides(AppState& state, HWND window) {
    if (window != nullptr && HasTabSlides(state)) BoostTickTimer(state, window, IsWindowVisible(window) != FALSE);
}

// The press and drag fields back to idle; the slides keep running.
void ResetStripPress(AppState& state) {
    // Only the fields that decide what a press is are reset. The measured ones, such as pitch and
    // stripMin, keep old values until StartDrag fills them again, so they mean nothing outside a
    // drag.
    PartPress& parts = state.pointer.parts;
    parts.tabPressed = false;
    parts.tabDragging = false;
    parts.pressedTab = -1;
    TabStripDrag& drag = state.tabStrip;
    drag.groupDrag = false;
    drag.groupId = 0;
    drag.blockFirst = 0;
    drag.blockCount = 1;
    drag.blockScale = 1.0f;
    drag.blockWidth = 0.0f;
    drag.order.clear();
}

// The strip geometry of one frame, with the tabs in the order the frame shows them.
struct StripView {
    // The view model is a snapshot taken at construction and does not follow later changes to
    // drag.order. The steps therefore take their measurements first and change the order
    // afterwards.
    AppState& state;
    ui::WindowViewModel vm;
    float width;

    StripView(AppState& s, HWND window) : state(s), vm(BuildWindowViewModel(s, false)), width(ClientWidthOf(s, window)) {}

    bool TabRect(int32_t position, D2D1_RECT_F* out) {
        return ui::TabStripTabRect(state.renderer, vm, width, position, out);
    }
    bool ChipRect(int32_t group, D2D1_RECT_F* out) {
        const int32_t chip = ChipIndexOf(vm, group);
        return chip >= 0 && state.renderer.TabGroupChipRect(vm, width, chip, out);
    }
    // The resting left edge of display position `position`.
    float SlotLeft(int32_t position) {
        // A position without a rectangle falls back to an even grid: with a pitch of 100 and
        // stripMin 40, position 3 starts at 340.
        D2D1_RECT_F rect{};
        if (TabRect(position, &rect)) return rect.left;
        const TabStripDrag& drag = state.tabStrip;
        return static_cast<float>(position) * drag.pitch + drag.stripMin;
    }
    float SlotRight(int32_t position) {
        D2D1_RECT_F rect{};
        if (TabRect(position, &rect)) return rect.right;
        const TabStripDrag& drag = state.tabStrip;
        return SlotLeft(position) + drag.tabWidth;
    }
};

// Each layout tab's group id, by tab index, as the order helpers read it.
std::vector<int32_t> GroupIds(const app::WindowTabs& tabs) {
    // An empty slot still gets an entry, because the ids must line up with the tab indices stored
    // in the order.
    std::vector<int32_t> ids(tabs.tabs.size(), 0);
    for (size_t i = 0; i < tabs.tabs.size(); ++i) ids[i] = tabs.tabs[i] ? tabs.tabs[i]->group_id : 0;
    return ids;
}

// The display positions (first, count) of the run of tabs of `group` around `position`.
std::pair<int32_t, int32_t> RunAround(const app::WindowTabs& tabs, const std::vector<int32_t>& order, int32_t position,
                                      int32_t group) {
    // The run comes back packed in one integer, where 0 means none was found. The position then
    // counts as an item of one tab, so callers get a usable range either way.
    const uint64_t run = FindOrderRun(order, GroupIds(tabs), position, group);
    if (run == 0) return {position, 1};
    return {static_cast<int32_t>(OrderRunStart(run)), static_cast<int32_t>(OrderRunLength(run))};
}

// The midpoint of the neighbour item at display positions [first, first + count) as it is drawn
// now: a collapsed group by its chip, otherwise from its first tab's left to its last tab's right,
// moved by the animated offsets.
float ItemMidpoint(StripView& view, const std::vector<int32_t>& order, int32_t first, int32_t count) {
    // Tabs of a run are pushed together, so the first tab's offset stands for the whole run. It is
    // in pitches and must be scaled, while the chip's offset is already in pixels. For a run from
    // 200 to 400 with offset -0.5 and pitch 100, the midpoint is 300 - 50 = 250.
    const AppState& state = view.state;
    const TabStripDrag& drag = state.tabStrip;
    const int32_t group = GroupOf(state.tabs, order[static_cast<size_t>(first)]);
    if (group != 0 && GroupCollapsed(state.tabs, group)) {
        D2D1_RECT_F chip{};
        if (view.ChipRect(group, &chip)) return (chip.left + chip.right) / 2.0f + GroupOffsetOf(drag.slides, group);
    }
    const float left = view.SlotLeft(first);
    const float right = view.SlotRight(first + count - 1);
    const float offset = TabOffsetOf(drag.slides, SerialOf(state.tabs, order[static_cast<size_t>(first)]));
    return (left + right) / 2.0f + offset * drag.pitch;
}

// Every tab of display positions [first, first + count) (or the chip of their collapsed group)
// slides from `pitches` positions away to where it now stands.
void SlideItem(AppState& state, const std::vector<int32_t>& order, int32_t first, int32_t count, float pitches,
               SlideClock::time_point now) {
    // Call this after the order has changed: `first` is the item's new position. The offset it
    // still has is added to the new push, so an item hit in mid-slide continues from where it is
    // drawn. A tab at 0.4 that is pushed by 1 starts again from 1.4 instead of jumping.
    TabStripDrag& drag = state.tabStrip;
    const int32_t group = GroupOf(state.tabs, order[static_cast<size_t>(first)]);
    if (group != 0 && GroupCollapsed(state.tabs, group)) {
        AddGroupSlide(drag.slides, group, GroupOffsetOf(drag.slides, group) + pitches * drag.pitch, kTabSlideMs, now);
        return;
    }
    for (int32_t p = first; p < first + count; ++p) {
        const uint64_t serial = SerialOf(state.tabs, order[static_cast<size_t>(p)]);
        AddTabSlide(drag.slides, serial, TabOffsetOf(drag.slides, serial) + pitches, kTabSlideMs, now);
    }
}

// Moves the block [blockFirst, blockFirst + blockCount) past the item of `count` positions beside
// it in direction `dir`.
void PassItem(TabStripDrag& drag, int32_t dir, int32_t count) {
    // Moving one position at a time splits the neighbouring run in between, but after `count`
    // steps it is whole again on the other side. Stopping early would leave the block inside
    // another group.
    for (int32_t step = 0; step < count; ++step) {
        drag.blockFirst = static_cast<int32_t>(MoveOrderRun(drag.order, drag.blockFirst, drag.blockCount, dir));
    }
}

// Moves the dragged group past at most one neighbouring item per call, where an item is a single
// ungrouped tab or the whole run of another group. Treating runs as one item keeps the dragged
// group from landing inside another.
void StepGroupBlock(AppState& state, StripView& view, int32_t dir, SlideClock::time_point now) {
    TabStripDrag& drag = state.tabStrip;
    const app::WindowTabs& tabs = state.tabs;
    const int32_t n = static_cast<int32_t>(drag.order.size());
    // The position just outside the block on the side of the movement; at either end of the strip
    // there is none and the step stops.
    const int32_t beside = dir > 0 ? drag.blockFirst + drag.blockCount : drag.blockFirst - 1;
    if (beside < 0 || beside >= n) return;
    const int32_t neighbour = drag.order[static_cast<size_t>(beside)];
    // A group never goes among the pinned tabs.
    if (PinnedAt(tabs, neighbour)) return;
    const int32_t group = GroupOf(tabs, neighbour);
    const auto [first, count] = group != 0 ? RunAround(tabs, drag.order, beside, group) : std::pair{beside, 1};
    // A chip brings its own pixel width. An open group is measured by its tabs: three tabs of 100
    // px make 300.
    const float blockWidth = drag.blockWidth > 0.0f ? drag.blockWidth : drag.blockScale * drag.tabWidth;
    if (!CrossesNeighbour(drag.currentLeft, blockWidth, ItemMidpoint(view, drag.order, first, count), dir)) return;
    // The neighbour moves to the other side of the block, by the block's width in pitches.
    const float distance = drag.blockWidth > 0.0f && drag.pitch > 0.0f ? drag.blockWidth / drag.pitch
                                                                        : static_cast<float>(drag.blockCount);
    // The midpoint test and the slide distance are worked out above, before this changes
    // blockFirst and the order.
    PassItem(drag, dir, count);
    // Finds where the passed item landed. A block of 2 at position 1 moving right past a run of 3
    // ends at 4, so the run now starts at 4 - 3 = 1. Moving left from 4 past the run at 1 to 3,
    // the block ends at 1 and the run starts at 1 + 2 = 3.
    const int32_t movedFirst = dir > 0 ? drag.blockFirst - count : drag.blockFirst + drag.blockCount;
    SlideItem(state, drag.order, movedFirst, count, static_cast<float>(dir) * distance, now);
}

// Handles one dragged tab, with three outcomes. It trades places with an ungrouped neighbour or
// one of its own group; if it is grouped and the neighbour is not, its whole group moves along;
// and a neighbour from another group is passed as a whole run. Group membership does not change
// here, only at the drop in SettleDroppedTabGroup.
void StepSingleTab(AppState& state, StripView& view, int32_t dir, SlideClock::time_point now) {
    TabStripDrag& drag = state.tabStrip;
    const app::WindowTabs& tabs = state.tabs;
    const int32_t n = static_cast<int32_t>(drag.order.size());
    const int32_t pos = drag.blockFirst;
    const int32_t o = pos + dir;
    if (o < 0 || o >= n) return;
    const int32_t dragged = drag.order[static_cast<size_t>(pos)];
    const int32_t neighbour = drag.order[static_cast<size_t>(o)];
    // Pinned and unpinned tabs keep their zones.
    if (PinnedAt(tabs, dragged) != PinnedAt(tabs, neighbour)) return;
    const int32_t own = GroupOf(tabs, dragged);
    const int32_t other = GroupOf(tabs, neighbour);

    if (other == 0 || other == own) {
        // The neighbour's middle is taken as it is drawn, sliding included, so a tab that was just
        // pushed away is tested at its visible place.
        const float centre = view.SlotLeft(o) + TabOffsetOf(drag.slides, SerialOf(tabs, neighbour)) * drag.pitch +
                             drag.tabWidth / 2.0f;
        if (!CrossesNeighbour(drag.currentLeft, drag.tabWidth, centre, dir)) return;
        // What fails this test is a grouped tab beside an ungrouped one, since `other` is either 0
        // or `own` here.
        if (own == 0 || other == own) {
            // The two change places.
            drag.blockFirst = static_cast<int32_t>(MoveOrderRun(drag.order, pos, 1, dir));
            // The neighbour now stands at the dragged tab's old position. When the drag goes right
            // it came from one place further right, so its offset starts at +1, the same sign as
            // `dir`.
            SlideItem(state, drag.order, pos, 1, static_cast<float>(dir), now);
            return;
        }
        // A grouped tab pushes its whole group past the ungrouped neighbour, which jumps to the
        // group's other side.
        std::vector<int32_t> before(drag.order);
        // The copy made above is needed because the call rewrites the order in place and the
        // slides depend on each tab's former position.
        if (!MoveGroupRunPastUngrouped(drag.order, GroupIds(tabs), pos, dir)) return;
        // The dragged tab moves one place with its group, and blockFirst must keep pointing at it.
        drag.blockFirst = pos + dir;
        for (int32_t p = 0; p < n; ++p) {
            const int32_t tab = drag.order[static_cast<size_t>(p)];
            // The dragged tab gets no slide because it is drawn at currentLeft, under the pointer.
            if (tab == dragged) continue;
            const auto old = std::find(before.begin(), before.end(), tab) - before.begin();
            if (old == p) continue;
            const uint64_t serial = SerialOf(tabs, tab);
            // The offset is old position minus new. With the group at 1 to 3, the dragged tab at 3
            // and the ungrouped neighbour at 4, a step right puts the neighbour at 1 with offset
            // +3, while the group's other tabs start at -1.
            AddTabSlide(drag.slides, serial, TabOffsetOf(drag.slides, serial) + static_cast<float>(old - p), kTabSlideMs,
                        now);
        }
        // The group's chip moves with its tabs.
        AddGroupSlide(drag.slides, own, GroupOffsetOf(drag.slides, own) - static_cast<float>(dir) * drag.pitch,
                      kTabSlideMs, now);
        return;
    }

    // The neighbour belongs to another group: the tab passes the whole group once its middle is
    // crossed.
    const auto [first, count] = RunAround(tabs, drag.order, o, other);
    if (!CrossesNeighbour(drag.currentLeft, drag.tabWidth, ItemMidpoint(view, drag.order, first, count), dir)) return;
    PassItem(drag, dir, count);
    // The block is a single tab here, so the item passed on the way left begins right after it.
    const int32_t movedFirst = dir > 0 ? drag.blockFirst - count : drag.blockFirst + 1;
    SlideItem(state, drag.order, movedFirst, count, static_cast<float>(dir), now);
}

// Step 2 of the press: the drag starts once the pointer moved 2 px sideways and the strip's
// geometry is known; a strip that cannot be measured drops the press.
void StartDrag(AppState& state, HWND window, int x) {
    PartPress& parts = state.pointer.parts;
    TabStripDrag& drag = state.tabStrip;
    const app::WindowTabs& tabs = state.tabs;
    const int32_t n = static_cast<int32_t>(tabs.tabs.size());
    // These early returns leave the press armed, so a later move can still start the drag.
    if (tabs.ActiveTab() == nullptr || n < 2 || std::abs(x - drag.press.x) < 2) return;
    if (parts.pressedTab < 0 || parts.pressedTab >= n) {
        parts.tabPressed = false;
        return;
    }

    // One pass over the strip finds its visible extent and the left edge of the first unpinned
    // item, which divides the pinned zone from the rest.
    StripView view(state, window);
    int32_t visible = 0;
    float stripMin = 0.0f;
    float stripMax = 0.0f;
    float lastLeft = 0.0f;
    float firstUnpinnedLeft = 0.0f;
    bool haveUnpinned = false;
    for (int32_t i = 0; i < static_cast<int32_t>(view.vm.tabs.size()); ++i) {
        D2D1_RECT_F rect{};
        const bool shown = view.TabRect(i, &rect);
        if (shown) {
            if (visible == 0) stripMin = rect.left;
            stripMax = rect.right;
            lastLeft = rect.left;
            ++visible;
        }
        // The first unpinned tab may have no rectangle of its own; its group's chip then marks the
        // border. If neither can be measured, the search goes on with the next tab.
        if (!haveUnpinned && !PinnedAt(tabs, i)) {
            D2D1_RECT_F chip{};
            const int32_t group = GroupOf(tabs, i);
            if (shown) {
                firstUnpinnedLeft = rect.left;
                haveUnpinned = true;
            } else if (group != 0 && view.ChipRect(group, &chip)) {
                firstUnpinnedLeft = chip.left;
                haveUnpinned = true;
            }
        }
    }
    D2D1_RECT_F pressed{};
    bool chipUsed = false;
    bool havePressed = view.TabRect(parts.pressedTab, &pressed);
    // The tab's rectangle is tried first, so the chip stands for the group only when the pressed
    // tab is not shown. chipUsed remembers this for the block width below.
    if (!havePressed && drag.groupDrag) havePressed = chipUsed = view.ChipRect(drag.groupId, &pressed);
    // Positions in the view model are used as layout indices, so both lists must have the same
    // length. Nothing of the drag has been set up yet, and clearing the press is enough to drop
    // it.
    if (view.vm.tabs.size() <= 1 || static_cast<int32_t>(view.vm.tabs.size()) != n || visible == 0 || !havePressed) {
        parts.tabPressed = false;
        return;
    }

    parts.tabDragging = true;
    const bool pinnedZone = !drag.groupDrag && PinnedAt(tabs, parts.pressedTab);
    // Limits the drag to its own zone. If the pinned tabs fill 0 to 80 and the first unpinned one
    // starts at 80, a pinned tab stays left of 80 and any other tab or group stays right of it.
    if (haveUnpinned) {
        if (pinnedZone) {
            stripMax = firstUnpinnedLeft;
        } else {
            stripMin = firstUnpinnedLeft;
        }
    }
    drag.stripMin = stripMin;
    drag.stripMax = stripMax;
    drag.tabWidth = pressed.right - pressed.left;
    drag.pitch = state.renderer.TabPitch(view.vm, view.width);
    drag.grabOrigin = pressed.left;
    drag.currentLeft = Clamp(static_cast<float>(x - drag.press.x) + drag.grabOrigin, stripMin, lastLeft);
    drag.lastX = x;
    // Slides left over from an earlier drop end here, so the drag begins with every tab at rest.
    drag.slides.Clear();
    drag.order.resize(static_cast<size_t>(n));
    // The display order starts as the layout order, 0 to n - 1; a drag dropped without passing
    // anything leaves it so, and CommitDrag then moves no tabs.
    std::iota(drag.order.begin(), drag.order.end(), 0);
    drag.blockFirst = parts.pressedTab;
    drag.blockCount = 1;
    drag.blockScale = 1.0f;
    drag.blockWidth = 0.0f;
    if (drag.groupDrag) {
        // A group drag takes the whole run around the pressed tab as its block, not just that tab.
        const auto [first, count] = RunAround(tabs, drag.order, parts.pressedTab, drag.groupId);
        drag.blockFirst = first;
        drag.blockCount = count;
        if (chipUsed) {
            const float chipWidth = pressed.right - pressed.left;
            // For a chip 60 px wide at a pitch of 120 the scale is 0.5; at a dpiScale of 1.5 its
            // blockWidth is 60 + 6 = 66 px. A positive blockWidth is what later tells the steps to
            // use the chip's size.
            drag.blockScale = drag.pitch > 0.0f ? chipWidth / drag.pitch : 1.0f;
            drag.blockWidth = chipWidth + 4.0f * state.dpiScale;
        } else {
            drag.blockScale = static_cast<float>(count);
            D2D1_RECT_F firstRect{};
            if (count > 1 && view.TabRect(first, &firstRect)) drag.grabOrigin = firstRect.left;
        }
    }
}

void ContinueDrag(AppState& state, HWND window, int x, SlideClock::time_point now) {
    TabStripDrag& drag = state.tabStrip;
    const float blockWidth = drag.blockWidth > 0.0f ? drag.blockWidth : drag.blockScale * drag.tabWidth;
    // The position is always worked out from the press point, not added up from move to move, so
    // holding at an edge causes no drift: the block meets the pointer again where it was grabbed.
    drag.currentLeft = Clamp(static_cast<float>(x - drag.press.x) + drag.grabOrigin, drag.stripMin,
                             drag.stripMax - blockWidth);
    // A move of 1 px shifts the block but gives no direction. lastX is left alone, so slow
    // movement adds up: from 100, a move to 101 is ignored and one to 102 counts as going right.
    if (std::abs(x - drag.lastX) <= 1) return;
    const int32_t dir = x < drag.lastX ? -1 : 1;
    drag.lastX = x;
    // A strip that changed under the drag (a tab closed or opened) is left alone.
    const int32_t n = static_cast<int32_t>(state.tabs.tabs.size());
    if (static_cast<int32_t>(drag.order.size()) != n || drag.blockFirst < 0 || drag.blockCount < 1 ||
        drag.blockFirst + drag.blockCount > n) {
        return;
    }
    StripView view(state, window);
    if (static_cast<int32_t>(view.vm.tabs.size()) != n) return;
    if (drag.groupDrag) {
        StepGroupBlock(state, view, dir, now);
    } else {
        StepSingleTab(state, view, dir, now);
    }
}

bool IsIdentity(const std::vector<int32_t>& order) {
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int32_t>(i)) return false;
    }
    return true;
}

// Takes the order by value because it sorts it. A sorted permutation of 0 to n - 1 equals its own
// indices, so a duplicate such as {0, 2, 2} or an index out of range fails.
bool IsPermutation(std::vector<int32_t> order, size_t n) {
    if (order.size() != n) return false;
    std::sort(order.begin(), order.end());
    return IsIdentity(order);
}

// Step 4: the dropped item settles into its slot and the strip takes the display order.
void CommitDrag(AppState& state, HWND window, SlideClock::time_point now) {
    TabStripDrag& drag = state.tabStrip;
    app::WindowTabs& tabs = state.tabs;
    const size_t n = tabs.tabs.size();
    // If the strip changed during the drag, the order no longer fits and nothing is written back.
    if (!IsPermutation(drag.order, n) || drag.blockFirst < 0 || static_cast<size_t>(drag.blockFirst) >= n) return;

    StripView view(state, window);
    const int32_t i = drag.blockFirst;
    float target = static_cast<float>(i) * drag.pitch + drag.stripMin;
    D2D1_RECT_F slot{};
    const bool collapsedBlock = drag.groupDrag && GroupCollapsed(tabs, drag.groupId);
    if (collapsedBlock ? view.ChipRect(drag.groupId, &slot) : view.TabRect(i, &slot)) target = slot.left;
    // The distance in pixels from where the item is drawn to its slot; the settle slide runs it
    // down to 0.
    const float offset = drag.currentLeft - target;
    const float w = drag.groupDrag ? drag.pitch : drag.tabWidth;
    // The time grows with the distance, 250 ms for one full width. At a width of 200, an offset of
    // 80 takes 100 ms, while one of 30 would take 37.5 ms and is skipped. The floor of 1 keeps the
    // division from hitting zero.
    const float durationMs = std::fabs(offset) * 250.0f / std::max(w, 1.0f);
    if (durationMs >= kLeastSettleMs && drag.pitch > 0.0f) {
        const int32_t duration = static_cast<int32_t>(std::lround(durationMs));
        if (drag.groupDrag) {
            // The chip takes the offset in pixels and the tabs take it in pitches: 80 px at a
            // pitch of 160 is 0.5. An open group needs both so that its chip and tabs settle
            // together.
            AddGroupSlide(drag.slides, drag.groupId, offset, duration, now);
            if (!collapsedBlock) {
                for (int32_t p = i; p < i + drag.blockCount && static_cast<size_t>(p) < n; ++p) {
                    AddTabSlide(drag.slides, SerialOf(tabs, drag.order[static_cast<size_t>(p)]), offset / drag.pitch,
                                duration, now);
                }
            }
        } else {
            AddTabSlide(drag.slides, SerialOf(tabs, drag.order[static_cast<size_t>(i)]), offset / drag.pitch, duration,
                        now);
        }
    }

    const int32_t dropped = drag.order[static_cast<size_t>(i)];
    if (!IsIdentity(drag.order)) {
        // The active tab is remembered by address. Moving the unique_ptrs does not move the tabs
        // they own, so the address still finds it after the reorder, when its index may have
        // changed.
        const app::LayoutTab* active = tabs.active_tab < n ? tabs.tabs[tabs.active_tab].get() : nullptr;
        std::vector<std::unique_ptr<app::LayoutTab>> reordered;
        reordered.reserve(n);
        // Each pointer is moved out exactly once only because the order was checked to be a
        // permutation; a repeated index would put an empty slot in the strip.
        for (const int32_t index : drag.order) reordered.push_back(std::move(tabs.tabs[static_cast<size_t>(index)]));
        tabs.tabs = std::move(reordered);
        for (size_t k = 0; k < n; ++k) {
            if (active != nullptr && tabs.tabs[k].get() == active) tabs.active_tab = k;
        }
    }
    // A dragged group keeps its members, so only a single dropped tab takes its group from its
    // neighbours.
    if (!drag.groupDrag) {
        const auto at = std::find(drag.order.begin(), drag.order.end(), dropped) - drag.order.begin();
        SettleDroppedTabGroup(tabs, static_cast<size_t>(at));
    }
}

}  // namespace

// Both halves meet at 0.5: t = 0.25 gives 0.125, t = 0.5 gives 0.5 and t = 0.75 gives 0.875.
// Values outside 0 to 1 are clamped, so a late step cannot overshoot.
float EaseInOutQuad(float t) {
    t = Clamp(t, 0.0f, 1.0f);
    if (t < 0.5f) return 2.0f * t * t;
    const float rest = 2.0f - 2.0f * t;
    return 1.0f - rest * rest / 2.0f;
}

void PressTabStripTab(AppState& state, HWND window, int32_t index, int x, int y) {
    ResetStripPress(state);
    PartPress& parts = state.pointer.parts;
    parts.tabPressed = true;
    parts.pressedTab = index;
    state.tabStrip.press = POINT{x, y};
    state.tabStrip.lastX = x;
    // With the capture held, moves and the release reach this window even when the pointer has
    // left it.
    SetCapture(window);
}

void PressTabGroupChip(AppState& state, HWND window, int32_t groupId, int x, int y) {
    // Ungrouped tabs carry group id 0, so without this test the search would match the first of
    // them.
    if (groupId == 0) return;
    const app::WindowTabs& tabs = state.tabs;
    int32_t first = -1;
    for (size_t i = 0; i < tabs.tabs.size(); ++i) {
        if (tabs.tabs[i] && tabs.tabs[i]->group_id == groupId) {
            first = static_cast<int32_t>(i);
            break;
        }
    }
    if (first < 0) return;
    // This call resets the group fields, so they must be set after it.
    PressTabStripTab(state, window, first, x, y);
    state.tabStrip.groupDrag = true;
    state.tabStrip.groupId = groupId;
}

bool MoveTabStrip(AppState& state, HWND window, int x) {
    PartPress& parts = state.pointer.parts;
    if (!parts.tabPressed) return false;
    // GetKeyState is negative while the button is down, so zero or more means it is up.
    if (GetKeyState(VK_LBUTTON) >= 0) {
        // The release was lost outside the window: the strip stays as it was.
        ResetStripPress(state);
        ReleaseCaptureOf(window);
        InvalidateRect(window, nullptr, FALSE);
        return true;
    }
    if (!parts.tabDragging) {
        // The move that starts the drag only sets it up; neighbours are passed from the next move
        // on.
        StartDrag(state, window, x);
    } else {
        ContinueDrag(state, window, x, SlideClock::now());
        HurryTimerForSlides(state, window);
    }
    if (parts.tabDragging) InvalidateRect(window, nullptr, FALSE);
    return true;
}

void ReleaseTabStrip(AppState& state, HWND window, int, int, SlideClock::time_point now) {
    PartPress& parts = state.pointer.parts;
    TabStripDrag& drag = state.tabStrip;
    // The commit and the toggle read the drag's fields, so both must come before ResetStripPress.
    // The timer is hurried last, once a settle slide may have been added.
    if (parts.tabDragging) {
        CommitDrag(state, window, now);
    } else if (parts.tabPressed && drag.groupDrag) {
        state.tabController.ToggleGroupCollapsed(state.tabs, drag.groupId);
        SyncActiveTab(state);
    }
    ResetStripPress(state);
    HurryTimerForSlides(state, window);
    InvalidateRect(window, nullptr, FALSE);
}

// Clearing the slides as well puts every tab back at its resting place at once, whereas
// ResetStripPress alone would let them run out.
void ResetTabPress(AppState& state) {
    ResetStripPress(state);
    state.tabStrip.slides.Clear();
    ReleaseCaptureOf(state.hwnd);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void SettleDroppedTabGroup(app::WindowTabs& tabs, size_t index) {
    if (index >= tabs.tabs.size() || !tabs.tabs[index]) return;
    app::LayoutTab& tab = *tabs.tabs[index];
    const int32_t at = static_cast<int32_t>(index);
    // Pinned tabs belong to no group, whatever stands beside them. A collapsed group takes no tab
    // from beside its chip: the dropped tab, which is the active one, would vanish into it.
    const auto open_group_at = [&tabs](int32_t i) {
        const int32_t group = GroupOf(tabs, i);
        return group != 0 && !GroupCollapsed(tabs, group) ? group : 0;
    };
    if (!tab.pinned) {
        const int32_t left = at > 0 ? open_group_at(at - 1) : 0;
        const int32_t right = open_group_at(at + 1);
        // Between two tabs of the same open group the tab joins it, even if it had another group.
        // An ungrouped tab with an open group on just one side joins that one: left 3 and right 0
        // gives 3. Between groups 3 and 5 it stays ungrouped, and a tab of group 7 dropped there
        // keeps 7.
        if (left != 0 && left == right) {
            tab.group_id = left;
        } else if (tab.group_id == 0) {
            if (right != 0 && left == 0) tab.group_id = right;
            if (left != 0 && right == 0) tab.group_id = left;
        }
    }
    if (tab.group_id != 0) tabs.RegroupTabs();
    // The dropped tab may have been the last of its old group, which would otherwise stay in the
    // list without tabs.
    std::erase_if(tabs.groups, [&tabs](const app::TabGroup& group) {
        return std::none_of(tabs.tabs.begin(), tabs.tabs.end(), [&group](const std::unique_ptr<app::LayoutTab>& t) {
            return t && t->group_id == group.id;
        });
    });
}

bool StepTabSlideAnimations(AppState& state, SlideClock::time_point now) {
    TabSlideTables& slides = state.tabStrip.slides;
    // The step that removes the last slide still returns true, so the resting position gets drawn;
    // the call after it finds the tables empty and returns false.
    if (slides.Empty() && slides.tabOffsets.empty() && slides.groupOffsets.empty()) return false;
    std::unordered_set<uint64_t> liveTabs;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (tab) liveTabs.insert(tab->serial);
    }
    std::unordered_set<int32_t> liveGroups;
    for (const app::TabGroup& group : state.tabs.groups) liveGroups.insert(group.id);

    // Serves tabs and groups alike, as only the key type differs. It erases while iterating, so
    // the iterator is advanced either by erase or by the increment at the end.
    const auto advance = [now](auto& slideMap, auto& offsetMap, const auto& live) {
        for (auto it = slideMap.begin(); it != slideMap.end();) {
            const double elapsedMs = std::chrono::duration<double, std::milli>(now - it->second.start).count();
            // A slide without a positive duration counts as finished, which also avoids dividing
            // by zero.
            const double t = it->second.durationMs > 0 ? elapsedMs / it->second.durationMs : 1.0;
            if (!live.contains(it->first) || t >= 1.0) {
                offsetMap.erase(it->first);
                it = slideMap.erase(it);
                continue;
            }
            // The offset is worked out from the start value at each step, so uneven ticks add no
            // error. A slide from 1 over 150 ms stands at 0.5 after 75 ms. A `now` earlier than
            // the start is treated as the start.
            offsetMap[it->first] = (1.0f - EaseInOutQuad(static_cast<float>(std::max(t, 0.0)))) * it->second.startOffset;
            ++it;
        }
        std::erase_if(offsetMap, [&](const auto& entry) { return !live.contains(entry.first); });
    };
    advance(slides.tabSlides, slides.tabOffsets, liveTabs);
    advance(slides.groupSlides, slides.groupOffsets, liveGroups);
    return true;
}

bool StepTabSlideAnimations(AppState& state) { return StepTabSlideAnimations(state, SlideClock::now()); }

bool HasTabSlides(const AppState& state) { return !state.tabStrip.slides.Empty(); }

int32_t TabAtStripPosition(const AppState& state, int32_t position) {
    const size_t n = state.tabs.tabs.size();
    if (position < 0 || static_cast<size_t>(position) >= n) return -1;
    const std::vector<int32_t>& order = state.tabStrip.order;
    // With the order {0, 2, 1}, position 1 shows tab 2. An order that no longer fits the strip is
    // ignored and the position is its own index.
    if (state.pointer.parts.tabDragging && IsPermutation(order, n)) return order[static_cast<size_t>(position)];
    return position;
}

void ApplyTabStripDrag(ui::WindowViewModel& vm, const AppState& state) {
    const app::WindowTabs& tabs = state.tabs;
    const TabStripDrag& drag = state.tabStrip;
    const size_t n = tabs.tabs.size();
    if (vm.tabs.size() != n) return;
    // Offsets are entered while the entries are still in layout order, so that each one travels
    // with its entry when the list is reordered below.
    for (size_t i = 0; i < n; ++i) {
        vm.tabs[i].slide_offset = tabs.tabs[i] ? TabOffsetOf(drag.slides, tabs.tabs[i]->serial) : 0.0f;
    }
    for (ui::TabGroupEntry& group : vm.tab_groups) group.slide_offset = GroupOffsetOf(drag.slides, group.group_id);

    // Past this point only a running drag matters. The offsets above are set in either case,
    // because settle slides go on after the release.
    if (!state.pointer.parts.tabDragging || !IsPermutation(drag.order, n)) return;
    std::vector<ui::TabStripEntry> shown;
    shown.reserve(n);
    for (const int32_t index : drag.order) shown.push_back(std::move(vm.tabs[static_cast<size_t>(index)]));
    vm.tabs = std::move(shown);
    // Indices into the tab list must follow the reorder: with the order {0, 2, 1} and layout tab 2
    // active, the view model's active tab becomes 1. The progress index is translated the same
    // way, and a negative one is left alone.
    const auto active = std::find(drag.order.begin(), drag.order.end(), static_cast<int32_t>(tabs.active_tab));
    if (active != drag.order.end()) vm.active_tab = static_cast<int32_t>(active - drag.order.begin());
    if (vm.tab_progress_index >= 0) {
        const auto progress = std::find(drag.order.begin(), drag.order.end(), vm.tab_progress_index);
        vm.tab_progress_index = progress != drag.order.end() ? static_cast<int32_t>(progress - drag.order.begin()) : -1;
    }
    // The block is given in display positions, matching the reordered list, and its offset is the
    // left edge in client pixels rather than a distance from its slot.
    vm.tab_drag_first = drag.blockFirst;
    vm.tab_drag_count = drag.blockCount;
    vm.tab_drag_offset = drag.currentLeft;
    vm.tab_drag_group = drag.groupDrag;
}

}  // namespace quorl
