// Cards and small marks on a real window: the notice card, the menu's frame, tag chips, colour dots and
// swatches and the pane-layout glyphs, in light, dark and high-contrast frames and at scale 1.5.

#include "ui/fluent/painter.h"

#include "tests/support/render_harness.h"
#include "tests/ui/fluent/row_painter_fixture.h"
#include "tests/support/wine.h"
#include "ui/graphics/accent_shades.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/theme.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace quorl::ui::fluent {
namespace {

using namespace row_test;

// Each test draws one spec through Frame and then samples single pixels or counts ink in a region.
// The tests read theme_ and BackgroundRgb() inside the draw callback or after Frame has returned,
// because the expected colours belong to the look being drawn. Keep that order when adding a test:
// an expectation worked out before Frame would not be tied to its look.
class CardPainterTest : public PainterFrameTest<360, 160> {};

// ---- Notice card -----------------------------------------------------------------------------------

TEST_F(CardPainterTest, NoticeCardFillOutlineAndRoundedCorners) {
    struct Case {
        const char* name;
        Look look;
        float scale;
        bool highlighted;
        D2D1_COLOR_F fill;  // alpha 0: flyoutBackground
        D2D1_COLOR_F outline;  // alpha 0: accent
    };
    // The empty colours are markers resolved after drawing. A highlighted card expects the theme's
    // accent as its outline, and the high-contrast row takes its fill from the theme as well, so
    // neither has a literal value here.
    const Case cases[] = {
        {"light", Look::kLight, 1.0f, false, Rgb(243, 247, 253, 245 / 255.0f), Rgb(59, 130, 246, 0.35f)},
        {"dark", Look::kDark, 1.0f, false, Rgb(13, 20, 34, 220 / 255.0f), Rgb(59, 130, 246, 0.3f)},
        {"dark highlighted at 1.5", Look::kDark, 1.5f, true, Rgb(13, 20, 34, 220 / 255.0f), {}},
        {"high contrast highlighted", Look::kHighContrast, 1.0f, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D2D1_RECT_F rect{20, 20, 300, 140};
        NoticeCardSpec spec;
        spec.rect = rect;
        spec.highlighted = c.highlighted;
        // The scale changes the card's corner radius but not its rectangle, which is already in
        // pixels. The sample points below therefore hold at 1.0 and at 1.5.
        const Pixels pixels = Frame(c.look, [&](Painter& p) { p.DrawNoticeCard(spec); }, c.scale);
        const D2D1_COLOR_F fill = c.fill.a > 0 ? c.fill : theme_.flyoutBackground;
        // The light and dark fills are translucent (245/255 is about 0.96), so the pixel to expect
        // is the fill blended over the window background. The outline is in turn blended over that
        // result, because it lies on top of the filled card.
        const D2D1_COLOR_F inside = Over(fill, theme_.background);
        // (160, 80) is the exact centre of the card. The spec has no title or body, so no text can
        // cover the sample.
        EXPECT_LE(Distance(pixels.At(160, 80), ToRgb(inside)), 2) << "fill";
        const D2D1_COLOR_F outline = c.outline.a > 0 ? c.outline : theme_.accent;
        EXPECT_LE(Distance(pixels.At(160, 20), ToRgb(Over(outline, inside))), 8) << "outline along the top edge";
        const float rc = theme_.metrics[Theme::cardCornerRadius] * c.scale;
        // The corner check below needs a real radius. With radius 4 the arc's centre is (24, 24),
        // and the centre of pixel (20, 20) lies about 4.95 away from it, so the pixel is outside
        // the curve. A much smaller radius would let the card cover part of that pixel. A failure
        // here ends the whole test, later cases included.
        ASSERT_GE(rc, 4.0f);
        EXPECT_LE(Distance(pixels.At(20, 20), BackgroundRgb()), 8) << "the corner is rounded off";
        EXPECT_LE(Distance(pixels.At(19, 80), BackgroundRgb()), 1) << "nothing outside";
    }
}

TEST_F(CardPainterTest, NoticeCardTitleAndBodyLines) {
    const D2D1_RECT_F rect{20, 10, 300, 150};
    NoticeCardSpec spec;
    spec.rect = rect;
    spec.title = L"Indexing";
    // Long enough to need at least two lines in a card 280 wide. The runs of several spaces make
    // the word splitting cope with gaps that hold no word.
    spec.body = L"Quorl   is  indexing your files so that searches find them quickly and completely today";
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawNoticeCard(spec); });
    // The text lies on the card, so ink is measured against the blended card fill and not against
    // the window background.
    const uint32_t inside = ToRgb(Over(Rgb(243, 247, 253, 245 / 255.0f), theme_.background));
    EXPECT_GT(InkIn(pixels, inside, 30, 16, 120, 38, 60), 10) << "title in the header band";
    // Body lines are 18 apart, so the first takes rows 38 to 56 and the second rows 56 to 74.
    EXPECT_GT(InkIn(pixels, inside, 30, 38, 290, 56, 40), 10) << "first body line";
    EXPECT_GT(InkIn(pixels, inside, 30, 56, 290, 74, 40), 10) << "second body line";

    // The body text stays in the spec, so it is the flag and not an empty string that has to
    // suppress it.
    spec.showBody = false;
    const Pixels noBody = Frame(Look::kLight, [&](Painter& p) { p.DrawNoticeCard(spec); });
    // Inside the rounded outline, below the header band.
    EXPECT_EQ(InkIn(noBody, inside, 32, 40, 288, 138, 6), 0);
}

TEST_F(CardPainterTest, NoticeCardKeepsAtLeastOneLineAndTheFirstWordWhole) {
    // 60 high: (60 - 36) / 18 gives one line; the first word is wider than the card.
    const D2D1_RECT_F rect{20, 10, 120, 70};
    NoticeCardSpec spec;
    spec.rect = rect;
    // Only one line fits, so the two short words have nowhere to go and must be dropped instead of
    // being written below it.
    spec.body = L"Supercalifragilisticexpialidocious second third";
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawNoticeCard(spec); });
    const uint32_t inside = ToRgb(Over(Rgb(243, 247, 253, 245 / 255.0f), theme_.background));
    EXPECT_GT(InkIn(pixels, inside, 30, 38, 110, 56, 40), 20) << "the long word on the first line, clipped";
    // A second line would start at row 56. The region starts one row later and ends two rows above
    // the card's bottom edge at 70, which keeps the first line and the outline out of the count.
    EXPECT_EQ(InkIn(pixels, inside, 30, 57, 110, 68, 40), 0) << "no second line";
}

TEST_F(CardPainterTest, NoticeCardClipsAnOverlongWord) {
    QUORL_SKIP_UNDER_WINE("Wine's Direct2D ignores D2D1_DRAW_TEXT_OPTIONS_CLIP, so the word runs past the card; "
                          "on Windows no ink lies right of the card");
    NoticeCardSpec spec;
    spec.rect = D2D1_RECT_F{20, 10, 120, 70};
    spec.body = L"Supercalifragilisticexpialidocious";
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawNoticeCard(spec); });
    // The card ends at x = 120. Counting starts at 121 so that a softened edge column is not taken
    // for text, and it covers the full height to the right of the card.
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 121, 0, kWidth, kHeight, 2), 0);
}

// ---- Menu frame ------------------------------------------------------------------------------------

TEST_F(CardPainterTest, MenuBackgroundPerThemeWithRoundedCorners) {
    struct Case {
        const char* name;
        Look look;
        bool skipFill;
        D2D1_COLOR_F fill;  // alpha 0: flyoutBackground; negative: no fill
    };
    // Alpha doubles as a selector here: 1 means the literal colour, 0 the theme's flyout colour,
    // and -1 that the window background must show through. The last row passes skipFill and still
    // expects a fill.
    const Case cases[] = {
        {"light", Look::kLight, false, Rgb(249, 249, 249)},
        {"dark", Look::kDark, false, Rgb(43, 43, 43)},
        {"dark without fill", Look::kDark, true, {0, 0, 0, -1}},
        {"high contrast ignores skipFill", Look::kHighContrast, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D2D1_RECT_F rect{20, 20, 200, 140};
        const Pixels pixels = Frame(c.look, [&](Painter& p) { p.DrawMenuBackground(rect, c.skipFill); });
        // Resolved after Frame because two of the three branches depend on the look just drawn.
        // For example, the row without fill has alpha -1 and takes the first branch, while the
        // light row has alpha 1 and uses its own 249 grey. These colours are compared without
        // blending, so the menu fill has to be opaque.
        const uint32_t fill = c.fill.a < 0   ? BackgroundRgb()
                              : c.fill.a > 0 ? ToRgb(c.fill)
                                             : ToRgb(theme_.flyoutBackground);
        EXPECT_LE(Distance(pixels.At(100, 80), fill), 2);
        EXPECT_LE(Distance(pixels.At(20, 20), BackgroundRgb()), 8) << "rounded corner";
        // The rectangle ends at x = 200, so column 201 leaves one column of slack before the
        // background must be untouched.
        EXPECT_LE(Distance(pixels.At(201, 80), BackgroundRgb()), 1);
    }
}

// ---- Tag chips -------------------------------------------------------------------------------------

TEST_F(CardPainterTest, TagChipTintsItsColourPerTheme) {
    const D2D1_COLOR_F red{0.85f, 0.2f, 0.2f, 1};
    struct Case {
        const char* name;
        Look look;
        D2D1_COLOR_F colour;
        float fillAlpha;  // 0: controlFill (high contrast)
    };
    // The third row passes a colour with alpha 0, which stands for "none given", and the chip must
    // then be tinted with the theme's accent. High contrast ignores the tag's colour and uses the
    // control fill.
    const Case cases[] = {
        {"light red", Look::kLight, red, 0.13f},
        {"dark red", Look::kDark, red, 0.24f},
        {"dark accent by default", Look::kDark, {0, 0, 0, 0}, 0.24f},
        {"high contrast", Look::kHighContrast, red, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagChipSpec spec;
        spec.rect = D2D1_RECT_F{40, 40, 140, 64};
        spec.text = L"Work";
        spec.colour = c.colour;
        const Pixels pixels = Frame(c.look, [&](Painter& p) { p.DrawTagChip(spec); });
        D2D1_COLOR_F base = c.colour.a > 0 ? c.colour : theme_.accent;
        // The tint's strength replaces the colour's own alpha. At 0.13 the red's green channel of
        // 0.2 over a channel of 1.0 would give 0.2 x 0.13 + 0.87 = 0.896, a pale tint.
        base.a = c.fillAlpha;
        const D2D1_COLOR_F fill = c.fillAlpha > 0 ? base : theme_.controlFill;
        // Inside the 7-DIP side inset no text is drawn.
        EXPECT_LE(Distance(pixels.At(43, 52), ToRgb(Over(fill, theme_.background))), 2);
        // The text box is the chip less its side insets: 40 + 7 = 47 to 140 - 7 = 133.
        EXPECT_GT(InkIn(pixels, ToRgb(Over(fill, theme_.background)), 47, 42, 133, 62, 40), 5) << "text";
        EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, kWidth, 39, 1), 0);
        EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 141, 0, kWidth, kHeight, 1), 0);
    }
}

TEST_F(CardPainterTest, TagChipOutlineAndEmptyText) {
    const D2D1_COLOR_F red{0.85f, 0.2f, 0.2f, 1};
    TagChipSpec spec;
    spec.rect = D2D1_RECT_F{40, 40, 140, 64};
    spec.text = L"Work";
    spec.colour = red;
    spec.outlined = true;
    const Pixels outlined = Frame(Look::kLight, [&](Painter& p) { p.DrawTagChip(spec); });
    const D2D1_COLOR_F fill = Over(D2D1_COLOR_F{red.r, red.g, red.b, 0.13f}, theme_.background);
    // Blending order matters: first the fill over the background, then the outline over the fill.
    // On the edge the red therefore covers 1 - 0.87 x 0.7, or about 0.39, instead of 0.3.
    const D2D1_COLOR_F edge = Over(D2D1_COLOR_F{red.r, red.g, red.b, 0.3f}, fill);
    EXPECT_LE(Distance(outlined.At(90, 40), ToRgb(edge)), 6) << "outline on the top edge";

    spec.outlined = false;
    const Pixels plain = Frame(Look::kLight, [&](Painter& p) { p.DrawTagChip(spec); });
    // The same pixel without the flag shows the bare fill, so the darker edge above comes from the
    // outline.
    EXPECT_LE(Distance(plain.At(90, 40), ToRgb(fill)), 3);

    // The chip's colour is still set, so the empty text alone must suppress the whole chip, fill
    // included. The tolerance of 0 demands an untouched frame.
    spec.text = std::wstring_view();
    const Pixels empty = Frame(Look::kLight, [&](Painter& p) { p.DrawTagChip(spec); });
    EXPECT_EQ(InkIn(empty, BackgroundRgb(), 0, 0, kWidth, kHeight, 0), 0);
}

// ---- Dots, swatches, layout glyphs -------------------------------------------------------------------

TEST_F(CardPainterTest, ColorDotRadiusScales) {
    const D2D1_COLOR_F green{0.1f, 0.7f, 0.3f, 1};
    for (float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        const Pixels pixels = Frame(Look::kLight, [&](Painter& p) {
            p.DrawColorDot(D2D1::Point2F(100, 80), 10, green);
        }, scale);
        // The radius grows with the scale while the centre stays put. Column 112 shows the
        // difference: at scale 1 it is the outside sample (100 + 10 + 2), at 1.5 the inside one
        // (100 + 15 - 3). The margins of 3 and 2 keep both samples off the softened rim.
        const int r = static_cast<int>(10 * scale);
        EXPECT_LE(Distance(pixels.At(100, 80), ToRgb(green)), 2);
        EXPECT_LE(Distance(pixels.At(100 + r - 3, 80), ToRgb(green)), 2);
        EXPECT_LE(Distance(pixels.At(100 + r + 2, 80), BackgroundRgb()), 2);
    }
}

TEST_F(CardPainterTest, ColorSwatchRingsAndHalo) {
    const D2D1_COLOR_F blue{0.2f, 0.3f, 0.9f, 1};
    struct Case {
        const char* name;
        Look look;
        bool selected, hovered, halo;
        bool outerRing, innerRing;
    };
    // Being selected adds the outer ring alone, while hovering adds both rings. The last row sets
    // both flags and expects the hovered look. The halo stays off here because it changes the
    // swatch's size.
    const Case cases[] = {
        {"plain", Look::kLight, false, false, false, false, false},
        {"selected light", Look::kLight, true, false, false, true, false},
        {"selected dark", Look::kDark, true, false, false, true, false},
        {"hovered", Look::kDark, false, true, false, true, true},
        {"hovered wins over selected", Look::kLight, true, true, false, true, true},
    };
    const float radius = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels pixels = Frame(c.look, [&](Painter& p) {
            p.DrawColorSwatch(D2D1::Point2F(100, 80), radius, blue, c.selected, c.hovered, c.halo);
        });
        // The ring contrasts with the theme: nearly opaque white on dark, translucent black on
        // light.
        const D2D1_COLOR_F ring = c.look == Look::kDark ? D2D1_COLOR_F{1, 1, 1, 0.96f} : D2D1_COLOR_F{0, 0, 0, 0.78f};
        const uint32_t outer = pixels.At(100, static_cast<int>(80 - (radius + 2)));
        if (c.outerRing) {
            // A ring of one DIP straddles two pixel rows, so only its presence is certain.
            EXPECT_GT(Distance(outer, BackgroundRgb()), 40) << std::hex << outer;
            // Since the row is only partly covered, an exact colour cannot be expected. It is
            // enough that the pixel is nearer to the ring's colour than to the background.
            EXPECT_LT(Distance(outer, ToRgb(Over(ring, theme_.background))), Distance(outer, BackgroundRgb()));
        } else {
            EXPECT_LE(Distance(outer, BackgroundRgb()), 2);
        }
        // The inner ring lies at radius - 2 inside the dot.
        const uint32_t inner = pixels.At(100, static_cast<int>(80 - (radius - 2)));
        if (c.innerRing) {
            EXPECT_GT(Distance(inner, ToRgb(blue)), 60);
        } else {
            EXPECT_LE(Distance(inner, ToRgb(blue)), 2);
        }
        EXPECT_LE(Distance(pixels.At(100, 80), ToRgb(blue)), 2);
    }
}

TEST_F(CardPainterTest, ColorSwatchHaloGrowsTheSwatch) {
    const D2D1_COLOR_F blue{0.2f, 0.3f, 0.9f, 1};
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) {
        p.DrawColorSwatch(D2D1::Point2F(100, 80), 10, blue, false, false, true);
    });
    const uint32_t halo = ToRgb(Over(D2D1_COLOR_F{0, 0, 0, 0.09f}, theme_.background));
    // Row 67 lies 12 to 13 above the centre, outside the enlarged swatch of radius 11 but within
    // the halo of radius 14. Row 64, sampled last, lies 15 to 16 above and must be plain
    // background.
    EXPECT_LE(Distance(pixels.At(100, 80 - 13), halo), 3) << "halo out to radius + 4";
    EXPECT_LE(Distance(pixels.At(100, 80 - 10), ToRgb(blue)), 30) << "swatch one DIP larger";
    EXPECT_LE(Distance(pixels.At(100, 80 - 16), BackgroundRgb()), 2);
}

TEST_F(CardPainterTest, LayoutGlyphsDrawTheirDividers) {
    const D2D1_RECT_F rect{80, 40, 130, 90};  // centre (105, 65); square 36 wide from 87 to 123
    struct Case {
        const char* name;
        int layout;
        // Whether ink is expected at four points: the centre (105, 65), above it (105, 52), left
        // of it (95, 65) and right of it (115, 65). Three panes, for example, have a full-height
        // left pane and a split right side, so ink is expected everywhere but on the left.
        bool centre, verticalAbove, horizontalLeft, horizontalRight;
    };
    const Case cases[] = {
        {"single", 1, false, false, false, false},
        {"side by side", 2, true, true, false, false},
        {"stacked", 3, true, false, true, true},
        {"three panes", 4, true, true, false, true},
        {"four panes", 5, true, true, true, true},
        {"unknown acts as single", 9, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawLayoutGlyph(rect, c.layout, theme_.text); });
        const uint32_t bg = BackgroundRgb();
        EXPECT_GT(Distance(pixels.At(87, 65), bg), 60) << "square outline";
        // Comparing two booleans checks both directions: a missing divider fails, and so does one
        // that the layout should not have.
        EXPECT_EQ(Distance(pixels.At(105, 65), bg) > 60, c.centre);
        EXPECT_EQ(Distance(pixels.At(105, 52), bg) > 60, c.verticalAbove);
        EXPECT_EQ(Distance(pixels.At(95, 65), bg) > 60, c.horizontalLeft);
        EXPECT_EQ(Distance(pixels.At(115, 65), bg) > 60, c.horizontalRight);
        // The rectangle starts at x = 80 but the square at 87, so the strip beside the square must
        // stay empty too.
        EXPECT_EQ(InkIn(pixels, bg, 0, 0, 86, kHeight, 2), 0);
    }
}

TEST_F(CardPainterTest, TinyOrZeroLayoutGlyphDrawsNothing) {
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) {
        p.DrawLayoutGlyph(D2D1_RECT_F{10, 10, 18, 18}, 5, theme_.text);   // 0.72 x 8 < 6
        // This rectangle is large enough (0.72 x 60 = 43.2), so layout 0 alone suppresses the
        // glyph. That differs from the unknown layout 9, which is drawn as a single pane.
        p.DrawLayoutGlyph(D2D1_RECT_F{40, 40, 100, 100}, 0, theme_.text);
    });
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, kWidth, kHeight, 0), 0);
}

TEST_F(CardPainterTest, DetachedPainterDrawsNothing) {
    Painter detached;
    const Theme dark = BuildTheme(true, kTestAccent);
    // Draws through the window directly instead of Frame, so that the painter in use is the local
    // one that was never attached. The device context is used just to clear the frame to a known
    // colour.
    const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(dark.background);
        NoticeCardSpec card;
        card.rect = D2D1_RECT_F{10, 10, 300, 120};
        card.title = L"Notice";
        card.body = L"Body text";
        card.pill = L"New";
        // The specs are filled in richly so that an attached painter would have plenty to draw,
        // and an empty frame can't be put down to empty input.
        card.count = 3;
        detached.DrawNoticeCard(card);
        TagChipSpec chip;
        chip.rect = D2D1_RECT_F{10, 10, 100, 30};
        chip.text = L"Tag";
        chip.outlined = true;
        detached.DrawTagChip(chip);
        detached.DrawColorDot(D2D1::Point2F(50, 50), 5, kTestAccent);
        detached.DrawColorSwatch(D2D1::Point2F(50, 50), 5, kTestAccent, true, true, true);
        detached.DrawLayoutGlyph(D2D1_RECT_F{10, 10, 50, 50}, 5, kTestAccent);
    });
    // Reading back makes sense only after a successful draw, so a failed one ends the test here.
    ASSERT_TRUE(SUCCEEDED(hr));
    const Pixels pixels = window_->ReadBack();
    EXPECT_EQ(InkIn(pixels, ToRgb(dark.background), 0, 0, kWidth, kHeight, 0), 0);
}

}  // namespace
}  // namespace quorl::ui::fluent
