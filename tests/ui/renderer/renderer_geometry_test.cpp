// The renderer's device-free geometry: metrics, the bands of the window and their widths.

#include "ui/renderer/main_renderer.h"

#include <gtest/gtest.h>

#include "tests/ui/renderer/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

// GoogleTest builds a new fixture for each test, so the first block reads the defaults of an
// untouched renderer. The values after SetDpiScale are these times the scale, e.g. a 48 title bar
// becomes 72 at 1.5.
TEST_F(RendererGeometryTest, MetricsFollowTheScale) {
    EXPECT_FLOAT_EQ(renderer_.titleBarHeight, 48.0f);
    EXPECT_FLOAT_EQ(renderer_.toolbarHeight, 88.0f);
    EXPECT_FLOAT_EQ(renderer_.statusBarHeight, 28.0f);
    EXPECT_FLOAT_EQ(renderer_.paneHeaderHeight, 40.0f);
    EXPECT_FLOAT_EQ(renderer_.columnHeaderHeight, 32.0f);
    EXPECT_FLOAT_EQ(renderer_.outerMargin, 4.0f);
    EXPECT_FLOAT_EQ(renderer_.nameInset, 4.0f);
    EXPECT_FLOAT_EQ(renderer_.rowHeight, 34.0f);

    renderer_.SetDpiScale(1.5f);
    EXPECT_FLOAT_EQ(renderer_.titleBarHeight, 72.0f);
    EXPECT_FLOAT_EQ(renderer_.toolbarHeight, 132.0f);
    EXPECT_FLOAT_EQ(renderer_.statusBarHeight, 42.0f);
    EXPECT_FLOAT_EQ(renderer_.paneHeaderHeight, 60.0f);
    EXPECT_FLOAT_EQ(renderer_.columnHeaderHeight, 48.0f);
    EXPECT_FLOAT_EQ(renderer_.outerMargin, 6.0f);
    EXPECT_FLOAT_EQ(renderer_.rowHeight, 51.0f);
    EXPECT_FLOAT_EQ(renderer_.sidebarWidthPx, 336.0f);
    EXPECT_FLOAT_EQ(renderer_.painter.scale, 1.5f);

    // Vertical tabs halve the toolbar to 44 DIP at once, 66 px at 1.5. The later change to scale
    // 1.0 gives 44, not 88, so the mode has to survive a rescale.
    renderer_.SetVerticalTabs(true);
    EXPECT_FLOAT_EQ(renderer_.toolbarHeight, 66.0f);
    renderer_.SetDpiScale(1.0f);
    EXPECT_FLOAT_EQ(renderer_.toolbarHeight, 44.0f);
}

TEST_F(RendererGeometryTest, PickerUsesItsOwnBands) {
    // Both flags are set first because the picker layout has to clear them. Its two arguments are
    // DIPs: at scale 2, 40 and 56 become 80 and 112.
    renderer_.SetVerticalTabs(true);
    renderer_.detailsPaneShown = true;
    renderer_.SetDpiScale(2.0f);
    renderer_.ConfigurePickerLayout(40.0f, 56.0f);
    EXPECT_FLOAT_EQ(renderer_.titleBarHeight, 80.0f);
    EXPECT_FLOAT_EQ(renderer_.statusBarHeight, 112.0f);
    // The toolbar is 44 DIP here although vertical tabs end up off, so its height does not follow
    // from that flag alone.
    EXPECT_FLOAT_EQ(renderer_.toolbarHeight, 88.0f);
    EXPECT_FALSE(renderer_.verticalTabs);
    EXPECT_FALSE(renderer_.detailsPaneShown);
}

// The setting is clamped to 24..48, and larger text adds a floor: 32 at 112 and 35 at 125. A
// setting above the floor stays, as 40 does at 125.
TEST_F(RendererGeometryTest, RowHeightSettingIsRaisedForLargerText) {
    struct Row {
        const char* name;
        int32_t setting;
        int32_t fontScale;
        float expected;
    };
    const Row rows[] = {
        {"default", 34, 100, 34}, {"small at 112", 28, 112, 32}, {"small at 125", 28, 125, 35},
        {"tall kept", 40, 125, 40}, {"below range", 10, 100, 24}, {"above range", 80, 100, 48},
        {"other scale ignored", 24, 90, 24},
    };
    for (const Row& row : rows) {
        renderer_.SetRowHeightSetting(row.setting, row.fontScale);
        EXPECT_FLOAT_EQ(renderer_.rowHeightSettingDip, row.expected) << row.name;
        // The scale is 1 here, so the row height in pixels equals the setting in DIPs.
        EXPECT_FLOAT_EQ(renderer_.rowHeight, row.expected) << row.name;
    }
}

TEST_F(RendererGeometryTest, PanesRectAtTheDefaultSize) {
    // Left is 224 + 4, top 48 + 88 + 4, right 1280 - 4 and bottom 800 - 28 - 4.
    ExpectRect(renderer_.PanesRect(1280, 800), {228, 140, 1276, 768}, "details off");
    renderer_.detailsPaneShown = true;
    // The details pane takes 340 and a gap of 4 from the right: 1276 - 344 = 932.
    ExpectRect(renderer_.PanesRect(1280, 800), {228, 140, 932, 768}, "details on");
    ExpectRect(renderer_.DetailsPaneRect(1280, 800), {936, 140, 1276, 768}, "details pane");
    // The sidebar starts below the title bar, at 48 + 4, and so runs alongside the toolbar.
    ExpectRect(renderer_.SidebarRect(1280, 800), {0, 52, 224, 768}, "sidebar");
}

TEST_F(RendererGeometryTest, SidebarAndDetailsWidths) {
    struct Row {
        const char* name;
        float widthDip;
        bool details;
        bool collapsed;
        float progress;
        float sidebarDip;
        float detailsDip;  // including the outer margin
    };
    const Row rows[] = {
        {"rail below 900", 899, false, false, 0, 48, 0},
        {"expanded at 900", 900, false, false, 0, 224, 0},
        {"details hidden at 999", 999, true, false, 0, 224, 0},
        {"details from 1000", 1000, true, false, 0, 224, 344},
        {"collapsed", 1280, true, true, 1, 48, 344},
        {"half way", 1280, false, false, 0.5f, 136, 0},
        {"narrow room", 920, false, false, 0, 224, 0},
    };
    for (const Row& row : rows) {
        // One renderer serves all rows, so each row sets all three fields and inherits nothing
        // from the row before.
        renderer_.detailsPaneShown = row.details;
        renderer_.sidebarCollapsed = row.collapsed;
        renderer_.collapseProgress = row.progress;
        EXPECT_FLOAT_EQ(renderer_.SidebarWidth(row.widthDip), row.sidebarDip) << row.name;
        EXPECT_FLOAT_EQ(renderer_.DetailsPaneWidth(row.widthDip), row.detailsDip) << row.name;
    }
}

TEST_F(RendererGeometryTest, LimitsLeaveRoomForThePanes) {
    renderer_.SetSidebarWidth(2000);
    EXPECT_FLOAT_EQ(renderer_.SidebarWidth(1200), 840.0f);  // w - 360
    renderer_.detailsPaneShown = true;
    renderer_.SetDetailsPaneWidthSetting(3000);
    // The details setting takes the room first; neither limit goes below its minimum.
    EXPECT_FLOAT_EQ(renderer_.MaxSidebarWidth(1200), 160.0f);
    // The sidebar is only 160 wide at this size, yet the limit stays at 300 until the stored
    // sidebar width is lowered below.
    EXPECT_FLOAT_EQ(renderer_.DetailsPaneWidthLimit(1200), 300.0f);
    EXPECT_FLOAT_EQ(renderer_.SidebarWidth(1200), 160.0f);
    renderer_.SetSidebarWidth(10);
    EXPECT_FLOAT_EQ(renderer_.sidebarWidthSettingDip, 160.0f);
    renderer_.SetDetailsPaneWidthSetting(10);
    EXPECT_FLOAT_EQ(renderer_.detailsPaneWidthSettingDip, 300.0f);
    // With the sidebar setting at its minimum, 1200 - 280 leaves 920.
    EXPECT_FLOAT_EQ(renderer_.DetailsPaneWidthLimit(1200), 1200.0f - (160 + 8 + 112));
}

TEST_F(RendererGeometryTest, PeekShowsTheExpandedWidth) {
    renderer_.sidebarCollapsed = true;
    renderer_.collapseProgress = 1;
    renderer_.sidebarPeekOpen = true;
    EXPECT_FLOAT_EQ(renderer_.SidebarRect(1280, 800).right, 224.0f);
    // The peeked sidebar lies over the panes: they still start at the rail, 48 + 4, while it
    // reaches 224.
    EXPECT_FLOAT_EQ(renderer_.PanesRect(1280, 800).left, 52.0f);
    renderer_.collapseAnimating = true;
    // A running collapse animation overrides the peek, so the width comes from the progress, here
    // 1.
    EXPECT_FLOAT_EQ(renderer_.SidebarRect(1280, 800).right, 48.0f);
    renderer_.collapseAnimating = false;
    // Below 900 DIP the rail stays at 48 even with the peek open.
    EXPECT_FLOAT_EQ(renderer_.SidebarRect(899, 800).right, 48.0f);
}

}  // namespace
}  // namespace quorl::ui
