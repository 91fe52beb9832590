// The title bar and the status bar drawn into a real window at 1280 x 800, read back as pixels.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "tests/support/render_harness.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "core/ui_language.h"
#include "app/window/window_identity.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/graphics/theme.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl::ui {
namespace {

using fluent::paint_test::ChannelDistance;
using fluent::paint_test::OverRgb;
using fluent::paint_test::ToRgb;


// Paints the title bar or the status bar from a view model and judges the pixels that come back. A
// test fills a WindowViewModel, the fixture draws one frame over a flat background, and the checks
// count ink in a box, compare single pixels with a theme colour, or compare two frames. Fixed
// coordinates belong to scale 1 and a width of 1280; where the scale or the tabs' scrolling
// matters, the boxes come from the renderer's own layout. The renderer keeps its settings and tab
// scroll between the frames of a test, so the order of set-up and painting matters.
struct Box {
    int left, top, right, bottom;
};

// Pixels of the box that stand out from its most common colour: the ink of a glyph or text drawn on
// whatever fill lies under it.
int InkInBox(const test::Pixels& p, const Box& box, int tolerance = 40) {
    // Counts each colour first, so the caller need not know whether the glyph lies on the band, on
    // a tab or on a pill. This works as long as the fill covers more of the box than any single
    // ink colour. Right and bottom are exclusive, and an empty box gives 0.
    std::map<uint32_t, int> counts;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) ++counts[test::Rgb(p.At(x, y))];
    }
    uint32_t common = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts) {
        // Both assignments belong to the if, joined by the comma. On a tie the lower colour value
        // stays, as the map is sorted and the comparison strict.
        if (n > most) most = n, common = rgb;
    }
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            // The tolerance keeps faint shading of the fill from counting as ink; the price is
            // that very pale antialiased edges are not counted either.
            if (ChannelDistance(test::Rgb(p.At(x, y)), common) > tolerance) ++ink;
        }
    }
    return ink;
}

// The usual starting point: one active tab, with everything else at its default. Tests change
// single fields of the result.
WindowViewModel OneTab(bool dark) {
    WindowViewModel vm;
    TabStripEntry tab;
    tab.title = L"Documents";
    tab.is_active = true;
    vm.tabs.push_back(tab);
    vm.dark_theme = dark;
    return vm;
}

class ChromeDrawTest : public chrome_test::ChromeCanvasTest<1280, 800> {
protected:
    // One frame over the window background (theme colour 20), then `draw`.
    test::Pixels Paint(const Theme& theme, const std::function<void(MainRenderer&)>& draw) {
        // The base class is named because this Paint hides the one it calls. Theme colour 20 is
        // put under every frame, which is why the tests take it as the colour of places where
        // nothing is drawn.
        return ChromeCanvasTest::Paint(theme, ThemeColour(theme, 20), [&] { draw(renderer_); });
    }

    test::Pixels PaintTitleBar(const WindowViewModel& vm, const Theme& theme) {
        return Paint(theme, [&](MainRenderer& r) { r.DrawTitleBar(vm, kClient, theme); });
    }
    test::Pixels PaintStatusBar(const WindowViewModel& vm, const Theme& theme) {
        return Paint(theme, [&](MainRenderer& r) { r.DrawStatusBar(vm, kClient, theme); });
    }

    // The same size as the fixture's canvas, so positions in the client rectangle are pixel
    // positions in the frame.
    static constexpr D2D1_RECT_F kClient{0, 0, 1280, 800};
};

TEST_F(ChromeDrawTest, EachChromeGlyphLeavesInkInItsBox) {
    // Left, top, right and bottom in pixels at scale 1. The boxes do not overlap, so a missing
    // glyph is not hidden by the ink of its neighbour; the tab's icon, for example, ends at 250
    // and its title starts at 252.
    struct Place {
        const char* name;
        Box box;
    } places[] = {
        {"sidebar toggle", {184, 8, 216, 40}},
        {"program icon", {12, 12, 36, 36}},
        {"program name", {44, 0, 88, 48}},
        {"second name", {100, 0, 170, 48}},
        {"tab icon", {234, 4, 250, 44}},
        {"tab title", {252, 4, 430, 44}},
        {"tab close", {442, 16, 458, 32}},
        {"new tab", {472, 4, 504, 44}},
        {"settings", {1053, 8, 1089, 40}},
        {"theme", {1090, 8, 1126, 40}},
        // The minimize bar is a stroke under 1 px at this size, which Wine does not draw; it is checked at
        // twice the scale below.
        {"maximize", {1188, 0, 1234, 48}},
        {"close", {1234, 0, 1280, 48}},
    };
    for (const bool dark : {false, true}) {
        const Theme theme = BuildTheme(dark, fluent::paint_test::kTestAccent);
        const test::Pixels pixels = PaintTitleBar(OneTab(dark), theme);
        for (const Place& place : places) {
            // Three pixels are enough to show that something was drawn; the shape is not checked
            // here.
            EXPECT_GE(InkInBox(pixels, place.box), 3) << place.name << (dark ? " (dark)" : " (light)");
        }
        // Nothing is drawn below the band.
        const uint32_t background = ToRgb(ThemeColour(theme, 20));
        EXPECT_EQ(fluent::paint_test::CountDiffering(pixels, background, 0, 49, kWidth, kHeight, true), 0);
    }
}

TEST_F(ChromeDrawTest, CaptionGlyphsAtTwiceTheScale) {
    // The scale is set before the layout is asked for, since the boxes below come from that layout
    // and have to fit the glyphs painted later.
    renderer_.SetDpiScale(2.0f);
    const TitleBarButtons buttons = renderer_.LayoutTitleBarButtons(kWidth);
    // Cuts the layout's float edges down to whole pixels for InkInBox.
    const auto box = [](const D2D1_RECT_F& r) {
        return Box{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                   static_cast<int>(r.bottom)};
    };
    struct Place {
        const char* name;
        Box box;
    } places[] = {
        {"minimize", box(buttons.minimize)}, {"maximize", box(buttons.maximize)}, {"close", box(buttons.close)},
        {"theme", box(buttons.theme)},       {"settings", box(buttons.settings)},
    };
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm = OneTab(false);
    const test::Pixels pixels = PaintTitleBar(vm, theme);
    for (const Place& place : places) EXPECT_GE(InkInBox(pixels, place.box), 6) << place.name;
    // Maximized, the restore glyph takes the maximize button's place.
    vm.maximized = true;
    // The button keeps its place when the window is maximized, so the box from the earlier layout
    // still holds.
    EXPECT_GE(InkInBox(PaintTitleBar(vm, theme), box(buttons.maximize)), 6) << "restore";
}

TEST_F(ChromeDrawTest, HoveredCloseIsRedWithAWhiteGlyph) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm = OneTab(false);
    const uint32_t red = ToRgb(ThemeColour(theme, 27));
    // Counts nearly white pixels over the close button, 1234 to 1280 and the band's full 48 rows.
    // The margin of 24 takes in pixels that antialiasing has tinted slightly.
    const auto whitePixels = [](const test::Pixels& p) {
        int n = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 1234; x < 1280; ++x) {
                if (ChannelDistance(test::Rgb(p.At(x, y)), 0xFFFFFF) <= 24) ++n;
            }
        }
        return n;
    };
    const test::Pixels calm = PaintTitleBar(vm, theme);
    // Without the hover the button must not be red already, or the checks below would prove
    // nothing.
    EXPECT_GT(ChannelDistance(test::Rgb(calm.At(1236, 2)), red), 40);

    vm.hover_element = static_cast<int32_t>(ElementId::CloseWindow);
    const test::Pixels hovered = PaintTitleBar(vm, theme);
    // One point near each corner: the fill has to reach all four, so a rounded or inset button
    // would fail.
    for (const auto& [x, y] : {std::pair{1235, 1}, std::pair{1278, 1}, std::pair{1235, 46}, std::pair{1278, 46}}) {
        EXPECT_LE(ChannelDistance(test::Rgb(hovered.At(x, y)), red), 2) << x << ", " << y;
    }
    EXPECT_GE(whitePixels(hovered), 3);
    // Only the close button changed: the maximize button beside it keeps the band colour.
    EXPECT_EQ(test::Rgb(hovered.At(1190, 2)), test::Rgb(calm.At(1190, 2)));
}

TEST_F(ChromeDrawTest, VerticalTabsDrawOnlyTheHairline) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm = OneTab(false);
    // Three more tabs, so that the strip has plenty to draw when it is horizontal.
    for (int i = 0; i < 3; ++i) vm.tabs.push_back(TabStripEntry{L"More", false});
    const uint32_t background = ToRgb(ThemeColour(theme, 20));
    // The strip stops at row 46, above the hairline in row 47, which is drawn with vertical tabs
    // too.
    const Box strip{228, 0, 1040, 46};

    const test::Pixels horizontal = PaintTitleBar(vm, theme);
    // Shows that this rectangle does cover the tabs; without it the count of 0 below could come
    // from looking in the wrong place.
    EXPECT_GT(fluent::paint_test::CountDiffering(horizontal, background, strip.left, strip.top, strip.right,
                                                 strip.bottom, true),
              100);

    renderer_.SetVerticalTabs(true);
    const test::Pixels vertical = PaintTitleBar(vm, theme);
    EXPECT_EQ(fluent::paint_test::CountDiffering(vertical, background, strip.left, strip.top, strip.right,
                                                 strip.bottom, true),
              0);
    // The hairline's colour is blended over the background, so the expected pixel is the mix of
    // both and not theme colour 16 itself.
    const uint32_t hairline = OverRgb(ThemeColour(theme, 16), ThemeColour(theme, 20));
    // Steps of 97 give 14 samples from 0 to 1261, which reach from the left end to under the close
    // button.
    for (int x = 0; x < kWidth; x += 97) {
        EXPECT_LE(ChannelDistance(test::Rgb(vertical.At(x, 47)), hairline), 2) << x;
    }
    EXPECT_GE(InkInBox(vertical, {1053, 8, 1089, 40}), 3) << "the settings button stays";
    EXPECT_GE(InkInBox(vertical, {1234, 0, 1280, 48}), 3) << "the close button stays";
}

TEST_F(ChromeDrawTest, OverflowingTabsStayBetweenTheArrows) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel many;
    for (int i = 0; i < 40; ++i) many.tabs.push_back(TabStripEntry{L"Tab", i == 30});
    const test::Pixels strip = PaintTitleBar(many, theme);
    // Asked for after painting, because drawing is what scrolls tab 30 into view; before it the
    // layout would not have the frame's scroll. It is a copy, so painting the single tab below
    // does not change it.
    const TitleBarLayout layout = renderer_.LayoutTitleBar(many, kWidth);
    ASSERT_TRUE(layout.overflow);
    ASSERT_GT(layout.scroll, 0.0f) << "tabs lie beyond both ends";
    const test::Pixels single = PaintTitleBar(OneTab(false), theme);
    // Left of the left arrow (and of the single tab's flared foot) and right of the new-tab button the band
    // looks as with one tab.
    int differing = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // On the left, 13 pixels beyond the arrow leave room for the foot of the single tab.
            // On the right, 33 clears the new-tab button, which is 32 wide.
            const bool outside = x < layout.visible_left - layout.arrow_width - 13 || x >= layout.new_tab_x + 33;
            if (outside && test::Rgb(strip.At(x, y)) != test::Rgb(single.At(x, y))) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    // Between the right arrow and the new-tab button nothing is drawn.
    const uint32_t background = ToRgb(ThemeColour(theme, 20));
    // One pixel further in at both ends, so that an edge pixel covered only in part by the arrow
    // or the button is not counted.
    const int gapLeft = static_cast<int>(layout.visible_right + layout.arrow_width) + 1;
    EXPECT_EQ(fluent::paint_test::CountDiffering(strip, background, gapLeft, 0, static_cast<int>(layout.new_tab_x) - 1,
                                                 48, true),
              0);
    // The left arrow is enabled: something is scrolled out to the left.
    EXPECT_GE(InkInBox(strip, {static_cast<int>(layout.visible_left - layout.arrow_width), 4,
                               static_cast<int>(layout.visible_left), 44}),
              3);
}

TEST_F(ChromeDrawTest, ASettingsTabShowsTheGear) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm = OneTab(false);
    const test::Pixels folder = PaintTitleBar(vm, theme);
    // The title alone makes this a settings tab: it equals the localized string that the renderer
    // compares with.
    vm.tabs[0].title = LocalizedString(1000);
    const test::Pixels gear = PaintTitleBar(vm, theme);
    int differing = 0;
    for (int y = 4; y < 44; ++y) {
        // Only the icon's columns, 234 to 250, are compared. The title changed as well, but it
        // starts at 252 and cannot add to the count.
        for (int x = 234; x < 250; ++x) {
            if (ChannelDistance(test::Rgb(folder.At(x, y)), test::Rgb(gear.At(x, y))) > 40) ++differing;
        }
    }
    EXPECT_GE(differing, 10);
}

TEST_F(ChromeDrawTest, ACollapsedSidebarTradesTheIconAndNameForTheToggle) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm = OneTab(false);
    vm.has_window_identity = true;
    vm.window_name = L"Work";
    vm.window_color = 0x2E8B57;
    const test::Pixels expanded = PaintTitleBar(vm, theme);
    // The name is looked for from 62 on, to the right of the coloured dot at 51, so the dot does
    // not count as its ink.
    EXPECT_GE(InkInBox(expanded, {62, 0, 120, 48}), 10) << "the window's name on its badge";
    const D2D1_RECT_F badge = renderer_.LayoutIdentityBadge(vm, kWidth).rect;
    EXPECT_LE(ChannelDistance(test::Rgb(expanded.At(51, 24)), 0x2E8B57), 2) << "the badge's dot";
    EXPECT_FALSE(renderer_.LayoutIdentityBadge(vm, kWidth).dot_only);
    // The badge has to reach past 62, where the name begins, so it has room for more than the dot.
    EXPECT_GT(badge.right, 62.0f);

    // The same view model is painted again; only this renderer setting differs between the two
    // frames.
    renderer_.SetSidebarCollapsed(true, false);
    const test::Pixels collapsed = PaintTitleBar(vm, theme);
    const uint32_t background = ToRgb(ThemeColour(theme, 20));
    // The 48 px rail leaves no room for a name (the first tab starts at 52, its foot below y 30); the toggle
    // stands where the icon was.
    EXPECT_EQ(fluent::paint_test::CountDiffering(collapsed, background, 44, 0, 52, 30, true), 0);
    // The toggle now stands at 8 to 40, not at 184 to 216 as with the sidebar open.
    EXPECT_GE(InkInBox(collapsed, {8, 8, 40, 40}), 10) << "the toggle";
    // The badge shrinks to a dot at the toggle's lower right corner.
    EXPECT_LE(ChannelDistance(test::Rgb(collapsed.At(37, 37)), 0x2E8B57), 2);
}

TEST_F(ChromeDrawTest, TheIdentityChipShowsThePaletteColourInBothThemes) {
    for (const bool dark : {false, true}) {
        // Three entries spread over the palette, each painted in both themes, six frames in all.
        for (const int32_t index : {0, 2, 4}) {
            const Theme theme = BuildTheme(dark, fluent::paint_test::kTestAccent);
            WindowViewModel vm = OneTab(dark);
            vm.has_window_identity = true;
            vm.window_name = L"Photos";
            vm.window_color = WindowIdentityColor(index);
            // Checks the lookup before the drawing, so that a wrong colour from
            // WindowIdentityColor is not taken for a fault in the badge. As an ASSERT it ends the
            // whole test, not just this round.
            ASSERT_EQ(vm.window_color, kWindowColors[index]);
            const test::Pixels p = PaintTitleBar(vm, theme);
            // A distance of at most 2 in both themes means the dot shows the palette colour as it
            // is, not adapted to the theme.
            EXPECT_LE(ChannelDistance(test::Rgb(p.At(51, 24)), kWindowColors[index]), 2)
                << (dark ? "dark" : "light") << ", colour " << index;
            EXPECT_GE(InkInBox(p, {62, 0, 120, 48}), 10) << "the name beside the colour";
        }
    }
}

TEST_F(ChromeDrawTest, TheThemeToggleTurnsOverInTheDarkTheme) {
    // The ink of the toggle's glyph, as a mask over its 36 x 32 box (1090..1126, 8..40).
    const auto mask = [&](bool dark) {
        const Theme theme = BuildTheme(dark, fluent::paint_test::kTestAccent);
        const test::Pixels p = PaintTitleBar(OneTab(dark), theme);
        // A point near the corner of the box, away from the glyph, gives the fill to compare with.
        // It is read from each frame, as the two themes have different fills.
        const uint32_t pill = test::Rgb(p.At(1092, 10));
        std::vector<bool> ink(36 * 32);
        for (int y = 0; y < 32; ++y) {
            // Stored row by row, 36 to a row, so pixel (x, y) of the box is at y * 36 + x.
            for (int x = 0; x < 36; ++x) ink[y * 36 + x] = ChannelDistance(test::Rgb(p.At(1090 + x, 8 + y)), pill) > 60;
        }
        return ink;
    };
    const std::vector<bool> light = mask(false);
    const std::vector<bool> dark = mask(true);
    int same = 0, turned = 0, inked = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 36; ++x) {
            if (!light[y * 36 + x]) continue;
            ++inked;
            if (dark[y * 36 + x]) ++same;
            // Half a turn about the middle of the box takes (x, y) to (35 - x, 31 - y), for
            // example (3, 5) to (32, 26).
            if (dark[(31 - y) * 36 + (35 - x)]) ++turned;
        }
    }
    // With an empty mask the next comparison would be 0 >= 0 and pass, so enough ink is required
    // first.
    ASSERT_GE(inked, 20);
    // Three quarters and not all, since antialiased edges need not fall alike after the turn.
    EXPECT_GE(turned, inked * 3 / 4);
    // A glyph that had not turned would match in place at least as well as turned, so this is what
    // tells the two cases apart.
    EXPECT_LT(same, turned);
}

TEST_F(ChromeDrawTest, DrawingBringsTheActiveTabIntoView) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm;
    // With 40 tabs the strip overflows, and tab 30 would lie outside it at scroll 0.
    for (int i = 0; i < 40; ++i) vm.tabs.push_back(TabStripEntry{L"Tab", i == 30});
    PaintTitleBar(vm, theme);
    // Both values are written while drawing; the test itself never sets a scroll.
    EXPECT_EQ(renderer_.lastActiveTab, 30);
    EXPECT_GT(renderer_.tabStripScroll, 0.0f);
}

TEST_F(ChromeDrawTest, ATabInProgressShowsItsWashAndAnAccentBarAsFarAsItsProgress) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm = OneTab(false);
    // The second tab stays inactive, so the plain band colour lies under its wash.
    TabStripEntry second;
    second.title = L"Downloads";
    vm.tabs.push_back(second);
    D2D1_RECT_F tab{};
    const test::Pixels plain = PaintTitleBar(vm, theme);
    // Fills tab with the rectangle of index 1, from which all the points below are worked out.
    ASSERT_TRUE(TabStripTabRect(renderer_, vm, kWidth, 1, &tab));

    vm.tab_progress_index = 1;
    vm.tab_progress = 0.5f;
    const test::Pixels busy = PaintTitleBar(vm, theme);
    const uint32_t accent = ToRgb(theme.accent);
    const int barTop = static_cast<int>(tab.bottom - 5.5f);
    const int barLeft = static_cast<int>(tab.left + 9.0f);
    // The bar is inset by 9 on each side, 18 together, and progress runs from 0 to 1. In a tab 200
    // wide the full bar would be 182 and half of it 91.
    const int barRight = static_cast<int>(tab.left + 9.0f + (tab.right - tab.left - 18.0f) * 0.5f);
    // One row below the cut-down top edge, so that the sample lies inside the bar.
    const int y = barTop + 1;
    // The bar is accent from its left end to half the way, and stops there.
    for (int x = barLeft + 2; x < barRight - 2; x += 7) {
        EXPECT_LE(ChannelDistance(test::Rgb(busy.At(x, y)), accent), 12) << x;
    }
    // Six pixels past the end: still inside the tab, but beyond the half that is done.
    EXPECT_GT(ChannelDistance(test::Rgb(busy.At(barRight + 6, y)), accent), 60);
    // The wash tints the tab above the bar, where the plain tab shows the title band's colour.
    const int washX = static_cast<int>(tab.left) + 6;
    const int washY = static_cast<int>(tab.top) + 6;
    const uint32_t wash = test::Rgb(busy.At(washX, washY));
    EXPECT_GT(ChannelDistance(wash, test::Rgb(plain.At(washX, washY))), 4);
    const uint32_t under = test::Rgb(plain.At(washX, washY));
    // The wash is the accent at 16 % of its alpha, laid over the very pixel the plain frame shows
    // there.
    EXPECT_LE(ChannelDistance(wash, OverRgb(fluent::paint_colours::ScaleAlpha(theme.accent, 0.16f),
                                            fluent::paint_test::FromRgb(under))),
              2);

    // No progress, no bar; an index without a tab, nothing at all.
    vm.tab_progress = 0.0f;
    // The index still names the tab here; only the progress is 0, so the bar has no length.
    const test::Pixels empty = PaintTitleBar(vm, theme);
    EXPECT_GT(ChannelDistance(test::Rgb(empty.At(barLeft + 4, y)), accent), 60);
    // There are two tabs, so index 7 names none of them. Even with full progress the second tab
    // must look as it does in the plain frame.
    vm.tab_progress_index = 7;
    vm.tab_progress = 1.0f;
    const test::Pixels none = PaintTitleBar(vm, theme);
    EXPECT_EQ(test::Rgb(none.At(washX, washY)), test::Rgb(plain.At(washX, washY)));
}

TEST_F(ChromeDrawTest, StatusBarTextsAndCancelButton) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm;
    vm.status.count_text = L"\\\\?\\C:\\Work · 12 items";
    // Makes the cancel button appear at the right end of the bar.
    vm.status.progress_visible = true;
    const test::Pixels pixels = PaintStatusBar(vm, theme);
    EXPECT_GE(InkInBox(pixels, {12, 772, 200, 800}), 10) << "location";
    EXPECT_GE(InkInBox(pixels, {1246, 774, 1268, 798}), 3) << "cancel search";
    const uint32_t background = ToRgb(ThemeColour(theme, 20));
    // The bar is 28 pixels high, so it takes rows 772 to 800 and the rows above must keep the
    // background.
    EXPECT_EQ(fluent::paint_test::CountDiffering(pixels, background, 0, 0, kWidth, 772, true), 0)
        << "nothing above the bar";

    vm.hover_element = static_cast<int32_t>(ElementId::StatusCancelSearch);
    const test::Pixels hovered = PaintStatusBar(vm, theme);
    // Column 1257 is the middle of the button and row 775 lies near its top edge, above the glyph,
    // so the pixel shows the hover fill, which is blended over the background.
    EXPECT_LE(ChannelDistance(test::Rgb(hovered.At(1257, 775)),
                              OverRgb(ThemeColour(theme, 4), ThemeColour(theme, 20))),
              2);
}

TEST_F(ChromeDrawTest, HalfDoneOperationFillsTheRightHalfOfTheRing) {
    const Theme theme = BuildTheme(false, fluent::paint_test::kTestAccent);
    WindowViewModel vm;
    vm.status.op_running = true;
    // This progress is a percentage, unlike the tab's, which runs from 0 to 1.
    vm.status.task_progress = 50.0f;
    const test::Pixels pixels = PaintStatusBar(vm, theme);
    // The pill ends at the activity's right (1268); without text it is 7 + 12 + 6 + 10 + 1 px wide and the
    // ring of radius 5 stands at (1245, 786).
    const auto blueness = [&](int x, int y) {
        const uint32_t rgb = test::Rgb(pixels.At(x, y));
        // Blue minus red: high for the blue accent and near 0 for a grey track, so no exact colour
        // is needed on the thin, antialiased ring.
        return static_cast<int>(rgb & 0xFF) - static_cast<int>((rgb >> 16) & 0xFF);
    };
    // The ring fills clockwise from the top, so at 50 % the right side, 4 pixels from the centre,
    // is done and the left side is still track.
    EXPECT_GT(blueness(1249, 786), 60) << "the done half";
    EXPECT_LT(blueness(1240, 786), 20) << "the track";
}

}  // namespace
}  // namespace quorl::ui
