// The Size column of the details view drawn into a real window and read back: a file's size bar,
// the states of a folder while its size is calculated (the pulsing "Calculating...", the bar that
// fades in after 150 ms, the timeout that offers the calculation again, "Click to calculate" on
// hover) and the "Loading..." rows of content results whose page has not arrived; with the measures
// and states these are drawn from. The size states' clock is the test's own, so no test waits.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "app/index_clients/content_result_store.h"
#include "tests/support/wine.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/renderer/item_view_pixels.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/size_states.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using namespace item_pixels;

using quorl::test::kTestAccent;
// Draws the details view's body into a canvas and compares pixels to check what the Size column
// shows for files, for folders being sized and for rows still loading. The first tests check the
// plain measures, FolderSizeClock and FolderSizeStateOf without drawing. The drawn ones build a
// PaneView, paint it through Body or BodyAt, find the cell with SizeCell and look at the ink or
// the differences inside it. Time comes from gNow, and a folder's time starts with the first frame
// that shows it in the calculating set, so the order and times of the frames matter.
constexpr int kSizeColumnWidth = 640;
constexpr int kSizeColumnHeight = 240;
constexpr int kSizeColumnRow = 34;

// The size states' clock of the renderer under test.
uint64_t gNow = 0;
// The renderer takes its clock as a plain function pointer, which can carry no state, so the time
// lives in a global. SetUp puts it back to 0 for each drawn test.
uint64_t TestNow() { return gNow; }
using quorl::test::AnimationsOff;
using quorl::test::AnimationsOn;

// `top` at its own alpha over the opaque `under`, as 0xRRGGBB.
uint32_t SizeColumnOver(const D2D1_COLOR_F& top, float alpha, const D2D1_COLOR_F& under) {
    // The `alpha` argument is the one used; `top.a` is not read. That lets a caller scale the
    // strength: at 0.03 a channel is 3 % of `top` and 97 % of `under`.
    return ToRgb(D2D1_COLOR_F{top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
                              top.b * alpha + under.b * (1 - alpha), 1.0f});
}

// The box of the pixels of columns [x0, x1) that differ between two frames. Tests look at their
// cells alone: the icons beside them change whenever the shell icon cache's worker has more.
struct Difference {
    // The box starts inside out, so the first differing pixel sets all four sides. Both ends are
    // inclusive, which is why tests add 1 to `right` and `bottom`. With no difference `right`
    // stays -1 and `count` 0.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int count = 0;
};
Difference Differing(const test::Pixels& a, const test::Pixels& b, float x0, float x1) {
    Difference d;
    for (int y = 0; y < a.height; ++y) {
        // The left edge is rounded down and the right one up, so columns the range covers in part
        // count too. Bounds come from `a`; `b` must be at least as large.
        for (int x = std::max(static_cast<int>(x0), 0); x < std::min(static_cast<int>(std::ceil(x1)), a.width); ++x) {
            if (test::Rgb(a.At(x, y)) == test::Rgb(b.At(x, y))) continue;
            ++d.count;
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x);
            d.bottom = std::max(d.bottom, y);
        }
    }
    return d;
}

PaneView Details(std::vector<fs::DirEntry> entries) {
    PaneView view;
    view.address = L"C:\\Sizes";
    view.is_real_folder = true;
    view.has_location = true;
    view.view_mode = ViewMode::kDetails;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
    return view;
}

// --- Measures and states ----------------------------------------------------------------------------

TEST(SizeBarFractionTest, AnEighthOfTheCellPerDecadeFromTwoPercentToFull) {
    const struct {
        uint64_t bytes;
        float fraction;
    } cases[] = {
        {1, 0.02f},           {999, 0.02f},           {1000, 0.02f},         {1001, 0.02f},
        {10'000, 0.125f},     {1'000'000, 0.375f},    {10'000'000'000, 0.875f},
        {100'000'000'000, 1.0f}, {UINT64_MAX, 1.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(SizeBarFraction(c.bytes), c.fraction, 1e-5f) << c.bytes;
}

TEST(CalculatingMeasuresTest, ThePulseTheFadeAndTheSweep) {
    // The pulse falls from 1 to 0.45 over 600 ms and climbs back over the next 600. At 300 ms it
    // is halfway: (1 + 0.45) / 2 = 0.725.
    EXPECT_FLOAT_EQ(CalculatingPulse(0), 1.0f);
    EXPECT_NEAR(CalculatingPulse(300), 0.725f, 1e-5f);
    EXPECT_NEAR(CalculatingPulse(600), 0.45f, 1e-5f);
    EXPECT_NEAR(CalculatingPulse(1200 * 7 + 600), 0.45f, 1e-5f) << "once per 1200 ms";
    EXPECT_NEAR(CalculatingPulse(1200), 1.0f, 1e-5f);

    // With animations the bar waits 150 ms and then takes 200 ms to reach full strength, so 250 ms
    // is (250 - 150) / 200 = 0.5. Without them it steps from nothing to full at 150 ms.
    EXPECT_EQ(CalculatingBarFade(0, true), 0.0f);
    EXPECT_EQ(CalculatingBarFade(149, false), 0.0f) << "never before 150 ms";
    EXPECT_FLOAT_EQ(CalculatingBarFade(150, true), 0.0f);
    EXPECT_FLOAT_EQ(CalculatingBarFade(250, true), 0.5f);
    EXPECT_FLOAT_EQ(CalculatingBarFade(350, true), 1.0f);
    EXPECT_FLOAT_EQ(CalculatingBarFade(9000, true), 1.0f);
    EXPECT_FLOAT_EQ(CalculatingBarFade(150, false), 1.0f) << "without animations at once at full strength";

    // A bar from 100, 46 wide: the highlight runs from 54 to 100 + 2 x 46 over 1400 ms.
    EXPECT_FLOAT_EQ(CalculatingSweepCentre(100, 46, 0), 54.0f);
    EXPECT_FLOAT_EQ(CalculatingSweepCentre(100, 46, 700), 123.0f);
    EXPECT_FLOAT_EQ(CalculatingSweepCentre(100, 46, 1400 + 700), 123.0f);
}

// A folder queued late into a set that has been busy for long has its own ten seconds.
TEST(FolderSizeClockTest, TheNextStillChangeIsABarToAppearOrAFolderToGiveUpOn) {
    FolderSizeClock clock;
    // 0 means that no repaint needs to be scheduled.
    EXPECT_EQ(clock.NextStillChange(0), 0u) << "nothing timed";
    // The answer is a time strictly after `now`: at 1150 the bar's moment has come and the timeout
    // is next. A folder counts as given up on only when its elapsed time exceeds the limit, hence
    // the extra millisecond in 11'001.
    clock.Follow({L"early"}, 1000);
    const struct {
        uint64_t now;
        uint64_t next;
    } cases[] = {
        {1000, 1000 + kCalculatingBarDelayMs},
        {1149, 1000 + kCalculatingBarDelayMs},
        {1150, 1000 + kSizeCalculationTimeoutMs + 1},
        {11'000, 11'001},
        {11'001, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(clock.NextStillChange(c.now), c.next) << c.now;
    // A second folder's own times count too: the earliest one ahead.
    clock.Follow({L"early", L"late"}, 5000);
    EXPECT_EQ(clock.NextStillChange(5000), 5000 + kCalculatingBarDelayMs);
    EXPECT_EQ(clock.NextStillChange(6000), 11'001u);
    EXPECT_EQ(clock.NextStillChange(11'001), 15'001u);
}

TEST(FolderSizeClockTest, EveryFolderIsTimedFromItsOwnEntryIntoTheSet) {
    FolderSizeClock clock;
    std::unordered_set<std::wstring> sizing{L"early"};
    // Follow takes the current set, stamps folders that are new to it, forgets those that left,
    // and returns whether at least one is still within its timeout. Elapsed then reads the stamps,
    // so Follow has to come first.
    EXPECT_TRUE(clock.Follow(sizing, 1000));
    EXPECT_TRUE(clock.Follow(sizing, 10'000));
    sizing.insert(L"late");  // queued 9 s into the busy set
    // The late folder is stamped here, at 10'000. A single start time for the whole set would give
    // it up together with the early one at 11'500.
    EXPECT_TRUE(clock.Follow(sizing, 10'000));
    EXPECT_TRUE(clock.Follow(sizing, 11'500));
    EXPECT_EQ(clock.Elapsed(L"early", 11'500), 10'500u);
    EXPECT_EQ(clock.Elapsed(L"late", 11'500), 1'500u);
    EXPECT_GT(clock.Elapsed(L"early", 11'500), kSizeCalculationTimeoutMs) << "the first folder is given up on";
    EXPECT_LE(clock.Elapsed(L"late", 11'500), kSizeCalculationTimeoutMs) << "the late one is not";
    // Exactly 10'000 ms is still within the limit; the result turns false only beyond it.
    EXPECT_TRUE(clock.Follow(sizing, 20'000)) << "frames keep coming for the late folder";
    EXPECT_EQ(clock.Elapsed(L"late", 20'000), 10'000u) << "not above the timeout yet";
    EXPECT_FALSE(clock.Follow(sizing, 20'500)) << "both given up on: nothing moves any more";
    EXPECT_EQ(clock.Elapsed(L"late", 20'500), 10'500u);

    // A folder that left the set starts again when it comes back; one never in it is not timed.
    sizing.erase(L"early");
    // The late folder is still in the set but long past its limit, so it stays stored and yet asks
    // for no more frames.
    EXPECT_FALSE(clock.Follow(sizing, 21'000));
    EXPECT_EQ(clock.Size(), 1u);
    sizing.insert(L"early");
    EXPECT_TRUE(clock.Follow(sizing, 22'000));
    EXPECT_EQ(clock.Elapsed(L"early", 22'100), 100u);
    // A folder without a stamp reports 0 rather than failing, so asking for an unknown name is
    // allowed.
    EXPECT_EQ(clock.Elapsed(L"never", 22'100), 0u);
    EXPECT_FALSE(clock.Follow({}, 23'000));
    EXPECT_EQ(clock.Size(), 0u);
}

TEST(FolderSizeStateTest, TextAndColourOfEachState) {
    // The texts are compared in English, so the language must be loaded before the first
    // LocalizedString call. The two assertions stop the test if the strings are not the expected
    // ones.
    InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const Theme theme = BuildTheme(false, kTestAccent);
    const std::wstring click = LocalizedString(2022);
    const std::wstring calculating = LocalizedString(1137);
    ASSERT_EQ(click, L"Click to calculate");
    ASSERT_EQ(calculating, L"Calculating...");
    PaneView view;
    // "bare" has no text on purpose: a folder may be offered before anything is known about its
    // size. "sized" is in no set and gets the plain text colour.
    view.folder_size_texts = {{L"sized", L"12.3 MB"}, {L"bound", L"\u2265 4.1 GB"}, {L"busy", calculating},
                              {L"offered", L"3 KB"}};
    view.folder_size_sets[kFolderSizeSecondarySet] = {L"bound"};
    view.folder_size_sets[kFolderSizeCalculatingSet] = {L"busy"};
    view.folder_size_sets[kFolderSizeOfferedSet] = {L"offered", L"bare"};
    const D2D1_COLOR_F text = ThemeColour(theme, 1);
    const D2D1_COLOR_F secondary = ThemeColour(theme, 2);
    const D2D1_COLOR_F accent = ThemeColour(theme, 23);
    const struct {
        const char* name;
        std::wstring folder;
        bool hovered;
        uint64_t elapsed;
        std::wstring shown;
        D2D1_COLOR_F colour;
        float alpha;
        bool calculating;
        bool timedOut;
    } cases[] = {
        {"a size", L"sized", false, 0, L"12.3 MB", text, text.a, false, false},
        {"a size hovered", L"sized", true, 0, L"12.3 MB", text, text.a, false, false},
        {"a lower bound", L"bound", false, 0, L"\u2265 4.1 GB", secondary, secondary.a, false, false},
        {"being sized", L"busy", false, 5000, calculating, secondary, secondary.a, true, false},
        {"being sized, hovered", L"busy", true, 10'000, calculating, secondary, secondary.a, true, false},
        {"given up on", L"busy", false, 10'001, L"", secondary, secondary.a * 0.6f, false, true},
        {"given up on, hovered", L"busy", true, 10'001, click, accent, accent.a, false, true},
        {"offered", L"offered", false, 0, L"3 KB", secondary, secondary.a * 0.6f, false, false},
        {"offered, hovered", L"offered", true, 0, click, accent, accent.a, false, false},
        {"offered without a text", L"bare", false, 0, L"", secondary, secondary.a * 0.6f, false, false},
        {"offered without a text, hovered", L"bare", true, 0, click, accent, accent.a, false, false},
    };
    for (const auto& c : cases) {
        const FolderSizeState state = FolderSizeStateOf(view, c.folder, c.hovered, c.elapsed, click, calculating, theme);
        EXPECT_EQ(state.text, c.shown) << c.name;
        // Colour and alpha are compared separately, because the dimmed states keep the secondary
        // colour and lower its alpha to 60 %.
        EXPECT_EQ(ToRgb(state.colour), ToRgb(c.colour)) << c.name;
        EXPECT_FLOAT_EQ(state.colour.a, c.alpha) << c.name;
        EXPECT_EQ(state.calculating, c.calculating) << c.name;
        EXPECT_EQ(state.timedOut, c.timedOut) << c.name;
    }
    EXPECT_TRUE(HasFolderSizeState(view, L"sized"));
    EXPECT_TRUE(HasFolderSizeState(view, L"bare")) << "offered without a text yet";
    EXPECT_FALSE(HasFolderSizeState(view, L"other"));
}

// --- Drawn ------------------------------------------------------------------------------------------

class SizeColumnTest : public chrome_test::ChromeCanvasTest<kSizeColumnWidth, kSizeColumnHeight> {
protected:
    // The base class sets up first, since the lines after it change its renderer. Animations are
    // off by default, so that a frame depends on gNow only through the 150 ms delay and the
    // timeout; tests that need movement switch them on before their first frame.
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        renderer_.animationsQuery = &AnimationsOff;
        renderer_.sizeStateClock = &TestNow;
        renderer_.frameTimeMs = 1000;
        theme_ = BuildTheme(false, kTestAccent);
        gNow = 0;
    }

    test::Pixels Body(const PaneView& view) {
        return Paint(theme_, theme_.background, [&] {
            // Each painting counts as a new frame. The two results are cleared before the drawing,
            // so what a test reads afterwards was asked for by this frame and not left over from
            // an earlier one.
            renderer_.frameId += 1;
            renderer_.keepAnimatingBody = false;
            renderer_.stillChangeDueMs = 0;
            renderer_.DrawPaneBody(view, 0, 0, kSizeColumnWidth, kSizeColumnHeight, theme_, 0, -1, true, 0);
        });
    }
    // One frame at `now` on the size states' clock.
    test::Pixels BodyAt(const PaneView& view, uint64_t now) {
        // The time must be set before the drawing, which reads it through TestNow.
        gNow = now;
        return Body(view);
    }

    D2D1_RECT_F BodyRect() const { return D2D1_RECT_F{0, 0, static_cast<float>(kSizeColumnWidth), static_cast<float>(kSizeColumnHeight)}; }

    // The Size cell's text box: its left edge and width.
    void SizeCell(const PaneView& view, float* x, float* width) {
        // The columns come from the renderer's own layout, so tests follow its widths. The cell's
        // left edge is the sum of the widths before it, and the text box leaves 8 px free on
        // either side. If there is no Size column, the outputs keep the caller's values and the
        // test fails.
        const DetailsColumns columns = renderer_.LayoutDetailsColumns(BodyRect(), view);
        float left = columns.left;
        for (int32_t c = 0; c < columns.count; ++c) {
            const float w = columns.widths[static_cast<size_t>(c)];
            if (columns.kinds[static_cast<size_t>(c)] == DetailsColumnKind::kSize) {
                *x = left + 8.0f;
                *width = w - 16.0f;
                return;
            }
            left += w;
        }
        ADD_FAILURE() << "no Size column";
    }

    // A folder "Photos" being sized, and its Size cell's text box.
    PaneView CalculatingPhotos(float* x, float* width) {
        PaneView view = Details({Folder(L"Photos")});
        // The folder needs both the text and its place in the calculating set: the set is what
        // gets it timed. Nothing is stamped yet; that happens at the first frame drawn.
        view.folder_size_texts[L"Photos"] = LocalizedString(1137);
        view.folder_size_sets[kFolderSizeCalculatingSet] = {L"Photos"};
        SizeCell(view, x, width);
        return view;
    }

    uint32_t Background() const { return ToRgb(theme_.background); }
    // The calculating bar's track over the background, at `fade` of its strength.
    uint32_t Track(float fade) const { return SizeColumnOver(theme_.text, 0.06f * fade, theme_.background); }

    Theme theme_{};
};

TEST_F(SizeColumnTest, TheSizeBarGrowsFromTheRightEdgeFromTwoPercentToTheWholeCell) {
    // The three sizes are the two ends of the scale and zero: 1000 bytes land on the 2 % minimum,
    // 10^11 fill the cell, and 0 gets neither value nor track.
    PaneView view = Details({File(L"tiny.txt", 1000), File(L"huge.bin", 100'000'000'000), File(L"none.txt", 0)});
    renderer_.listSizeBar = true;
    float x = 0;
    float width = 0;
    SizeCell(view, &x, &width);
    ASSERT_GT(width, 60.0f);
    const test::Pixels p = Body(view);
    const uint32_t track = SizeColumnOver(ThemeColour(theme_, 23), 0.14f, theme_.background);
    const uint32_t value = SizeColumnOver(ThemeColour(theme_, 23), 0.7f, theme_.background);
    // The bar is 2 px high, 5 px above the row's bottom.
    const auto barRow = [&](int row) { return row * kSizeColumnRow + kSizeColumnRow - 4; };
    // Finds the first and last pixel close to the value colour, looking 2 px beyond the cell on
    // both sides so that a bar that is too long would show. Without a match the right end is -1.
    const auto valueSpan = [&](int row) {
        int left = 1 << 20, right = -1;
        for (int px = static_cast<int>(x) - 2; px < static_cast<int>(x + width) + 2; ++px) {
            if (ChannelDistance(test::Rgb(p.At(px, barRow(row))), value) <= 12) {
                left = std::min(left, px);
                right = std::max(right, px);
            }
        }
        return std::pair{left, right};
    };
    const auto [tinyLeft, tinyRight] = valueSpan(0);
    ASSERT_GE(tinyRight, 0) << "the 1000-byte file has its value bar";
    EXPECT_NEAR(tinyRight + 1, x + width, 1.5) << "at the right edge";
    EXPECT_NEAR(tinyRight + 1 - tinyLeft, 0.02f * width, 1.5) << "2 % of the cell";
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(x + width / 2), barRow(0))), track), 4)
        << "the track under the rest of the cell";
    const auto [hugeLeft, hugeRight] = valueSpan(1);
    EXPECT_NEAR(hugeLeft, x, 1.5) << "10^11 bytes fill the whole cell";
    EXPECT_NEAR(hugeRight + 1, x + width, 1.5);
    EXPECT_EQ(valueSpan(2).second, -1) << "an empty file has no bar";
    EXPECT_EQ(ChannelDistance(test::Rgb(p.At(static_cast<int>(x + width / 2), barRow(2))), Background()), 0);

    // Both frames show the same listing, so a difference inside the cell can only come from the
    // switched-off bar.
    renderer_.listSizeBar = false;
    const test::Pixels off = Body(view);
    EXPECT_GT(Differing(off, p, x, x + width).count, 0);
    EXPECT_EQ(ChannelDistance(test::Rgb(off.At(static_cast<int>(x + width / 2), barRow(0))), Background()), 0)
        << "off by default";
}

TEST_F(SizeColumnTest, CalculatingShowsItsBarOnlyAfter150MsAtFullStrengthWithoutAnimations) {
    float x = 0;
    float width = 0;
    PaneView view = CalculatingPhotos(&x, &width);
    const int right = static_cast<int>(std::lround(x + width));

    // This first frame starts the folder's time at 5000, so its bar is due at 5150. With
    // animations off the renderer asks for one repaint at that time instead of continuous frames.
    const test::Pixels queued = BodyAt(view, 5000);
    EXPECT_FALSE(renderer_.keepAnimatingBody) << "without animations nothing moves while it is sized";
    EXPECT_EQ(renderer_.stillChangeDueMs, 5150u) << "a repaint when its bar is to appear";
    const Ink text = InkIn(queued, Background(), static_cast<int>(x) - 2, 1, right + 4, kSizeColumnRow - 1);
    ASSERT_GT(text.count, 20) << "\"Calculating...\"";
    EXPECT_NEAR(text.right, right - 1, 3) << "whole and right-aligned: never split";
    EXPECT_EQ(Differing(BodyAt(view, 5149), queued, x, right).count, 0) << "no bar in the first 150 ms";

    // From 150 ms on the pill stands at the cell's right end, 46 px wide and 9 px high about the
    // row's middle; without animations at once at full strength.
    const test::Pixels shown = BodyAt(view, 5150);
    // Comparing with the frame before leaves the unchanged text out, so the box found is the
    // pill's own. About the middle at 17 it reaches from 12.5 to 21.5, and the 1.5 px tolerance
    // covers the blended edge pixels.
    const Difference bar = Differing(queued, shown, x, right);
    ASSERT_GT(bar.count, 150);
    EXPECT_NEAR(bar.left, right - 46, 1.5);
    EXPECT_NEAR(bar.right + 1, right, 1.5);
    EXPECT_NEAR(bar.top, kSizeColumnRow / 2 - 4.5, 1.5);
    EXPECT_NEAR(bar.bottom + 1, kSizeColumnRow / 2 + 4.5, 1.5);
    int track = 0;
    for (int px = bar.left; px <= bar.right; ++px) {
        for (int py = bar.top; py <= bar.bottom; ++py) {
            // Only pixels that were plain background before are counted, because under a letter
            // the track's colour mixes with the text's.
            if (test::Rgb(queued.At(px, py)) == Background() &&
                ChannelDistance(test::Rgb(shown.At(px, py)), Track(1.0f)) <= 2) {
                ++track;
            }
        }
    }
    EXPECT_GT(track, 100) << "the track where no letter covers it";
    // 700 ms in, an animated bar would have moved its highlight and the text would have faded;
    // here the frame must equal the one at 150 ms.
    EXPECT_EQ(Differing(BodyAt(view, 5700), shown, x, right).count, 0)
        << "no sweep and no pulse without animations";

    renderer_.highContrast = true;
    // The clock goes back to 100 ms after the start, which works because the folder keeps its
    // stamp of 5000. That gives a picture from before the delay to hold against one from after it.
    const test::Pixels before = BodyAt(view, 5100);
    EXPECT_EQ(Differing(BodyAt(view, 5700), before, x, right).count, 0) << "no bar in high contrast";
    renderer_.highContrast = false;
}

TEST_F(SizeColumnTest, WithAnimationsTheBarFadesInUnderItsSweep) {
    QUORL_SKIP_UNDER_WINE("Wine blends a gradient's stops as if they were premultiplied, so the sweep's transparent "
                          "ends paint the whole pill light; Windows leaves the track beside the highlight as it is");
    // Fading bar and sweep appear only with animations, so the default from SetUp is replaced
    // before the first frame.
    renderer_.animationsQuery = &AnimationsOn;
    float x = 0;
    float width = 0;
    PaneView view = CalculatingPhotos(&x, &width);
    const int right = static_cast<int>(std::lround(x + width));
    const int left = right - 46;

    // Queued at 12000 (the pulse's phase 0); at 12250 the bar has half its strength. The sweep's
    // centre is then 1050/1400 of the way: 0.25 bar widths right of the bar, lighting its right part.
    const test::Pixels first = BodyAt(view, 12'000);
    // The sweep follows the clock itself and not the folder's start: 12'250 is 1050 past a
    // multiple of 1400. The centre is then at left - 46 + 138 x 0.75 = left + 57.5.
    const test::Pixels half = BodyAt(view, 12'250);
    int faint = 0;
    // The area stays in the pill's left half, away from the highlight, and 2 px inside its rounded
    // end. Text pixels are skipped by asking for background in the first frame.
    for (int px = left + 2; px < left + 20; ++px) {
        for (int py = kSizeColumnRow / 2 - 3; py <= kSizeColumnRow / 2 + 3; ++py) {
            if (test::Rgb(first.At(px, py)) == Background() &&
                ChannelDistance(test::Rgb(half.At(px, py)), Track(0.5f)) <= 2) {
                ++faint;
            }
        }
    }
    EXPECT_GT(faint, 20) << "the left part of the track at half strength";
    // The highlight's middle, 1.25 bar widths from the bar's left, is beyond it; its rising side
    // covers the bar's right quarter, darker than the track alone.
    const int lit = left + 44;
    EXPECT_LT(Luma(test::Rgb(half.At(lit, kSizeColumnRow / 2))), Luma(Track(0.5f)));
}

TEST_F(SizeColumnTest, WithAnimationsCalculatingPulsesAndKeepsFramesComing) {
    renderer_.animationsQuery = &AnimationsOn;
    float x = 0;
    float width = 0;
    PaneView view = CalculatingPhotos(&x, &width);
    const int right = static_cast<int>(std::lround(x + width));
    const int left = right - 46;
    // 12'000 is a multiple of 1200, so the pulse starts at its full strength whether it is counted
    // from the clock or from the queueing.
    const test::Pixels first = BodyAt(view, 12'000);
    EXPECT_TRUE(renderer_.keepAnimatingBody);

    // Half a pulse after the queueing the text has 45 % of its alpha: it is lighter.
    const test::Pixels faded = BodyAt(view, 12'600);
    // The ink is measured left of the pill, because at 12'600 the bar has appeared and would be
    // taken for text. The faded text counts as weaker when its darkest pixel is clearly lighter
    // than before.
    const Ink weak = InkIn(faded, Background(), static_cast<int>(x) - 2, 1, left - 2, kSizeColumnRow - 1, 20);
    const Ink full = InkIn(first, Background(), static_cast<int>(x) - 2, 1, left - 2, kSizeColumnRow - 1, 20);
    ASSERT_GT(full.count, 0);
    ASSERT_GT(weak.count, 0);
    EXPECT_GT(weak.darkest, full.darkest + 25) << "the text pulses";
}

// The first folder was queued 9 s before the second: at 10.5 s the first is given up on and offers
// a click again, while the second keeps calculating until its own ten seconds have passed.
TEST_F(SizeColumnTest, AFolderQueuedLateIntoABusySetIsTimedOnItsOwn) {
    PaneView view = Details({Folder(L"Early"), Folder(L"Late")});
    const std::wstring calculating = LocalizedString(1137);
    view.folder_size_texts = {{L"Early", calculating}, {L"Late", calculating}};
    view.folder_size_sets[kFolderSizeCalculatingSet] = {L"Early"};
    float x = 0;
    float width = 0;
    SizeCell(view, &x, &width);
    const int right = static_cast<int>(std::lround(x + width));
    const auto textOf = [&](const test::Pixels& p, int row) {
        return InkIn(p, Background(), static_cast<int>(x) - 2, row * kSizeColumnRow + 1, right + 4, row * kSizeColumnRow + kSizeColumnRow - 1);
    };

    // This frame exists to stamp the early folder at 0. Without it both folders would first be
    // seen at 9000 and run out together.
    BodyAt(view, 0);
    view.folder_size_sets[kFolderSizeCalculatingSet].insert(L"Late");
    // The late folder is stamped at 9000, so it runs out at 19'001. By 10'500 its bar has long
    // been due, which leaves that timeout as the next change.
    BodyAt(view, 9000);
    test::Pixels p = BodyAt(view, 10'500);
    EXPECT_EQ(textOf(p, 0).count, 0) << "the early folder shows no text once given up on";
    EXPECT_GT(textOf(p, 1).count, 20) << "the late folder, 1.5 s in, still calculates";
    EXPECT_FALSE(renderer_.keepAnimatingBody) << "no frames without animations";
    EXPECT_EQ(renderer_.stillChangeDueMs, 19'001u) << "a repaint when the late folder is given up on";

    // Hovered, the early folder offers its calculation again in the accent.
    view.hover_row = 0;
    // The time stays the same, so the new text comes from hovering alone.
    p = BodyAt(view, 10'500);
    const Ink click = textOf(p, 0);
    ASSERT_GT(click.count, 20);
    EXPECT_LE(BestMatch(p, static_cast<int>(x), 1, right, kSizeColumnRow - 1, ToRgb(ThemeColour(theme_, 23))), 40);
    // The cell can be narrower than the whole string, so the expected width is that of the text
    // after the same kind of shortening at its end.
    const std::wstring shown = FitTextEnd(LocalizedString(2022), width,
                                          [&](std::wstring_view t) { return renderer_.MeasureText(t, 0); });
    EXPECT_NEAR(click.right - click.left + 1, renderer_.MeasureText(shown, 0), 4.0f) << "\"Click to calculate\"";
    view.hover_row = -1;

    // The late folder is 9900 ms in here and 10'100 ms in at the next frame, one on each side of
    // the limit.
    p = BodyAt(view, 18'900);
    EXPECT_GT(textOf(p, 1).count, 20) << "9.9 s after its own queueing";
    p = BodyAt(view, 19'100);
    EXPECT_EQ(textOf(p, 1).count, 0) << "10.1 s after: given up on too";
    EXPECT_FALSE(renderer_.keepAnimatingBody) << "nothing left to animate";
    EXPECT_EQ(renderer_.stillChangeDueMs, 0u) << "and nothing left to change";
}

TEST_F(SizeColumnTest, APaneFromTheNinthOnTimesNothing) {
    float x = 0;
    float width = 0;
    const PaneView view = CalculatingPhotos(&x, &width);
    const auto frameInSlot = [&](uint64_t now) {
        gNow = now;
        return Paint(theme_, theme_.background, [&] {
            renderer_.frameId += 1;
            // The last argument is the pane's slot, counted from 0: 8 is the ninth pane, for which
            // no folder times are kept. The second frame is 29 s later, well past both the bar's
            // delay and the timeout, and still looks the same.
            renderer_.DrawPaneBody(view, 0, 0, kSizeColumnWidth, kSizeColumnHeight, theme_, 0, -1, true, 8);
        });
    };
    const test::Pixels start = frameInSlot(1000);
    EXPECT_EQ(Differing(start, frameInSlot(30'000), x, x + width).count, 0) << "no bar and no timeout";
}

TEST_F(SizeColumnTest, AnOfferedFolderIsDimmerAndAHoveredOneOffersTheCalculation) {
    PaneView view = Details({Folder(L"Known"), Folder(L"Offered"), Folder(L"Bare")});
    // Known and Offered share one text, so a difference in their darkest pixels comes from the
    // colour and not from other letters. Bare has no text and must leave its cell empty until the
    // pointer is on it.
    view.folder_size_texts = {{L"Known", L"3.4 MB"}, {L"Offered", L"3.4 MB"}};
    view.folder_size_sets[kFolderSizeOfferedSet] = {L"Offered", L"Bare"};
    float x = 0;
    float width = 0;
    SizeCell(view, &x, &width);
    const int right = static_cast<int>(std::lround(x + width));
    const auto cell = [&](const test::Pixels& p, int row) {
        return InkIn(p, Background(), static_cast<int>(x) - 2, row * kSizeColumnRow + 1, right + 4, row * kSizeColumnRow + kSizeColumnRow - 1, 20);
    };
    test::Pixels p = Body(view);
    const Ink known = cell(p, 0);
    const Ink offered = cell(p, 1);
    ASSERT_GT(known.count, 0);
    ASSERT_GT(offered.count, 0);
    EXPECT_GT(offered.darkest, known.darkest + 25) << "60 % of the secondary colour";
    EXPECT_EQ(cell(p, 2).count, 0) << "nothing until hovered";

    view.hover_row = 2;
    p = Body(view);
    EXPECT_GT(cell(p, 2).count, 20);
    // The match is searched inside the third row's cell alone, and a distance is allowed because
    // thin, smoothed letters may not reach the pure accent.
    EXPECT_LE(BestMatch(p, static_cast<int>(x), 2 * kSizeColumnRow + 1, right, 3 * kSizeColumnRow - 1, ToRgb(ThemeColour(theme_, 23))), 40)
        << "\"Click to calculate\" in the accent";
}

TEST_F(SizeColumnTest, ContentRowsWhosePageHasNotArrivedShowLoading) {
    auto store = std::make_shared<index::ContentResultStore>();
    // The view announces three rows, but only the first is stored, so the other two are counted
    // and laid out without having data.
    store->ReplaceView(3);
    index::ContentResultStore::Row loaded;
    loaded.entry = File(L"hit.txt", 2048);
    loaded.text = L"line 3: the hit";
    store->StorePage(0, {loaded});
    PaneView view;
    view.address = L"quorl:search:hit";
    view.view_mode = ViewMode::kDetails;
    view.content_results = store;
    ASSERT_EQ(PaneViewRowCount(view), 3u);

    // The layout is built from the same row height the renderer uses for this pane, so the
    // rectangles match the rows it draws.
    const ItemLayout layout = BuildItemLayout(view.view_mode, BodyRect(), PaneViewRowCount(view), 0, 0, 1.0f,
                                              renderer_.PaneRowHeight(view, BodyRect()), nullptr);
    const test::Pixels p = Body(view);
    const float loadingWidth = renderer_.MeasureText(LocalizedString(1131), 0);
    ASSERT_GT(loadingWidth, 20.0f);
    for (int32_t i = 1; i < 3; ++i) {
        const D2D1_RECT_F r = layout.ItemRect(i);
        const Ink ink = InkIn(p, Background(), static_cast<int>(r.left), static_cast<int>(r.top) + 1,
                              static_cast<int>(r.right), static_cast<int>(r.bottom) - 1);
        ASSERT_GT(ink.count, 10) << "row " << i;
        EXPECT_GE(ink.left, r.left + 40) << "40 DIP in, where names start";
        // Ink as wide as the word itself proves that no other cell, such as a size or a date, was
        // drawn in the row.
        EXPECT_NEAR(ink.right - ink.left + 1, loadingWidth, 4.0) << "\"Loading...\" and nothing else";
    }
    const D2D1_RECT_F first = layout.ItemRect(0);
    EXPECT_GT(InkIn(p, Background(), static_cast<int>(first.left) + 40, static_cast<int>(first.top) + 1,
                    static_cast<int>(first.right), static_cast<int>(first.bottom) - 1)
                  .right,
              first.left + 40 + loadingWidth + 40)
        << "the loaded row shows its name and cells";
    // Drawing is what asks for missing rows. Both lie on page 0, and the page is listed once, not
    // once per row.
    EXPECT_EQ(store->PendingPages(), std::vector<uint64_t>{0}) << "the missing rows' page is asked for";
}

}  // namespace
}  // namespace quorl::ui
