// The placement rules of top-level windows, on fixture monitors: a work area with a taskbar on
// the left, a second monitor, a monitor that is gone.

#include "app/window/window_rects.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "tests/app/fixture_monitors.h"

// Printed by gtest when a comparison fails.
static bool operator==(const RECT& a, const RECT& b) {
    // RECT is declared in the global namespace, so this operator and the next stand there too:
    // gtest's templates find them only through the argument's own namespace.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    // Prints both corners, for example (48, 0)-(748, 600).
    return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace quorl {
namespace {

using test::FixtureMonitors;

// The rectangle moves by the offset both ways and stays there if it still fits. In the second row
// the right edge would reach 1900 + 48 = 1948, beyond 1920, so the window goes to the corner (48,
// 0) with its size of 700 by 600 kept.
TEST(WindowRectsTest, CascadeInsideAWorkArea) {
    const RECT work{48, 0, 1920, 1040};
    const struct {
        const char* name;
        RECT rect;
        RECT area;
        int offset;
        RECT expected;
    } rows[] = {
        {"fits: moved by the offset", {100, 100, 900, 700}, work, 48, {148, 148, 948, 748}},
        {"crosses the right edge: at the corner, same size", {1200, 100, 1900, 700}, work, 48, {48, 0, 748, 600}},
        {"crosses the bottom edge: at the corner, same size", {100, 500, 900, 1030}, work, 32, {48, 0, 848, 530}},
        {"larger than the work area: shrunk to it at its corner", {0, 0, 3000, 2000}, work, 32, {48, 0, 1920, 1040}},
        {"empty work area: moved, size kept", {0, 0, 3000, 2000}, {0, 0, 0, 0}, 32, {32, 32, 3032, 2032}},
        {"work area without height counts as empty", {10, 10, 20, 20}, {0, 0, 100, 0}, 5, {15, 15, 25, 25}},
    };
    for (const auto& row : rows) EXPECT_EQ(CascadeRectInWorkArea(row.rect, row.area, row.offset), row.expected) << row.name;
}

// The distance from the old work area's corner is carried over to the new one: 148 - 48 = 100
// gives 1920 + 100 = 2020. The result is then pushed back inside the target, so an 800 wide window
// far to the right ends at 3840 - 800 = 3040.
TEST(WindowRectsTest, MoveBetweenWorkAreas) {
    const RECT first{0, 0, 1920, 1040};
    const RECT left_taskbar{48, 0, 1920, 1040};
    const RECT second{1920, 0, 3840, 1040};
    const RECT second_top_taskbar{1920, 40, 3840, 1080};
    const struct {
        const char* name;
        RECT rect;
        RECT from;
        RECT target;
        RECT expected;
    } rows[] = {
        {"keeps its distance from the corner", {100, 50, 900, 650}, first, second, {2020, 50, 2820, 650}},
        {"distance taken from the old corner", {148, 50, 948, 650}, left_taskbar, second, {2020, 50, 2820, 650}},
        {"distance kept from the new corner too", {100, 50, 900, 650}, first, second_top_taskbar,
         {2020, 90, 2820, 690}},
        {"back from the second monitor", {2020, 50, 2820, 650}, second, left_taskbar, {148, 50, 948, 650}},
        {"far beyond the right and bottom: flush with them", {5000, 5000, 5800, 5600}, first, second,
         {3040, 440, 3840, 1040}},
        {"far beyond the left and top: flush with them", {-5000, -5000, -4200, -4400}, first, second,
         {1920, 0, 2720, 600}},
        {"larger than the target: limited to it", {0, 0, 2500, 1500}, first, second, {1920, 0, 3840, 1040}},
        {"target without a size: unchanged", {100, 50, 900, 650}, first, {0, 0, 0, 0}, {100, 50, 900, 650}},
    };
    for (const auto& row : rows) {
        // Only the corner of the old work area is passed on; its size plays no part in the result.
        const POINT origin{row.from.left, row.from.top};
        EXPECT_EQ(MoveRectToWorkArea(row.rect, origin, row.target), row.expected) << row.name;
    }
}

// The window starts at its own position or at the work area's corner and moves one step for as
// long as an open window has the same upper left corner. In the fourth row (48, 0) matches the
// second entry and leads to (80, 32), which is the first entry, so one pass over the list would
// miss it and stop short of (112, 64).
TEST(WindowRectsTest, CascadeAgainstOpenWindows) {
    const RECT work{48, 0, 1920, 1040};
    const struct {
        const char* name;
        RECT rect;
        // False ignores the rectangle's position and uses only its size, starting at the work
        // area's corner.
        bool keep_position;
        RECT area;
        std::vector<RECT> open;
        // Pixels moved right and down for each occupied corner. A step that would cross the work
        // area's edge goes back to its corner instead, which is why a window filling the area must
        // not be stepped forever.
        int step;
        RECT expected;
    } rows[] = {
        {"position not kept, nothing open: at the work area's corner", {500, 500, 1300, 1100}, false, work, {}, 32, {48, 0, 848, 600}},
        {"position kept where nothing starts", {500, 500, 1300, 1000}, true, work, {{48, 0, 848, 600}}, 32,
         {500, 500, 1300, 1000}},
        {"one window at the corner: one step", {0, 0, 800, 600}, false, work, {{48, 0, 848, 600}}, 32,
         {80, 32, 880, 632}},
        {"two windows in a cascade: two steps, the list scanned again", {0, 0, 800, 600}, false, work,
         {{80, 32, 900, 700}, {48, 0, 848, 600}}, 32, {112, 64, 912, 664}},
        {"a work area that sends every step back to the corner: the loop ends", {0, 0, 1872, 1040}, false, work,
         {{48, 0, 100, 100}}, 32, {48, 0, 1920, 1040}},
        {"larger than the work area: shrunk first", {0, 0, 4000, 3000}, false, work, {}, 32, {48, 0, 1920, 1040}},
        {"position kept on an open window's corner: moved as an offset in the work area", {1500, 100, 1900, 500}, true, work,
         {{1500, 100, 1600, 200}}, 32, {48, 0, 448, 400}},
        {"an empty work area: moved without a limit", {10, 10, 110, 110}, true, {0, 0, 0, 0}, {{10, 10, 20, 20}},
         32, {42, 42, 142, 142}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CascadeNewWindowRect(row.rect, row.keep_position, row.area, row.open, row.step), row.expected)
            << row.name;
    }
}

// Workspace coordinates count from the work area, so the shift is the work area's corner minus the
// monitor's. In the fifth row the first shift of 100 gives 1090 to 2930, which lies mostly on the
// second monitor; that monitor's shift of 40 down is then applied to the original rectangle,
// giving (990, 140).
TEST(WindowRectsTest, WorkspaceRectanglesTurnIntoScreenRectangles) {
    const struct {
        const char* name;
        // Each monitor is its full rectangle, then its work area; a third value of true makes
        // reading it fail.
        std::vector<FixtureMonitors::Monitor> monitors;
        RECT rect;
        RECT expected;
    } rows[] = {
        {"taskbar at the bottom: no shift", {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}, {100, 100, 900, 700},
         {100, 100, 900, 700}},
        {"taskbar on the left: shifted right by its width", {{{0, 0, 1920, 1080}, {48, 0, 1920, 1080}}},
         {100, 100, 900, 700}, {148, 100, 948, 700}},
        {"taskbar at the top: shifted down by its height", {{{0, 0, 1920, 1080}, {0, 40, 1920, 1080}}},
         {100, 100, 900, 700}, {100, 140, 900, 740}},
        {"saved on a monitor that is gone: the nearest monitor's shift", {{{0, 0, 1920, 1080}, {48, 0, 1920, 1080}}},
         {2100, 100, 2900, 700}, {2148, 100, 2948, 700}},
        {"the shift carries it onto another monitor: that monitor's shift",
         {{{0, 0, 1920, 1080}, {100, 0, 1920, 1080}}, {{1920, 0, 3840, 1080}, {1920, 40, 3840, 1080}}},
         {990, 100, 2830, 700}, {990, 140, 2830, 740}},
        {"the monitor cannot be read: unchanged", {{{0, 0, 1920, 1080}, {48, 0, 1920, 1080}, true}},
         {100, 100, 900, 700}, {100, 100, 900, 700}},
        {"the second monitor cannot be read: the first one's shift",
         {{{0, 0, 1920, 1080}, {100, 0, 1920, 1080}}, {{1920, 0, 3840, 1080}, {1920, 40, 3840, 1080}, true}},
         {990, 100, 2830, 700}, {1090, 100, 2930, 700}},
    };
    for (const auto& row : rows) {
        // Has to stay alive until the check below, because the function under test asks for the
        // monitors during the call.
        FixtureMonitors monitors(row.monitors);
        EXPECT_EQ(WorkspaceRectToScreen(row.rect), row.expected) << row.name;
    }
}

// An empty result means the default size fits and the system chooses the place. Otherwise the
// window starts at the work area's corner and each side is limited on its own: with a work area
// from 48 to 1280 and 0 to 1024, 1600 by 960 becomes 1232 by 960.
TEST(WindowRectsTest, ADefaultSizedWindowFitsThePrimaryWorkArea) {
    const struct {
        const char* name;
        std::vector<FixtureMonitors::Monitor> monitors;
        int width, height;
        std::optional<RECT> expected;
    } rows[] = {
        {"fits: the system places it", {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}, 1600, 960, std::nullopt},
        {"exactly the work area: the system places it", {{{0, 0, 1600, 1000}, {0, 40, 1600, 1000}}}, 1600, 960,
         std::nullopt},
        {"a 1280 x 800 screen: the work area, not more", {{{0, 0, 1280, 800}, {0, 0, 1280, 800}}}, 1600, 960,
         RECT{0, 0, 1280, 800}},
        {"too tall only: at the corner, the width kept", {{{0, 0, 1920, 900}, {0, 0, 1920, 860}}}, 1600, 960,
         RECT{0, 0, 1600, 860}},
        {"a taskbar on the left: from its right edge", {{{0, 0, 1280, 1024}, {48, 0, 1280, 1024}}}, 1600, 960,
         RECT{48, 0, 1280, 960}},
        {"the primary monitor, not the second one", {{{0, 0, 1280, 800}, {0, 0, 1280, 760}}, {{1280, 0, 3840, 1440}, {1280, 0, 3840, 1440}}},
         1600, 960, RECT{0, 0, 1280, 760}},
        {"the monitor cannot be read: the system places it", {{{0, 0, 1280, 800}, {0, 0, 1280, 800}, true}}, 1600,
         960, std::nullopt},
    };
    for (const auto& row : rows) {
        FixtureMonitors monitors(row.monitors);
        const std::optional<RECT> fitted = FitDefaultWindowToWorkArea(row.width, row.height);
        // Fatal, so that the row's expected value is read only when both sides have one.
        ASSERT_EQ(fitted.has_value(), row.expected.has_value()) << row.name;
        if (fitted) {
            EXPECT_EQ(*fitted, *row.expected) << row.name;
        }
    }
}

TEST(WindowRectsTest, OffsetBetweenOriginsAndTheCascadeOffset) {
    // A monitor's corner to its work area's: a taskbar on the left, one at the top of a second
    // monitor, and a work area left of and above its monitor's corner.
    EXPECT_EQ(OffsetRectBetweenOrigins({10, 20, 30, 40}, {0, 0}, {48, 0}), (RECT{58, 20, 78, 40}));
    // The rectangle moves by the second origin minus the first, here (0, 40); where the monitors
    // lie cancels out.
    EXPECT_EQ(OffsetRectBetweenOrigins({10, 20, 30, 40}, {1920, 0}, {1920, 40}), (RECT{10, 60, 30, 80}));
    EXPECT_EQ(OffsetRectBetweenOrigins({10, 20, 30, 40}, {100, 100}, {0, 0}), (RECT{-90, -80, -70, -60}));
    // 32 pixels times the scale, rounded: 1.1 gives 35.2 and so 35. A scale of zero or less is
    // taken as 1, so the offset is never zero and a cascade always moves on.
    const struct {
        const char* name;
        float scale;
        int expected;
    } rows[] = {
        {"100 %", 1.0f, 32}, {"125 %", 1.25f, 40}, {"150 %", 1.5f, 48},
        {"175 %: rounded", 1.75f, 56}, {"zero counts as 1", 0.0f, 32}, {"negative counts as 1", -2.0f, 32},
        {"rounded to nearest", 1.1f, 35},
    };
    for (const auto& row : rows) EXPECT_EQ(CascadeOffset(row.scale), row.expected) << row.name;
}

}  // namespace
}  // namespace quorl
