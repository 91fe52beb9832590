// The shortcut help as drawn: one frame over the dimmed layer read back from a real window's
// compositor, checked by the colours at the places the layout gives (card, shadow, group titles in one
// or two columns, key chips, separators, the close button's hover, the scroll thumb) and by the list
// moving with the scroll.

#include "ui/popups/shortcut_help.h"

#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;

using quorl::test::ToRgb;

// Draws the shortcut help into a test window, reads the pixels back and compares them with the
// colours from ShortcutHelpColoursFor at places taken from LayoutShortcutHelp. A picture test
// sizes the shared window through Canvas, computes the layout for the same size and scale, and
// then calls Draw; if the two disagree, the samples land in the wrong places. Flat fills are
// compared exactly, while text is counted by near matches because its edges are blended. The
// colour table test needs no picture and checks the values the others build on.
int Brightness(uint32_t pixel) {
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

class ShortcutHelpPictureTest : public ::testing::Test {
protected:
    // One window for the suite, resized for each picture: making and destroying windows is slow
    // under Wine.
    static void SetUpTestSuite() { window_ = std::make_unique<test::RenderWindow>(900, 700); }
    // Destroys the window when the suite ends rather than leaving it to the destruction of statics
    // at program exit.
    static void TearDownTestSuite() { window_.reset(); }
    // Fixes the language so that the lengths of titles and key names, and with them the pixel
    // counts, do not follow the machine's settings.
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }

    // The suite's window with the client size; check Ready() before drawing.
    static test::RenderWindow& Canvas(int width, int height) {
        // There is only one window, so a reference from an earlier call shows the new size too.
        window_->ResizeClient(width, height);
        return *window_;
    }

    // One frame as the window paints it: the dimmed layer, then the help.
    test::Pixels Draw(test::RenderWindow& window, bool dark, float scroll, bool closeHovered, float scale = 1.0f) {
        const HRESULT drawn = window.Draw([&](ID2D1DeviceContext* dc) {
            // Clear replaces what the last frame left instead of blending over it, so two frames
            // with the same arguments start alike and can be compared pixel by pixel.
            dc->Clear(ShortcutHelpColoursFor(dark, kTestAccent).scrim);
            DrawShortcutHelp(window.Compositor(), dark, kTestAccent, scale, scroll, closeHovered);
        });
        // An ASSERT can't be used in a function that returns a value, so a failed draw is only
        // recorded here and callers check Empty() before they sample.
        EXPECT_EQ(drawn, S_OK);
        return window.ReadBack();
    }

    // Pixels of the band near the colour.
    static int CountNear(const test::Pixels& pixels, float left, float top, float right, float bottom, uint32_t rgb,
                         int tolerance) {
        // Edges are cut to whole pixels, and the right and bottom ones are excluded, so bands that
        // share an edge never count a pixel twice.
        int count = 0;
        for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y) {
            for (int x = static_cast<int>(left); x < static_cast<int>(right); ++x) {
                if (test::NearRgb(pixels.At(x, y), rgb, tolerance)) ++count;
            }
        }
        return count;
    }

    test::ComApartment com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
};

TEST_F(ShortcutHelpPictureTest, TheColoursFollowTheTableAndTheGroupTitlesTakeTheThemesAccent) {
    struct Case {
        bool dark;
        uint32_t card, primary, secondary, line, hover, chip;
    } cases[] = {
        {false, 0xFFFFFF, 0x303C54, 0x71819D, 0xE3E8F3, 0xEEF1FD, 0xF7F8FC},
        {true, 0x20242E, 0xE7EAF5, 0xA7B3CA, 0x363E50, 0x2B324B, 0x282E3B},
    };
    for (const Case& c : cases) {
        const ShortcutHelpColours colours = ShortcutHelpColoursFor(c.dark, kTestAccent);
        EXPECT_EQ(ToRgb(colours.card), c.card) << c.dark;
        EXPECT_EQ(ToRgb(colours.primaryText), c.primary) << c.dark;
        EXPECT_EQ(ToRgb(colours.secondaryText), c.secondary) << c.dark;
        EXPECT_EQ(ToRgb(colours.line), c.line) << c.dark;
        EXPECT_EQ(ToRgb(colours.closeHover), c.hover) << c.dark;
        EXPECT_EQ(ToRgb(colours.chip), c.chip) << c.dark;
        // The title colour is compared with the built theme and not with the table, since it has
        // to follow the accent passed in. The accent goes through BuildTheme, which also depends
        // on dark.
        EXPECT_EQ(ToRgb(colours.groupTitle), ToRgb(BuildTheme(c.dark, kTestAccent).accent)) << c.dark;
        EXPECT_FLOAT_EQ(colours.scrim.a, 0.40f);
        EXPECT_FLOAT_EQ(colours.shadow.a, 0.012f);
        EXPECT_EQ(ToRgb(colours.shadow), 0u);
    }
    EXPECT_NE(ToRgb(ShortcutHelpColoursFor(false, kTestAccent).groupTitle),
              ToRgb(ShortcutHelpColoursFor(false, D2D1_COLOR_F{0.8f, 0.1f, 0.1f, 1}).groupTitle))
        << "another accent, another title colour";
}

TEST_F(ShortcutHelpPictureTest, AWideWindowShowsTheCardWithTwoColumnsChipsAndSeparators) {
    test::RenderWindow& window = Canvas(900, 700);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    const ShortcutHelpLayout layout = LayoutShortcutHelp(900, 700, 1.0f);
    // The samples below assume two columns and a card that starts at (40, 16), so a changed layout
    // should stop the test here and not as a puzzling colour mismatch.
    ASSERT_FALSE(layout.oneColumn);
    ASSERT_EQ(layout.card.left, 40.0f);
    ASSERT_EQ(layout.card.top, 16.0f);
    const ShortcutHelpColours colours = ShortcutHelpColoursFor(false, kTestAccent);
    const test::Pixels pixels = Draw(window, false, 0.0f, false);
    ASSERT_FALSE(pixels.Empty());

    const uint32_t cardRgb = ToRgb(colours.card);
    const D2D1_RECT_F& card = layout.card;
    const D2D1_RECT_F& content = layout.content;
    // A margin of the card where nothing is drawn, and the dimmed layer away from it.
    EXPECT_EQ(test::Rgb(pixels.At(static_cast<int>(card.left) + 8, static_cast<int>(card.bottom) - 20)), cardRgb);
    // The card starts at x 40 and y 16, so (5, 5) shows the bare layer and serves as the reference
    // for the shadow.
    const uint32_t scrim = test::Rgb(pixels.At(5, 5));
    EXPECT_NE(scrim, cardRgb);
    // Brightness adds the three channels, so the limit means an average of 80 out of 255.
    EXPECT_LT(Brightness(scrim), 3 * 80) << std::hex << scrim << ": the dimmed layer is dark";
    EXPECT_LT(Brightness(test::Rgb(pixels.At(450, static_cast<int>(card.bottom) + 4))), Brightness(scrim))
        << "the shadow below the card darkens the layer";
    EXPECT_EQ(test::Rgb(pixels.At(450, static_cast<int>(card.bottom) + 14)), scrim) << "and ends 14 DIP below it";

    // Titles of groups one and four at the top of their columns, in the accent colour.
    const float column = (content.right - content.left - 32) / 2;
    const uint32_t accent = ToRgb(colours.groupTitle);
    const float titleTop = content.top + 8;
    // Few pixels of thin text reach the full accent colour, hence the wide tolerance of 60 and a
    // minimum count instead of an exact one.
    EXPECT_GT(CountNear(pixels, content.left, titleTop, content.left + column, titleTop + 24, accent, 60), 15)
        << "the left column's first title";
    EXPECT_GT(CountNear(pixels, content.right - column, titleTop, content.right, titleTop + 24, accent, 60), 15)
        << "the right column's first title";
    // The columns are 32 apart. A title running out of the left column, or a right column placed
    // too far left, would show up here.
    EXPECT_EQ(CountNear(pixels, content.left + column, titleTop, content.right - column, titleTop + 24, accent, 60), 0)
        << "nothing in the gap between the columns";
    // Group two's title below group one's six rows.
    const float secondTitle = content.top + 32 + 6 * 28 + 8;
    // A group is a 32 high heading followed by rows of 28, so group one takes 32 + 6 x 28 = 200
    // and the next title starts 8 further down, at 208.
    EXPECT_GT(CountNear(pixels, content.left, secondTitle, content.left + column, secondTitle + 24, accent, 60), 15);

    // The first row of each column: its chip ends at the column's right edge, outlined.
    for (const float columnRight : {content.left + column, content.right}) {
        const float rowTop = content.top + 32;
        // Near enough to the column's right end to hit the chip's fill beside the key's text. The
        // sample is taken 14 down, the middle of a 28 high row.
        const int chipX = static_cast<int>(columnRight) - 4;
        EXPECT_EQ(test::Rgb(pixels.At(chipX, static_cast<int>(rowTop) + 14)), ToRgb(colours.chip))
            << "chip at " << columnRight;
        // Any colour that is neither the chip's nor the card's counts as outline, because a thin
        // line is blended with both and has no fixed value.
        const auto outlined = [&](int y) {
            const uint32_t p = test::Rgb(pixels.At(chipX - 6, y));
            return p != ToRgb(colours.chip) && p != cardRgb;
        };
        // Either of two pixel rows will do, as the line's exact row depends on how the rasterizer
        // places it.
        EXPECT_TRUE(outlined(static_cast<int>(rowTop) + 2) || outlined(static_cast<int>(rowTop) + 3))
            << "the outline along the chip's top at " << columnRight;
        // Taking the column width from its right end gives its left end; the sample lies 1 below
        // the heading.
        EXPECT_EQ(test::Rgb(pixels.At(static_cast<int>(columnRight - column) + 4, static_cast<int>(rowTop) + 1)), cardRgb)
            << "between the title and the row nothing is drawn";
    }

    // The close button's cross in the secondary text colour, and no hover fill.
    const D2D1_RECT_F& close = layout.closeButton;
    const float cx = (close.left + close.right) / 2;
    const float cy = (close.top + close.bottom) / 2;
    EXPECT_GT(CountNear(pixels, cx - 6, cy - 6, cx + 6, cy + 6, ToRgb(colours.secondaryText), 60), 4);
    // Three pixels in from the corner is clear of the cross but inside the area a hover would
    // fill.
    EXPECT_EQ(test::Rgb(pixels.At(static_cast<int>(close.left) + 3, static_cast<int>(close.top) + 3)), cardRgb);

    // The list is cut at the content area's bottom: scrolled by 40, group three's title would start
    // 6 pixels above it and reach into the 10 pixels above the footer.
    ASSERT_EQ(content.top + 200 + 368 + 8 - 40, content.bottom - 6);
    // The sum asserted above places the title: groups one and two take 200 and 368 (32 + 12 x 28),
    // the title starts 8 lower, and the scroll takes 40 off. Only the title's upper 6 pixels fit,
    // so one picture can show both that they are drawn and that the rest is cut.
    const test::Pixels cut = Draw(window, false, 40.0f, false);
    EXPECT_GT(CountNear(cut, content.left, content.bottom - 6, content.left + column, content.bottom, accent, 60), 0)
        << "the title's top shows";
    // Stops at 9 so that the band stays clear of the footer, which starts 10 below the content.
    EXPECT_EQ(CountNear(cut, content.left, content.bottom, content.right, content.bottom + 9, accent, 60), 0);
    // The unscrolled picture serves here, since the footer is not part of the scrolled list.
    EXPECT_GT(CountNear(pixels, content.left, content.bottom + 10, content.right, card.bottom - 4,
                        ToRgb(colours.secondaryText), 60),
              20)
        << "the footer";
}

TEST_F(ShortcutHelpPictureTest, RowsAreSeparatedByLinesAtTheirBottoms) {
    // At scale 2 the separators are 1.5 pixels wide, which every rasterizer shows.
    test::RenderWindow& window = Canvas(1400, 800);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    // The window and the layout are in pixels, so 1400 x 800 at scale 2 is 700 x 400 DIP, and the
    // DIP lengths below have to be multiplied by s.
    const float s = 2.0f;
    const ShortcutHelpLayout layout = LayoutShortcutHelp(1400, 800, s);
    ASSERT_FALSE(layout.oneColumn);
    const ShortcutHelpColours colours = ShortcutHelpColoursFor(false, kTestAccent);
    const test::Pixels pixels = Draw(window, false, 0.0f, false, s);
    ASSERT_FALSE(pixels.Empty());
    const uint32_t cardRgb = ToRgb(colours.card);
    const D2D1_RECT_F& content = layout.content;
    const float column = (content.right - content.left - 32 * s) / 2;
    for (const float columnLeft : {content.left, content.right - column}) {
        const int x = static_cast<int>(columnLeft) + 8;
        for (int row = 1; row <= 3; ++row) {
            // The bottom edge of the row: for row 1 that is (32 + 28) x 2 = 120 pixels below the
            // content's top.
            const int y = static_cast<int>(content.top + (32 + 28 * row) * s);
            // The 1.5 pixel line can fall on either side of the edge, so both neighbouring pixel
            // rows are tried, and any darkening of the card is enough.
            const bool line = Brightness(test::Rgb(pixels.At(x, y))) < Brightness(cardRgb) ||
                              Brightness(test::Rgb(pixels.At(x, y - 1))) < Brightness(cardRgb);
            EXPECT_TRUE(line) << "below row " << row << " at " << columnLeft;
            // 52 pixels up in a 56 pixel row is 4 below its top: under the previous separator and
            // still above the text.
            EXPECT_EQ(test::Rgb(pixels.At(x, y - static_cast<int>(26 * s))), cardRgb)
                << "above row " << row << "'s text nothing is drawn";
        }
    }
}

TEST_F(ShortcutHelpPictureTest, ANarrowWindowShowsOneColumn) {
    test::RenderWindow& window = Canvas(600, 700);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    const ShortcutHelpLayout layout = LayoutShortcutHelp(600, 700, 1.0f);
    ASSERT_TRUE(layout.oneColumn);
    const ShortcutHelpColours colours = ShortcutHelpColoursFor(false, kTestAccent);
    const test::Pixels pixels = Draw(window, false, 0.0f, false);
    ASSERT_FALSE(pixels.Empty());
    const D2D1_RECT_F& content = layout.content;
    const uint32_t accent = ToRgb(colours.groupTitle);
    const float titleTop = content.top + 8;
    // With a single column this is no column edge, just a split: the first title must show in the
    // left half and nothing in accent colour in the right.
    const float half = (content.left + content.right) / 2;
    EXPECT_GT(CountNear(pixels, content.left, titleTop, half, titleTop + 24, accent, 60), 15);
    EXPECT_EQ(CountNear(pixels, half, titleTop, content.right, titleTop + 24, accent, 60), 0)
        << "no second column beside the first title";
    // The first row's chip spans to the content's right edge.
    EXPECT_EQ(test::Rgb(pixels.At(static_cast<int>(content.right) - 4, static_cast<int>(content.top) + 32 + 14)),
              ToRgb(colours.chip));
}

TEST_F(ShortcutHelpPictureTest, TheListMovesWithTheScrollAndTheThumbShowsWhere) {
    test::RenderWindow& window = Canvas(900, 500);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    const ShortcutHelpLayout layout = LayoutShortcutHelp(900, 500, 1.0f);
    // Makes sure that the scroll of 80 used below is not cut short by the end of the list.
    ASSERT_GT(layout.maxScroll, 160.0f);
    const ShortcutHelpColours colours = ShortcutHelpColoursFor(false, kTestAccent);
    const test::Pixels top = Draw(window, false, 0.0f, false);
    const test::Pixels scrolled = Draw(window, false, 80.0f, false);
    // 500 past the end on purpose: the drawing has to limit the scroll itself, which the thumb
    // checks below confirm.
    const test::Pixels end = Draw(window, false, layout.maxScroll + 500.0f, false);
    ASSERT_FALSE(top.Empty());

    const D2D1_RECT_F& content = layout.content;
    const int left = static_cast<int>(content.left);
    const int right = static_cast<int>(content.right);
    const int firstRow = static_cast<int>(content.top);
    // Row y of the scrolled frame is compared with row y + 80 of the other, so the last 80 rows
    // have no partner inside the content area.
    const int lastRow = static_cast<int>(content.bottom) - 80;
    int differing = 0;
    for (int y = firstRow; y < lastRow; ++y) {
        for (int x = left; x < right; ++x) {
            if (scrolled.At(x, y) != top.At(x, y + 80)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "80 pixels of scroll move the list up by 80 pixels";
    // An empty list area would also pass the shift check above; this proves that there was
    // something to move.
    int moved = 0;
    for (int y = firstRow; y < lastRow; ++y) {
        for (int x = left; x < right; ++x) {
            if (scrolled.At(x, y) != top.At(x, y)) ++moved;
        }
    }
    EXPECT_GT(moved, 1000) << "the scrolled frame differs from the unscrolled one";

    // The thumb, 3 DIP wide at 6 to 9 DIP from the card's right edge, runs from the top to the end.
    const int thumbX = static_cast<int>(layout.card.right) - 8;
    const float visible = content.bottom - content.top;
    // The thumb takes the same share of the track as the visible part takes of the list, but at
    // least 24: 300 visible of 1200 gives 75, while 300 of 4500 would give 20 and becomes 24.
    const float thumb = std::max(visible * visible / layout.contentHeight, 24.0f);
    const uint32_t line = ToRgb(colours.line);
    const uint32_t cardRgb = ToRgb(colours.card);
    EXPECT_EQ(test::Rgb(top.At(thumbX, static_cast<int>(content.top) + 4)), line);
    // Just past the computed length the card shows again, so this checks the thumb's length and
    // not only that it exists.
    EXPECT_EQ(test::Rgb(top.At(thumbX, static_cast<int>(content.top + thumb) + 3)), cardRgb);
    EXPECT_EQ(test::Rgb(end.At(thumbX, static_cast<int>(content.bottom) - 4)), line) << "a scroll past the end is kept to it";
    EXPECT_EQ(test::Rgb(end.At(thumbX, static_cast<int>(content.top) + 4)), cardRgb);
    // This is 14 from the card's right edge, left of where the thumb begins at 9.
    EXPECT_EQ(test::Rgb(top.At(thumbX - 6, static_cast<int>(content.top) + 4)), cardRgb) << "3 DIP wide";

    // A window tall enough for the list has no thumb.
    test::RenderWindow& tall = Canvas(900, 900);
    ASSERT_TRUE(tall.Ready());
    const ShortcutHelpLayout whole = LayoutShortcutHelp(900, 900, 1.0f);
    ASSERT_EQ(whole.maxScroll, 0.0f);
    const test::Pixels all = Draw(tall, false, 0.0f, false);
    // The same distances from the card and the content that hit the thumb in the shorter window.
    EXPECT_EQ(test::Rgb(all.At(static_cast<int>(whole.card.right) - 8, static_cast<int>(whole.content.top) + 4)),
              cardRgb);
}

TEST_F(ShortcutHelpPictureTest, AHoveredCloseButtonIsFilledAndTheDarkCardIsDark) {
    test::RenderWindow& window = Canvas(900, 700);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    const ShortcutHelpLayout layout = LayoutShortcutHelp(900, 700, 1.0f);
    const D2D1_RECT_F& close = layout.closeButton;
    const int x = static_cast<int>(close.left) + 4;
    const int y = static_cast<int>(close.top) + 4;
    // One layout serves both themes, because only the colours depend on dark.
    for (const bool dark : {false, true}) {
        const ShortcutHelpColours colours = ShortcutHelpColoursFor(dark, kTestAccent);
        const test::Pixels hovered = Draw(window, dark, 0.0f, true);
        const test::Pixels plain = Draw(window, dark, 0.0f, false);
        ASSERT_FALSE(hovered.Empty());
        EXPECT_EQ(test::Rgb(hovered.At(x, y)), ToRgb(colours.closeHover)) << dark;
        EXPECT_EQ(test::Rgb(plain.At(x, y)), ToRgb(colours.card)) << dark;
        int differing = 0;
        for (int py = 0; py < hovered.height; ++py) {
            for (int px = 0; px < hovered.width; ++px) {
                if (hovered.At(px, py) == plain.At(px, py)) continue;
                // One pixel around the button is tolerated, since the edge of the fill may be
                // blended into its neighbours.
                if (px < close.left - 1 || px > close.right + 1 || py < close.top - 1 || py > close.bottom + 1) {
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << "the hover changes the button only";
        EXPECT_EQ(test::Rgb(plain.At(static_cast<int>(layout.card.left) + 8, static_cast<int>(layout.card.bottom) - 20)),
                  ToRgb(colours.card))
            << dark;
    }
}

}  // namespace
}  // namespace quorl::ui
