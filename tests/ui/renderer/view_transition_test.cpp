// Items during a view-mode transition: where each stands, how far it has come and how visible it is,
// with the stagger of later items and the entrance of items that were not shown before.

#include "ui/renderer/view_transition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl::ui {
namespace {

// All four edges differ between old and new, for the item as for the icon, so an edge mixed up
// with another or left behind shows in the comparison. The icon also grows, from 16 to 80 pixels.
constexpr D2D1_RECT_F kOldItem{0, 0, 100, 20};
constexpr D2D1_RECT_F kOldIcon{4, 2, 20, 18};
constexpr D2D1_RECT_F kNewItem{200, 100, 300, 220};
constexpr D2D1_RECT_F kNewIcon{210, 110, 290, 190};

void ViewTransitionExpectRect(const D2D1_RECT_F& actual, const D2D1_RECT_F& expected, const char* what) {
    EXPECT_NEAR(actual.left, expected.left, 1e-3) << what;
    EXPECT_NEAR(actual.top, expected.top, 1e-3) << what;
    EXPECT_NEAR(actual.right, expected.right, 1e-3) << what;
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-3) << what;
}

// Mixes each edge on its own, so size and place change together. Half way from kOldItem to
// kNewItem this gives {100, 50, 200, 120}.
D2D1_RECT_F Between(const D2D1_RECT_F& a, const D2D1_RECT_F& b, float p) {
    return {a.left + (b.left - a.left) * p, a.top + (b.top - a.top) * p, a.right + (b.right - a.right) * p,
            a.bottom + (b.bottom - a.bottom) * p};
}

// The spring at t, normalised to reach 1 at t = 1.
float Spring(float t) { return (1 - std::exp(-7 * t) * (1 + 7 * t)) / (1 - 8 * std::exp(-7.0f)); }

// Sets the fields directly instead of going through Update, so the tests of a single item depend
// on the elapsed time alone. Item 7 is the one with a start place; a different key counts as new.
ViewTransition Running(float elapsed) {
    ViewTransition transition;
    transition.animating = true;
    transition.elapsedMs = elapsed;
    transition.start[7] = {kOldItem, kOldIcon};
    return transition;
}

// The start place for item 7 is there on purpose: while animating is false it must be ignored, and
// the item reported at its new place as finished.
TEST(ViewTransitionTest, WithoutATransitionEveryItemIsAtItsPlace) {
    ViewTransition idle;
    idle.start[7] = {kOldItem, kOldIcon};
    const ItemTransitionSample sample = idle.InterpolateItem(7, kNewItem, kNewIcon, 0, 12);
    EXPECT_FALSE(sample.running);
    EXPECT_FALSE(sample.newItem);
    EXPECT_FLOAT_EQ(sample.progress, 1);
    EXPECT_FLOAT_EQ(sample.opacity, 1);
    ViewTransitionExpectRect(sample.itemRect, kNewItem, "item");
    ViewTransitionExpectRect(sample.iconRect, kNewIcon, "icon");
    ViewTransitionExpectRect(sample.outgoingIconRect, kNewIcon, "outgoing");
}

// An item's own time is t = (elapsed - delay) / 400, held between 0 and 1, where the delay is 6 ms
// for each place in the order, up to 90 ms. The progress is the spring at that t, and both the
// item and its icon follow it.
TEST(ViewTransitionTest, AKnownItemMovesFromItsOldPlaceOnTheSpring) {
    struct Case {
        const char* name;
        float elapsed;
        int32_t ordinal;
        float t;
    };
    // The third item has ordinal 2 and waits 12 ms, so 212 ms is its half way: (212 - 12) / 400 =
    // 0.5. Ordinal 19 would wait 114 ms, but the limit makes it (290 - 90) / 400 = 0.5, and at 50
    // ms it has not left yet.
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
        // An item that still waits counts as running too, so whoever asks knows that it has a way
        // to go.
        EXPECT_EQ(sample.running, c.t < 1) << c.name;
        EXPECT_FALSE(sample.newItem) << c.name;
        EXPECT_FLOAT_EQ(sample.opacity, 1) << c.name;
        ViewTransitionExpectRect(sample.itemRect, Between(kOldItem, kNewItem, p), c.name);
        ViewTransitionExpectRect(sample.iconRect, Between(kOldIcon, kNewIcon, p), c.name);
        // The outgoing icon's place does not move with the item; it stays where the old view had
        // it for the whole way.
        ViewTransitionExpectRect(sample.outgoingIconRect, kOldIcon, c.name);
    }
    EXPECT_FLOAT_EQ(Spring(1), 1);
    // At 490 ms every item, however late it started, is at its new place.
    for (const int32_t ordinal : {0, 14, 15, 100}) {
        // 490 is the 400 ms of the movement plus the longest delay of 90 ms. Ordinal 14 waits 84
        // ms, while 15 and 100 both wait 90.
        const ItemTransitionSample done = Running(490).InterpolateItem(7, kNewItem, kNewIcon, ordinal, 12);
        EXPECT_FALSE(done.running) << ordinal;
        ViewTransitionExpectRect(done.itemRect, kNewItem, "done");
    }
    // One millisecond earlier the item with the longest delay is at 399 of its 400 ms.
    EXPECT_TRUE(Running(489).InterpolateItem(7, kNewItem, kNewIcon, 15, 12).running);
}

TEST(ViewTransitionTest, ANewItemFadesInAndRisesByTheSlide) {
    const ItemTransitionSample start = Running(0).InterpolateItem(8, kNewItem, kNewIcon, 0, 12);
    EXPECT_TRUE(start.newItem);
    EXPECT_FLOAT_EQ(start.opacity, 0);
    ViewTransitionExpectRect(start.itemRect, {200, 112, 300, 232}, "12 px lower at the start");
    ViewTransitionExpectRect(start.iconRect, {210, 122, 290, 202}, "icon too");
    ViewTransitionExpectRect(start.outgoingIconRect, start.iconRect, "no old icon: the moving one");

    const ItemTransitionSample half = Running(200).InterpolateItem(8, kNewItem, kNewIcon, 0, 12);
    const float p = Spring(0.5f);
    EXPECT_NEAR(half.opacity, p, 1e-5);
    EXPECT_NEAR(half.itemRect.top, 100 + (1 - p) * 12, 1e-3);
    EXPECT_NEAR(half.iconRect.bottom, 190 + (1 - p) * 12, 1e-3);
    EXPECT_FLOAT_EQ(half.itemRect.left, 200);
}


// The record from frame to frame: a pane that drew two items in details view (mode 5) at frame 1.
class ViewTransitionRecordTest : public ::testing::Test {
protected:
    static constexpr int32_t kDetails = 5;
    static constexpr int32_t kLargeIcons = 1;
    static constexpr uint64_t kKey = 0xC0FFEE;
    static constexpr D2D1_RECT_F kBody{0, 0, 640, 400};

    // Update opens a frame and Record adds to it, so the order matters: places recorded before the
    // call would belong to the frame before. Some tests reset transition_ and call this again to
    // get the same first frame back.
    void SetUp() override {
        Frame(kDetails, 1, 1000);
        transition_.Record(7, kOldItem, kOldIcon);
        transition_.Record(8, {0, 20, 100, 40}, {4, 22, 20, 38});
    }

    // Keeps the arguments that the tests do not vary in one place; the 40.0 is the vertical scroll
    // that previous.scrollY is checked against. The defaults describe a frame in which a change of
    // mode may start a transition.
    ViewTransition::Frame Frame(int32_t mode, uint64_t frame, uint64_t now, bool loading = false,
                                bool animations = true, uint64_t key = kKey, uint64_t rows = 2) {
        return transition_.Update(key, mode, frame, now, loading, kBody, 0.0, 40.0, 34.0f, rows, nullptr, animations);
    }

    ViewTransition transition_;
};

// Update compares the mode with the one of frame 1 and turns what that frame recorded into the
// start places. The 16 ms since frame 1 are not counted, so the first picture shows the items
// exactly where they were.
TEST_F(ViewTransitionRecordTest, AChangeOfViewModeStartsFromWhatTheLastFrameDrew) {
    const ViewTransition::Frame started = Frame(kLargeIcons, 2, 1016);
    EXPECT_TRUE(started.animating);
    EXPECT_FLOAT_EQ(started.fadeIn, 0.0f);
    EXPECT_EQ(transition_.previousViewMode, kDetails);
    EXPECT_EQ(transition_.viewMode, kLargeIcons);
    ASSERT_EQ(transition_.start.size(), 2u);
    ViewTransitionExpectRect(transition_.start.at(7).icon, kOldIcon, "start of item 7");
    EXPECT_TRUE(transition_.currentFrame.empty()) << "this frame records afresh";
    EXPECT_TRUE(transition_.previous.valid);
    EXPECT_DOUBLE_EQ(transition_.previous.scrollY, 40.0);
    EXPECT_EQ(transition_.previous.rowCount, 2u);
    EXPECT_FLOAT_EQ(transition_.elapsedMs, 0.0f) << "the starting frame takes no time";
}

// The new texts fade in by SmoothStep((elapsed / 400 - 0.3) / 0.55), which is 0 up to 120 ms and 1
// from 340 ms. At 230 ms this is (0.575 - 0.3) / 0.55 = 0.5, and SmoothStep leaves one half as it
// is.
TEST_F(ViewTransitionRecordTest, ItEndsAt490MsAndTheNewTextsWaitFor120Ms) {
    ASSERT_TRUE(Frame(kLargeIcons, 2, 2000).animating);
    const struct {
        uint64_t elapsed;
        bool animating;
        float fadeIn;
    } steps[] = {
        {10, true, 0.0f},     {120, true, 0.0f},  {130, true, SmoothStep((130 / 400.0f - 0.3f) / 0.55f)},
        {230, true, 0.5f},    {340, true, 1.0f},  {480, true, 1.0f},
        {490, false, 1.0f},
    };
    // Both counters run on from step to step. The frame numbers must follow one another without a
    // gap, and the steps of 10 ms stay below the most a single frame may add, so the elapsed time
    // matches the clock. The times in the table must rise and be multiples of 10.
    uint64_t frame = 2;
    uint64_t elapsed = 0;
    for (const auto& step : steps) {
        // Frames 10 ms apart up to the step's time.
        ViewTransition::Frame result;
        while (elapsed < step.elapsed) {
            elapsed += 10;
            result = Frame(kLargeIcons, ++frame, 2000 + elapsed);
        }
        EXPECT_EQ(result.animating, step.animating) << step.elapsed << " ms";
        EXPECT_NEAR(result.fadeIn, step.fadeIn, 1e-5) << step.elapsed << " ms";
        EXPECT_FLOAT_EQ(transition_.elapsedMs, static_cast<float>(step.elapsed));
    }
    EXPECT_TRUE(transition_.start.empty()) << "an ended transition lets its start places go";
    // The mode is the same as in the frame before, so the ended transition does not start over.
    const ViewTransition::Frame after = Frame(kLargeIcons, ++frame, 2600);
    EXPECT_FALSE(after.animating);
    EXPECT_FLOAT_EQ(after.fadeIn, 1.0f);
}

// The gap of 500 ms counts as 33 and the next one of 20 ms in full, which makes 53. After a stall
// the items go on from where they were instead of jumping to the end.
TEST_F(ViewTransitionRecordTest, ASlowFrameAdvancesItBy33MsAtMost) {
    ASSERT_TRUE(Frame(kLargeIcons, 2, 2000).animating);
    Frame(kLargeIcons, 3, 2500);
    EXPECT_FLOAT_EQ(transition_.elapsedMs, 33.0f);
    Frame(kLargeIcons, 4, 2520);
    EXPECT_FLOAT_EQ(transition_.elapsedMs, 53.0f);
    Frame(kLargeIcons, 4, 2520);
    EXPECT_FLOAT_EQ(transition_.elapsedMs, 53.0f) << "the same moment again adds nothing";

    // However slow the frames, the items are seen moving: fifteen frames of 33 ms end it.
    transition_ = ViewTransition{};
    SetUp();
    ASSERT_TRUE(Frame(kLargeIcons, 2, 5000).animating);
    int frames = 0;
    // Fourteen frames give 462 ms and the fifteenth 495, the first value past 490. The limit of
    // 100 keeps a transition that never ends from hanging the test.
    while (transition_.animating && frames < 100) {
        ++frames;
        Frame(kLargeIcons, 2 + static_cast<uint64_t>(frames), 5000 + 1000 * static_cast<uint64_t>(frames));
    }
    EXPECT_EQ(frames, 15);
}

// Each case breaks a single condition and leaves the others as they are in a change that does
// start, so a failure names the condition that is not kept.
TEST_F(ViewTransitionRecordTest, NoTransitionWithoutAPreviousFrameOfTheSameContent) {
    const struct {
        const char* name;
        uint64_t frame;
        bool loading;
        bool animations;
        uint64_t key;
    } cases[] = {
        {"a frame skipped", 3, false, true, kKey},
        {"another folder", 2, false, true, kKey + 1},
        {"the pane is loading", 2, true, true, kKey},
        {"client-area animations off", 2, false, false, kKey},
    };
    for (const auto& c : cases) {
        transition_ = ViewTransition{};
        SetUp();
        // A start place left over from earlier, planted to show that a refused transition clears
        // the map as well.
        transition_.start[99] = {kOldItem, kOldIcon};
        const ViewTransition::Frame result = Frame(kLargeIcons, c.frame, 1016, c.loading, c.animations, c.key);
        EXPECT_FALSE(result.animating) << c.name;
        EXPECT_FLOAT_EQ(result.fadeIn, 1.0f) << c.name;
        EXPECT_TRUE(transition_.start.empty()) << c.name;
        EXPECT_EQ(transition_.viewMode, kLargeIcons) << c.name;
    }
    // Nothing drawn in the frame before: nothing to move from.
    ViewTransition fresh;
    // Same key, consecutive frames and animations on, but no Record call in between, so the lack
    // of start places is what prevents the transition.
    fresh.Update(kKey, kDetails, 1, 1000, false, kBody, 0, 0, 34, 0, nullptr, true);
    EXPECT_FALSE(fresh.Update(kKey, kLargeIcons, 2, 1016, false, kBody, 0, 0, 34, 0, nullptr, true).animating);
}

TEST_F(ViewTransitionRecordTest, ASkippedFrameForgetsEveryItemAndStops) {
    ASSERT_TRUE(Frame(kLargeIcons, 2, 1016).animating);
    // Recorded in frame 2 and then followed by frame 4: the place is too old to move from, so it
    // must be dropped and not handed on as the previous frame.
    transition_.Record(7, kNewItem, kNewIcon);
    Frame(kLargeIcons, 4, 1050);
    EXPECT_FALSE(transition_.animating);
    EXPECT_TRUE(transition_.start.empty());
    EXPECT_TRUE(transition_.previousFrame.empty());
    EXPECT_TRUE(transition_.currentFrame.empty());
}

// Frame 3 records item 7 alone, so the second transition knows one start place, and item 8 is no
// longer among them. The old start places from the details view are replaced, which keeps item 7
// from jumping back when the mode changes in mid-flight.
TEST_F(ViewTransitionRecordTest, ASecondSwitchStartsAfreshFromThePlacesDrawnLast) {
    ASSERT_TRUE(Frame(kLargeIcons, 2, 1016).animating);
    Frame(kLargeIcons, 3, 1116);
    // Half way, item 7 was drawn here.
    const D2D1_RECT_F halfItem{100, 50, 200, 120};
    const D2D1_RECT_F halfIcon{105, 55, 150, 100};
    transition_.Record(7, halfItem, halfIcon);
    ASSERT_GT(transition_.elapsedMs, 0.0f);
    const ViewTransition::Frame again = Frame(kDetails, 4, 1132);
    EXPECT_TRUE(again.animating);
    EXPECT_FLOAT_EQ(transition_.elapsedMs, 0.0f);
    EXPECT_EQ(transition_.previousViewMode, kLargeIcons);
    ASSERT_EQ(transition_.start.size(), 1u);
    ViewTransitionExpectRect(transition_.start.at(7).icon, halfIcon, "from where it was drawn");
}

// The 1100 keys are distinct, so 76 of them find no room. What SetUp recorded belongs to the frame
// before and does not count here.
TEST_F(ViewTransitionRecordTest, AFrameRecordsAtMost1024Items) {
    Frame(kDetails, 2, 1016);
    for (uint64_t key = 0; key < 1100; ++key) transition_.Record(key, kOldItem, kOldIcon);
    EXPECT_EQ(transition_.currentFrame.size(), ViewTransition::kMaxRecordedItems);
    EXPECT_EQ(ViewTransition::kMaxRecordedItems, 1024u);
}

// The curve is t * t * (3 - 2t), for example 0.0625 x 2.5 = 0.15625 at one quarter. Values outside
// 0 to 1 are held at the ends, which callers with a delayed start rely on.
TEST(SmoothStepTest, FlatAtBothEnds) {
    const struct {
        float t, value;
    } rows[] = {{-1, 0}, {0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {1, 1}, {2, 1}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(SmoothStep(row.t), row.value) << row.t;
}
}  // namespace
}  // namespace quorl::ui
