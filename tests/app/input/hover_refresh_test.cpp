// The window's hover state from a hit, and its refresh from the cursor without a mouse message,
// driven through cursor functions of the test's own.

#include "app/input/hover_refresh.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "app/window/app_state.h"
#include "ui/view_model/hit_result.h"

namespace quorl {
namespace {

// Window handles that only the test's cursor functions hand out; nothing else reads them.
const HWND kWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7110));
// Differs from kWindow, so a cursor reported over it lies outside the window that the state
// belongs to.
const HWND kOtherWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7220));

// These are globals because the cursor services are plain function pointers and can carry no state
// of their own. SetUp sets both again before a test runs.
HWND g_under = nullptr;
HWND g_capture = nullptr;

// Reports one fixed point with success, so what a refresh does here depends on g_under, g_capture
// and the state.
BOOL WINAPI CursorAt(LPPOINT point) {
    *point = POINT{400, 300};
    return TRUE;
}
HWND WINAPI WindowUnder(POINT) { return g_under; }
// Leaves the point as it is: kWindow is no real window, so screen and client coordinates are
// simply the same here.
BOOL WINAPI ToClient(HWND, LPPOINT) { return TRUE; }
HWND WINAPI CaptureHolder() { return g_capture; }

const CursorServices kServices{&CursorAt, &WindowUnder, &ToClient, &CaptureHolder};

ui::HitResult Hit(ui::ElementId element, int32_t index, int32_t sub_index = -1, int32_t pane = 0) {
    ui::HitResult hit;
    hit.element = element;
    hit.index = index;
    hit.sub_index = sub_index;
    hit.pane = pane;
    return hit;
}

class HoverRefreshTest : public testing::Test {
protected:
    void SetUp() override {
        // The cursor starts over another window, so a refresh that is not held back clears the
        // hover. The press and drag cases need this: with the cursor on the row, an unchanged
        // hover would prove nothing.
        g_under = kOtherWindow;
        g_capture = nullptr;
        state_.hwnd = kWindow;
        // A row of pane 0 is hovered, with its tooltip waiting.
        ASSERT_TRUE(ApplyHover(state_, Hit(ui::ElementId::Item, 4), POINT{400, 300}));
        // Set after ApplyHover, because leaving a row drops its waiting tooltip.
        state_.hover.pending_tooltip = L"f004";
    }

    void ExpectRowStillHovered() {
        EXPECT_EQ(state_.hover.row, 4);
        EXPECT_EQ(state_.hover.element, ui::ElementId::Item);
        EXPECT_EQ(state_.hover.index, 4);
        EXPECT_EQ(state_.hover.pending_tooltip, L"f004");
    }

    AppState state_;
};

// The steps share one state, so each expected change is relative to the step before. The star
// button keeps row 4 and still counts as a change, because the element differs.
TEST_F(HoverRefreshTest, AHitBecomesTheHoverAndReportsWhatChanged) {
    const struct {
        const char* name;
        ui::HitResult hit;
        bool changed;
        int32_t row;
        int32_t breadcrumb;
        // A scroll bar hit tells its bar by sub_index: 2 sets this flag, 1 does not.
        bool sidebar_bar;
    } steps[] = {
        {"the same row", Hit(ui::ElementId::Item, 4), false, 4, -1, false},
        {"the row's star button", Hit(ui::ElementId::ItemStar, 4), true, 4, -1, false},
        {"the same row in the other pane", Hit(ui::ElementId::ItemMore, 4, -1, 1), true, 4, -1, false},
        {"a breadcrumb segment", Hit(ui::ElementId::BreadcrumbSegment, 2, -1, -1), true, -1, 2, false},
        {"the sidebar's scroll bar", Hit(ui::ElementId::Scrollbar, 0, 2, -1), true, -1, -1, true},
        {"a pane's scroll bar", Hit(ui::ElementId::Scrollbar, 0, 1, -1), true, -1, -1, false},
        {"the free space of a pane", Hit(ui::ElementId::PaneBackground, -1), true, -1, -1, false},
        {"the free space again", Hit(ui::ElementId::PaneBackground, -1), false, -1, -1, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The first step changes nothing and returns false, yet the last point must move from
        // SetUp's (400, 300) to (10, 20).
        EXPECT_EQ(ApplyHover(state_, step.hit, POINT{10, 20}), step.changed);
        EXPECT_EQ(state_.hover.element, step.hit.element);
        EXPECT_EQ(state_.hover.row, step.row);
        EXPECT_EQ(state_.hover.breadcrumb, step.breadcrumb);
        EXPECT_EQ(state_.hover.sidebar_bar, step.sidebar_bar);
        // The row's start time is non-zero exactly while a row is hovered.
        EXPECT_EQ(state_.hover.row_since != 0, step.row >= 0);
        EXPECT_EQ(state_.hover.last_point.x, 10);
        EXPECT_EQ(state_.hover.last_point.y, 20);
    }
    EXPECT_TRUE(state_.hover.pending_tooltip.empty()) << "the tooltip of a row goes with the row";
}

TEST_F(HoverRefreshTest, APressOrDragHoldingThePointerLeavesTheHoverAlone) {
    const struct {
        const char* name;
        // Called with true to start the hold and with false to undo it, so one entry covers both
        // directions.
        std::function<void(AppState&, bool)> hold;
    } cases[] = {
        {"the capture is held", [](AppState&, bool on) { g_capture = on ? kWindow : nullptr; }},
        {"a row press", [](AppState& s, bool on) { s.pointer.row.pressed = on; }},
        {"a press on empty space", [](AppState& s, bool on) { s.pointer.empty.pressed = on; }},
        {"a marquee", [](AppState& s, bool on) { s.pointer.empty.marqueeActive = on; }},
        {"a tab drag", [](AppState& s, bool on) { s.pointer.parts.tabDragging = on; }},
        {"a scroll bar drag", [](AppState& s, bool on) { s.pointer.parts.scrollbarDrag = on; }},
        {"a sidebar scroll bar drag", [](AppState& s, bool on) { s.pointer.parts.sidebarScrollbarDrag = on; }},
        {"a column resize", [](AppState& s, bool on) { s.pointer.parts.columnResize = on; }},
        {"a column view divider drag", [](AppState& s, bool on) { s.column_divider_drag = on; }},
        {"a column view thumb drag", [](AppState& s, bool on) { s.column_thumb_drag = on; }},
        {"a pane splitter drag", [](AppState& s, bool on) { s.pointer.parts.paneSplitterDrag = on; }},
        {"a details splitter drag", [](AppState& s, bool on) { s.pointer.parts.detailsSplitterDrag = on; }},
        {"a screenshot run", [](AppState& s, bool on) { s.launch.shot = on; }},
        {"no window", [](AppState& s, bool on) { s.hwnd = on ? nullptr : kWindow; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold(state_, true);
        EXPECT_FALSE(RefreshHoverFromCursor(state_, kServices));
        ExpectRowStillHovered();
        // Undone before the next case; a hold left on would keep the refresh back and hide a
        // condition that does not work.
        c.hold(state_, false);
    }
    // With nothing held the same refresh does clear it: the cases above were held back, not idle.
    EXPECT_TRUE(RefreshHoverFromCursor(state_, kServices));
}

TEST_F(HoverRefreshTest, ACursorOverAnotherWindowClearsTheRowHoverOnce) {
    g_under = kOtherWindow;
    EXPECT_TRUE(RefreshHoverFromCursor(state_, kServices));
    EXPECT_EQ(state_.hover.row, -1);
    EXPECT_EQ(state_.hover.row_pane, -1);
    EXPECT_EQ(state_.hover.row_since, 0u);
    EXPECT_EQ(state_.hover.element, ui::ElementId::None);
    EXPECT_TRUE(state_.hover.pending_tooltip.empty());
    // The second refresh finds no hover left to clear, so it reports no change although the cursor
    // is still outside.
    EXPECT_FALSE(RefreshHoverFromCursor(state_, kServices));
}

}  // namespace
}  // namespace quorl
