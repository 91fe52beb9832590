// The peek of the collapsed sidebar and the sidebar toggle, on a window state without a window: the
// rest on the rail, the 450 ms before the peek shows, what ends it, and the toggle's animation.

#include "app/panes/window_ops/sidebar_peek.h"

#include <gtest/gtest.h>

#include "app/window/app_state.h"
#include "app/input/hover_refresh.h"
#include "app/panes/window_ops/pane_commands.h"
#include "tests/support/frame_colours.h"

namespace quorl {
namespace {

using quorl::test::AnimationsOn;

// Where the fake cursor is, in client pixels (no window: screen and client coincide).
POINT g_cursor{};
BOOL WINAPI FakeCursorPos(LPPOINT point) {
    *point = g_cursor;
    return TRUE;
}
BOOL WINAPI FakeScreenToClient(HWND, LPPOINT) { return TRUE; }

CursorServices FakeCursor() {
    CursorServices cursor;
    cursor.getCursorPos = &FakeCursorPos;
    cursor.screenToClient = &FakeScreenToClient;
    return cursor;
}

class SidebarPeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_.settings.persistent = false;
        state_.compositor.width = 1280;
        state_.compositor.height = 800;
        state_.renderer.animationsQuery = &AnimationsOn;
        state_.settings.sidebar_collapsed = true;
        state_.renderer.SetSidebarCollapsed(true, false);
        g_cursor = POINT{20, 300};
    }

    // The pointer comes to rest on the rail; the tick at which it did.
    uint64_t RestOnRail() {
        TrackSidebarPeek(state_, 20, 300);
        return state_.sidebarPeekHoverTick;
    }

    AppState state_;
    const CursorServices cursor_ = FakeCursor();
};

TEST_F(SidebarPeekTest, ShowsAfterTheRestOf450Ms) {
    const uint64_t since = RestOnRail();
    ASSERT_NE(since, 0u);
    // Moving on the rail keeps the rest's start.
    TrackSidebarPeek(state_, 30, 400);
    EXPECT_EQ(state_.sidebarPeekHoverTick, since);

    EXPECT_FALSE(UpdateSidebarPeek(state_, since + 449, cursor_));
    EXPECT_FALSE(state_.renderer.sidebarPeekOpen);
    EXPECT_TRUE(UpdateSidebarPeek(state_, since + 450, cursor_));
    EXPECT_TRUE(state_.renderer.sidebarPeekOpen);
    EXPECT_TRUE(SidebarPeekShown(state_));
    EXPECT_EQ(state_.sidebarPeekHoverTick, 0u);
    EXPECT_FALSE(UpdateSidebarPeek(state_, since + 900, cursor_));
}

TEST_F(SidebarPeekTest, NoPeekWhenTheCursorLeftTheRailOrTheWindowIsNarrow) {
    uint64_t since = RestOnRail();
    g_cursor = POINT{300, 300};
    EXPECT_FALSE(UpdateSidebarPeek(state_, since + 450, cursor_));
    EXPECT_FALSE(state_.renderer.sidebarPeekOpen);
    EXPECT_EQ(state_.sidebarPeekHoverTick, 0u) << "the rest ended";

    // Off the rail the rest does not start; above the title bar's bottom neither.
    TrackSidebarPeek(state_, 60, 300);
    EXPECT_EQ(state_.sidebarPeekHoverTick, 0u);
    TrackSidebarPeek(state_, 20, state_.renderer.titleBarHeight - 1);
    EXPECT_EQ(state_.sidebarPeekHoverTick, 0u);
    since = RestOnRail();
    ASSERT_NE(since, 0u);
    TrackSidebarPeek(state_, 200, 300);
    EXPECT_EQ(state_.sidebarPeekHoverTick, 0u) << "leaving the rail ends the rest";

    // Below 900 DIP the rail is the window's only sidebar.
    state_.compositor.width = 899;
    EXPECT_FALSE(CanPeekSidebar(state_));
    TrackSidebarPeek(state_, 20, 300);
    EXPECT_EQ(state_.sidebarPeekHoverTick, 0u);
    state_.compositor.width = 900;
    EXPECT_TRUE(CanPeekSidebar(state_));

    // A rest that began in a wide window shows nothing once the window has become too narrow.
    state_.compositor.width = 1280;
    since = RestOnRail();
    ASSERT_NE(since, 0u);
    state_.compositor.width = 899;
    EXPECT_FALSE(UpdateSidebarPeek(state_, since + 450, cursor_));
    EXPECT_FALSE(state_.renderer.sidebarPeekOpen);
    state_.compositor.width = 1280;

    // An expanded sidebar has nothing to peek.
    state_.settings.sidebar_collapsed = false;
    EXPECT_FALSE(CanPeekSidebar(state_));
}

// The 900 DIP are measured at the window's scale: at 150 % a window needs 1350 pixels.
TEST_F(SidebarPeekTest, TheNarrowestWindowThatPeeksIs900Dip) {
    const struct {
        float scale;
        int width;
        bool peeks;
    } cases[] = {{1.0f, 899, false}, {1.0f, 900, true}, {1.5f, 1349, false}, {1.5f, 1350, true}, {1.5f, 900, false}};
    for (const auto& c : cases) {
        state_.renderer.SetDpiScale(c.scale);
        state_.compositor.width = c.width;
        g_cursor = POINT{static_cast<LONG>(20 * c.scale), static_cast<LONG>(300 * c.scale)};
        TrackSidebarPeek(state_, static_cast<float>(g_cursor.x), static_cast<float>(g_cursor.y));
        const uint64_t since = state_.sidebarPeekHoverTick;
        EXPECT_EQ(since != 0, c.peeks) << c.width << " px at " << c.scale;
        EXPECT_EQ(UpdateSidebarPeek(state_, since + 450, cursor_), c.peeks) << c.width << " px at " << c.scale;
        CancelSidebarPeek(state_);
    }
}

TEST_F(SidebarPeekTest, EndsRightOfTheExpandedSidebarAndOnLeavingTheWindow) {
    const uint64_t since = RestOnRail();
    ASSERT_TRUE(UpdateSidebarPeek(state_, since + 450, cursor_));
    state_.sidebarScroll = 40;
    const float edge = state_.renderer.ExpandedSidebarWidth(1280) + 12;
    TrackSidebarPeek(state_, edge, 300);
    EXPECT_TRUE(state_.renderer.sidebarPeekOpen) << "12 DIP of slack";
    TrackSidebarPeek(state_, edge + 1, 300);
    EXPECT_FALSE(state_.renderer.sidebarPeekOpen);
    EXPECT_FLOAT_EQ(state_.sidebarScroll, 0.0f);

    const uint64_t again = RestOnRail();
    ASSERT_TRUE(UpdateSidebarPeek(state_, again + 450, cursor_));
    state_.sidebarScroll = 40;
    CancelSidebarPeek(state_);
    EXPECT_FALSE(state_.renderer.sidebarPeekOpen);
    EXPECT_FLOAT_EQ(state_.sidebarScroll, 0.0f);
    EXPECT_EQ(state_.sidebarPeekHoverTick, 0u);
}

TEST_F(SidebarPeekTest, ToggleAnimatesUnlessThePeekShows) {
    // Expanding from the rail animates.
    ToggleSidebarCollapsed(state_);
    EXPECT_FALSE(state_.settings.sidebar_collapsed);
    EXPECT_TRUE(state_.renderer.collapseAnimating);
    state_.renderer.AdvanceSidebarCollapse(state_.renderer.collapseStartMs + 200);
    EXPECT_FLOAT_EQ(state_.renderer.SidebarWidth(1280), 224.0f);

    // Collapsing again animates too.
    ToggleSidebarCollapsed(state_);
    EXPECT_TRUE(state_.settings.sidebar_collapsed);
    EXPECT_TRUE(state_.renderer.collapseAnimating);
    state_.renderer.AdvanceSidebarCollapse(state_.renderer.collapseStartMs + 200);
    EXPECT_FLOAT_EQ(state_.renderer.SidebarWidth(1280), 48.0f);

    // The peek already shows the sidebar expanded: keeping it is not animated, and the peek is over.
    const uint64_t since = RestOnRail();
    ASSERT_TRUE(UpdateSidebarPeek(state_, since + 450, cursor_));
    ToggleSidebarCollapsed(state_);
    EXPECT_FALSE(state_.settings.sidebar_collapsed);
    EXPECT_FALSE(state_.renderer.collapseAnimating);
    EXPECT_FALSE(state_.renderer.sidebarPeekOpen);
    EXPECT_FLOAT_EQ(state_.renderer.SidebarWidth(1280), 224.0f);
}

}  // namespace
}  // namespace quorl
