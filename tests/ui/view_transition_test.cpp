// Items during a view-mode transition: where each stands, how far it has come and how visible it is,
// with the stagger of later items and the entrance of items that were not shown before.

#include "ui/renderer/view_transition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl::ui {
namespace {

// Every edge of the item and of the icon differs between the old and the new layout, and the icon
// grows from 16x16 to 80x80, so an edge that is not interpolated shows up as a mismatch.
constexpr D2D1_RECT_F kOldItem{0, 0, 100, 20};
constexpr D2D1_RECT_F kOldIcon{4, 2, 20, 18};
constexpr D2D1_RECT_F kNewItem{200, 100, 300, 220};
constexpr D2D1_RECT_F kNewIcon{210, 110, 290, 190};

void ExpectRect(const D2D1_RECT_F& actual, const D2D1_RECT_F& expected, const char* what) {
    EXPECT_NEAR(actual.left, expected.left, 1e-3) << what;
    EXPECT_NEAR(actual.top, expected.top, 1e-3) << what;
    EXPECT_NEAR(actual.right, expected.right, 1e-3) << what;
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-3) << what;
}

// Each edge moves on its own, so position and size change together: from kOldItem to kNewItem, p =
// 0.5 gives {100, 50, 200, 120}.
D2D1_RECT_F Between(const D2D1_RECT_F& a, const D2D1_RECT_F& b, float p) {
    return {a.left + (b.left - a.left) * p, a.top + (b.top - a.top) * p, a.right + (b.right - a.right) * p,
            a.bottom + (b.bottom - a.bottom) * p};
}

// The spring at t, normalised to reach 1 at t = 1.
float Spring(float t) { return (1 - std::exp(-7 * t) * (1 + 7 * t)) / (1 - 8 * std::exp(-7.0f)); }

// Only key 7 gets a start entry, so the tests below use 7 for a known item and 8 for a new one.
ViewTransition Running(float elapsed) {
    ViewTransition transition;
    transition.animating = true;
    transition.elapsedMs = elapsed;
    transition.start[7] = {kOldItem, kOldIcon};
    return transition;
}

TEST(ViewTransitionTest, WithoutATransitionEveryItemIsAtItsPlace) {
    ViewTransition idle;
    // The start entry must have no effect while nothing animates.
    idle.start[7] = {kOldItem, kOldIcon};
    const ItemTransitionSample sample = idle.InterpolateItem(7, kNewItem, kNewIcon, 0, 12);
    EXPECT_FALSE(sample.running);
    EXPECT_FALSE(sample.newItem);
    EXPECT_FLOAT_EQ(sample.progress, 1);
    EXPECT_FLOAT_EQ(sample.opacity, 1);
    ExpectRect(sample.itemRect, kNewItem, "item");
    ExpectRect(sample.iconRect, kNewIcon, "icon");
    ExpectRect(sample.outgoingIconRect, kNewIcon, "outgoing");
}

TEST(ViewTransitionTest, AKnownItemMovesFromItsOldPlaceOnTheSpring) {
    struct Case {
        const char* name;
        float elapsed;
        int32_t ordinal;
        float t;
    };
    // t is the time since the item's own start, divided by 400 ms. Each ordinal adds 6 ms of
    // delay, up to 90 ms: ordinal 2 at 212 ms gives (212 - 12) / 400 = 0.5, and ordinal 19 at 290
    // ms gives (290 - 90) / 400 = 0.5. A negative time, such as 50 - 90, counts as 0.
    const Case cases[] = {
        {"at the start", 0, 0, 0},          {"a quarter of the way", 100, 0, 0.25f},
        {"half way", 200, 0, 0.5f},          {"the third item starts 12 ms later", 212, 2, 0.5f},
        {"a negative ordinal waits for no one", 200, -3, 0.5f},
        {"the 20th item waits 90 ms, not 114", 290, 19, 0.5f},
        {"still waiting", 50, 19, 0},        {"at 400 ms the first item is there", 400, 0, 1},
    };
    for (const Case& c : cases) {
        const ItemTransitionSample sample = Running(c.elapsed).InterpolateItem(7, kNewItem, kNewIcon, c.ordinal, 12);
        const float p = Spring(c.t);
        EXPECT_NEAR(sample.progress, p, 1e-5) << c.name;
        // An item that still waits for its turn counts as running too, with progress 0.
        EXPECT_EQ(sample.running, c.t < 1) << c.name;
        EXPECT_FALSE(sample.newItem) << c.name;
        EXPECT_FLOAT_EQ(sample.opacity, 1) << c.name;
        ExpectRect(sample.itemRect, Between(kOldItem, kNewItem, p), c.name);
        ExpectRect(sample.iconRect, Between(kOldIcon, kNewIcon, p), c.name);
        // The outgoing icon stays at its old place for the whole move, even at t = 1.
        ExpectRect(sample.outgoingIconRect, kOldIcon, c.name);
    }
    EXPECT_FLOAT_EQ(Spring(1), 1);
    // At 490 ms every item, however late it started, is at its new place.
    for (const int32_t ordinal : {0, 14, 15, 100}) {
        // 490 is the longest delay plus the duration, 90 + 400. Ordinal 14 waits 84 ms; 15 is the
        // first to reach the cap.
        const ItemTransitionSample done = Running(490).InterpolateItem(7, kNewItem, kNewIcon, ordinal, 12);
        EXPECT_FALSE(done.running) << ordinal;
        ExpectRect(done.itemRect, kNewItem, "done");
    }
    // One millisecond earlier, ordinal 15 has had only 399 of its 400 ms.
    EXPECT_TRUE(Running(489).InterpolateItem(7, kNewItem, kNewIcon, 15, 12).running);
}

TEST(ViewTransitionTest, ANewItemFadesInAndRisesByTheSlide) {
    const ItemTransitionSample start = Running(0).InterpolateItem(8, kNewItem, kNewIcon, 0, 12);
    EXPECT_TRUE(start.newItem);
    EXPECT_FLOAT_EQ(start.opacity, 0);
    ExpectRect(start.itemRect, {200, 112, 300, 232}, "12 px lower at the start");
    ExpectRect(start.iconRect, {210, 122, 290, 202}, "icon too");
    ExpectRect(start.outgoingIconRect, start.iconRect, "no old icon: the moving one");

    const ItemTransitionSample half = Running(200).InterpolateItem(8, kNewItem, kNewIcon, 0, 12);
    const float p = Spring(0.5f);
    EXPECT_NEAR(half.opacity, p, 1e-5);
    // Spring(0.5) is about 0.870, so about 1.55 of the 12 px remain and the top stands near
    // 101.55.
    EXPECT_NEAR(half.itemRect.top, 100 + (1 - p) * 12, 1e-3);
    EXPECT_NEAR(half.iconRect.bottom, 190 + (1 - p) * 12, 1e-3);
    EXPECT_FLOAT_EQ(half.itemRect.left, 200);
}

}  // namespace
}  // namespace quorl::ui
