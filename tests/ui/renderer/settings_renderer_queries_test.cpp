// What the renderer answers about a settings page from its layout: the value under a pointer on a
// slider of the general page (its ends, the rounding between them, a track too short for its
// margins, the area where a press grabs it), and how far the page scrolls.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "tests/ui/view_model/settings_layout_fixture.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/settings_general_layout.h"

namespace quorl::ui {
namespace {

// A track of three segments from `leftDip` to `rightDip`, at y 200..232 DIP. Only its outer ends
// count; the inner edges are whole DIPs so that every end is exact.
std::array<D2D1_RECT_F, 3> Track(float leftDip, float rightDip, float s) {
    const float first = std::floor(leftDip + (rightDip - leftDip) / 3.0f);
    const float second = std::floor(leftDip + 2.0f * (rightDip - leftDip) / 3.0f);
    return {D2D1_RECT_F{leftDip * s, 200.0f * s, first * s, 232.0f * s},
            D2D1_RECT_F{first * s, 200.0f * s, second * s, 232.0f * s},
            D2D1_RECT_F{second * s, 200.0f * s, rightDip * s, 232.0f * s}};
}

TEST(SettingsSliderTest, TheValueIsZeroOrTheRangeBeyondTheEndsAndRoundedBetween) {
    // The track from 91 to 350 DIP runs from a = 100 to b = 300 DIP: 200 DIP for the whole range.
    struct Case {
        float xDip;
        int32_t transparency;  // range 90
        int32_t blur;          // range 40
    };
    const Case cases[] = {
        {-500, 0, 0},  {91, 0, 0},    {100, 0, 0},   {101, 0, 0},  // t 0.005: 0.45 and 0.2 round down
        {102, 1, 0},   // t 0.01: 0.9 rounds up, 0.4 down
        {150, 23, 10},  // t 0.25: 22.5 and 10 (+ 0.5 each) give 23 and 10
        {200, 45, 20}, {250, 68, 30},  // t 0.75: 67.5 rounds up to 68
        {299, 90, 40},  // t 0.995: 89.55 and 39.8 round up
        {300, 90, 40}, {340, 90, 40},  {5000, 90, 40},
    };
    for (const float s : {1.0f, 1.5f}) {
        const std::array<D2D1_RECT_F, 3> track = Track(91, 350, s);
        for (const Case& c : cases) {
            const std::string what = "x " + std::to_string(c.xDip) + " DIP at scale " + std::to_string(s);
            EXPECT_EQ(SliderValueOnTrack(track, c.xDip * s, kTransparencySliderRange, s), c.transparency) << what;
            EXPECT_EQ(SliderValueOnTrack(track, c.xDip * s, kBlurSliderRange, s), c.blur) << what;
        }
    }
}

TEST(SettingsSliderTest, ATrackTooShortForItsMarginsJumpsBetweenItsEndsWithinOnePixel) {
    // 50 DIP of track: a lies 9 DIP in, b 0 DIP in, so the division is by one pixel.
    const std::array<D2D1_RECT_F, 3> track = Track(100, 150, 1.0f);
    EXPECT_EQ(SliderValueOnTrack(track, 108.0f, kTransparencySliderRange, 1.0f), 0);
    EXPECT_EQ(SliderValueOnTrack(track, 109.0f, kTransparencySliderRange, 1.0f), 0);
    EXPECT_EQ(SliderValueOnTrack(track, 109.5f, kTransparencySliderRange, 1.0f), 45);
    EXPECT_EQ(SliderValueOnTrack(track, 110.0f, kTransparencySliderRange, 1.0f), 90);
    EXPECT_EQ(SliderValueOnTrack(track, 140.0f, kBlurSliderRange, 1.0f), 40);
}

TEST(SettingsSliderTest, APressGrabsTheTrackFrom12DipLeftAnd8DipAboveAndBelow) {
    for (const float s : {1.0f, 1.5f}) {
        ExpectRectNear(SliderHitArea(Track(91, 350, s), s), {79 * s, 192 * s, 350 * s, 240 * s}, "hit area");
    }
    EXPECT_TRUE(IsZero(SliderHitArea(std::array<D2D1_RECT_F, 3>{}, 1.0f)));
}

TEST(SettingsSliderTest, TheRendererReadsTheTrackOfThePageAsTheWindowLaysItOut) {
    for (const float s : {1.0f, 1.5f}) {
        for (const float windowDip : {1100.0f, 600.0f}) {
            SCOPED_TRACE("window " + std::to_string(windowDip) + " DIP at scale " + std::to_string(s));
            MainRenderer renderer;
            renderer.scale = s;
            renderer.titleBarHeight = kTitleBarDip * s;
            renderer.statusBarHeight = kStatusBarDip * s;
            WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
            vm.scroll_offset = 120.0f * s;
            const D2D1_RECT_F client = ClientDip(windowDip, 700, s);
            const SettingsLayout layout = LayoutPage(vm, windowDip, 700, s);

            for (const int32_t slider : {0, 1}) {
                const std::array<D2D1_RECT_F, 3>& track = slider == 0 ? layout.transparency_track : layout.blur_track;
                ASSERT_FALSE(IsZero(track[0]));
                const int32_t range = slider == 0 ? 90 : 40;
                const float a = track[0].left + 9.0f * s;
                const float b = track[2].right - 50.0f * s;
                EXPECT_EQ(renderer.SettingsSliderValue(vm, client, slider, track[0].left - 40.0f * s), 0);
                EXPECT_EQ(renderer.SettingsSliderValue(vm, client, slider, a), 0);
                EXPECT_EQ(renderer.SettingsSliderValue(vm, client, slider, b), range);
                EXPECT_EQ(renderer.SettingsSliderValue(vm, client, slider, client.right + 100.0f), range);
                for (const float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
                    const float x = a + t * (b - a);
                    const float exact = (x - a) / (b - a) * static_cast<float>(range) + 0.5f;
                    EXPECT_EQ(renderer.SettingsSliderValue(vm, client, slider, x), static_cast<int32_t>(exact))
                        << "slider " << slider << " at t " << t;
                }
            }
            // Any slider number other than 0 is the blur.
            const float end = layout.blur_track[2].right;
            EXPECT_EQ(renderer.SettingsSliderValue(vm, client, 7, end), 40);
        }
    }
}

TEST(SettingsSliderTest, WithoutATrackOnThePageTheValueStaysWhereItWas) {
    MainRenderer renderer;
    WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
    vm.panel_transparency = 33;
    vm.wallpaper_blur_px = 17;
    // "More options" closed: the tracks are not laid out.
    vm.expanded_sections = 6;
    const D2D1_RECT_F client = ClientDip(1100, 700, 1.0f);
    EXPECT_EQ(renderer.SettingsSliderValue(vm, client, 0, 5000.0f), 33);
    EXPECT_EQ(renderer.SettingsSliderValue(vm, client, 1, 0.0f), 17);
    // Another page.
    vm.expanded_sections = 7;
    vm.settings_page = kSettingsPageAbout;
    EXPECT_EQ(renderer.SettingsSliderValue(vm, client, 0, 5000.0f), 33);
}

TEST(SettingsScrollLimitTest, ThePageScrollsAsFarAsItsContentPassesTheAreaBetweenTheBars) {
    for (const float s : {1.0f, 1.5f}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        MainRenderer renderer;
        renderer.scale = s;
        renderer.titleBarHeight = kTitleBarDip * s;
        renderer.statusBarHeight = kStatusBarDip * s;
        for (const bool expanded : {true, false}) {
            WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
            vm.expanded_sections = expanded ? 7u : 6u;
            const SettingsLayout layout = LayoutPage(vm, 1100, 700, s);
            // The area between the bars is 700 − 48 − 28 DIP high.
            const float expected = layout.content_height - 624.0f * s;
            ASSERT_GT(expected, 0.0f);
            EXPECT_NEAR(renderer.SettingsScrollLimit(vm, 1100.0f * s, 700.0f * s), expected, kPixelTolerance);
            // The scroll offset moves the page but does not change how far it goes.
            vm.scroll_offset = 300.0f;
            EXPECT_NEAR(renderer.SettingsScrollLimit(vm, 1100.0f * s, 700.0f * s), expected, kPixelTolerance);
            // A window taller than the page has nothing to scroll.
            const float tall = layout.content_height / s + 200.0f;
            EXPECT_EQ(renderer.SettingsScrollLimit(vm, 1100.0f * s, tall * s), 0.0f);
        }
        // A page that lays out nothing but its header.
        EXPECT_EQ(renderer.SettingsScrollLimit(SettingsModel(42), 1100.0f * s, 300.0f * s), 0.0f);
    }
}

}  // namespace
}  // namespace quorl::ui
