// The drawing helpers on a real window: the tab outline's geometry and its limits, the band along its edge,
// the floating card and its colours.

#include "ui/graphics/drawing_helpers.h"

#include "tests/support/render_harness.h"
#include "tests/support/wine.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/material_effects.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

#include <windows.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;

// Gives each test its own 200 by 120 window. Tests draw through Frame and then probe the pixels it
// reads back, so coordinates in the cases below are pixels of that window.
class DrawingHelperTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test goes on to draw with a
    // window that is not ready.
    void SetUp() override { ASSERT_TRUE(window_.Ready()) << window_.Compositor().lastError; }

    ID2D1Factory* Factory() { return window_.Compositor().d2dFactory.Get(); }

    // One frame on white, drawn by the callback with a red brush.
    test::Pixels Frame(const std::function<void(ID2D1DeviceContext*, ID2D1Brush*)>& draw) {
        // ASSERT macros return from the enclosing function, which must be void. Inside this lambda
        // a failed brush therefore ends only the callback, and draw is not called.
        const HRESULT hr = window_.Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(D2D1_COLOR_F{1, 1, 1, 1});
            ComPtr<ID2D1SolidColorBrush> red;
            ASSERT_HRESULT_SUCCEEDED(dc->CreateSolidColorBrush(D2D1_COLOR_F{1, 0, 0, 1}, &red));
            draw(dc, red.Get());
        });
        // This has to be EXPECT because Frame returns a value. Since a failure does not stop the
        // test, callers assert that the pixels are not empty before they probe them.
        EXPECT_HRESULT_SUCCEEDED(hr);
        return window_.ReadBack();
    }

    // Members are built in order of declaration and destroyed in reverse, so the apartment exists
    // before the window and outlives it. Keep this order.
    test::ComApartment com_;
    test::RenderWindow window_{200, 120};
};

bool IsRed(uint32_t pixel) { return test::NearRgb(pixel, kRed, 8); }
bool IsWhite(uint32_t pixel) { return test::NearRgb(pixel, kWhite, 8); }

TEST_F(DrawingHelperTest, RoundedRectGeometryResultsAndLimits) {
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        CornerRadii radii;
        HRESULT expected;
        D2D1_RECT_F bounds;  // when it succeeds
    };
    // A flare widens the outline by the bottom radius on both sides: 20 to 120 with radius 6 gives
    // 14 to 126. The height caps that radius: 10 high allows 5 of the 30 asked for, hence 15 to
    // 125.
    const Case cases[] = {
        {"1.9 pixels wide", {10, 10, 11.9f, 40}, {4, 0, false}, E_INVALIDARG, {}},
        {"1.9 pixels high", {10, 10, 60, 11.9f}, {4, 0, false}, E_INVALIDARG, {}},
        {"plain rounded rectangle", {10, 10, 110, 40}, {40, 0, false}, S_OK, {10, 10, 110, 40}},
        {"flared bottom is wider by the bottom radius", {20, 10, 120, 40}, {8, 6, true}, S_OK, {14, 10, 126, 40}},
        {"bottom radius limited to half the height", {20, 10, 120, 20}, {2, 30, true}, S_OK, {15, 10, 125, 20}},
        {"a 0.4 flare is a straight diagonal", {20, 10, 120, 40}, {8, 0.4f, true}, S_OK, {19.6f, 10, 120.4f, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable's own address serves as a non-null junk value, so finding null after a
        // failed call proves that the function cleared the output itself.
        ID2D1Geometry* out = reinterpret_cast<ID2D1Geometry*>(&out);  // not null before the call
        EXPECT_EQ(RoundedRectGeometry(Factory(), c.rect, c.radii, &out), c.expected);
        ComPtr<ID2D1Geometry> geometry;
        // Attach takes over the reference without adding one. Cases expected to fail attach null,
        // so the junk pointer is never released as if it were a COM object.
        geometry.Attach(c.expected == S_OK ? out : nullptr);
        if (c.expected != S_OK) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(geometry, nullptr);
        D2D1_RECT_F bounds{};
        if (c.radii.flaredBottom) {
            ASSERT_HRESULT_SUCCEEDED(geometry->GetBounds(nullptr, &bounds));
        } else {
            // Wine does not measure the bounds of a rounded-rectangle geometry; its rectangle says the same.
            ComPtr<ID2D1RoundedRectangleGeometry> rounded;
            // The query succeeds only if the object really is a rounded-rectangle geometry, so
            // this also fixes the kind of geometry returned for outlines without a flare.
            ASSERT_HRESULT_SUCCEEDED(geometry.As(&rounded));
            D2D1_ROUNDED_RECT shape{};
            rounded->GetRoundedRect(&shape);
            bounds = shape.rect;
        }
        // The tolerance of 0.05 absorbs float rounding yet is far below the smallest flare tested,
        // 0.4, so 19.6 cannot pass for 20.
        EXPECT_NEAR(bounds.left, c.bounds.left, 0.05f);
        EXPECT_NEAR(bounds.top, c.bounds.top, 0.05f);
        EXPECT_NEAR(bounds.right, c.bounds.right, 0.05f);
        EXPECT_NEAR(bounds.bottom, c.bounds.bottom, 0.05f);
    }
    ID2D1Geometry* out = nullptr;
    // A null factory and a null output pointer are both reported as E_POINTER, even though the
    // rectangle itself is acceptable.
    EXPECT_EQ(RoundedRectGeometry(nullptr, {0, 0, 10, 10}, {}, &out), E_POINTER);
    EXPECT_EQ(RoundedRectGeometry(Factory(), {0, 0, 10, 10}, {}, nullptr), E_POINTER);
}

TEST_F(DrawingHelperTest, TopRadiusIsLimitedToHalfTheHeight) {
    ComPtr<ID2D1Geometry> geometry;
    // The height is what limits the radius here: half of 30 is 15, while half of the width, 50,
    // would have let the requested 40 through.
    ASSERT_HRESULT_SUCCEEDED(RoundedRectGeometry(Factory(), {0, 0, 100, 30}, {40, 0, false}, &geometry));
    ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    ASSERT_HRESULT_SUCCEEDED(geometry.As(&rounded));
    D2D1_ROUNDED_RECT shape{};
    rounded->GetRoundedRect(&shape);
    EXPECT_FLOAT_EQ(shape.radiusX, 15);
    EXPECT_FLOAT_EQ(shape.radiusY, 15);
}

TEST_F(DrawingHelperTest, FilledOutlinesRoundTheTopAndFlareTheBottom) {
    struct Probe {
        int x, y;
        bool filled;
    };
    struct Case {
        const char* name;
        CornerRadii radii;
        std::vector<Probe> probes;
    };
    // The edges are half-open in pixels: the body covers columns 40 to 159 and rows 20 to 79, so x
    // 159 is filled and x 39 is not.
    const D2D1_RECT_F rect{40, 20, 160, 80};
    // The left flare spans x 30 to 40 and y 70 to 80, hollowed by a circle of radius 10 around
    // (30, 70). The centre of pixel (31, 71) lies about 2 from that point and stays white; that of
    // (38, 79) lies about 12.7 away and is red.
    const Case cases[] = {
        {"square top corners", {0, 0, false}, {{40, 20, true}, {159, 20, true}, {100, 50, true}, {39, 50, false}}},
        {"rounded top, flared bottom",
         {12, 10, true},
         {
             {40, 20, false},   // cut off by the top-left corner
             {41, 79, true},    // inside the flare, next to the side
             {38, 79, true},    // in the flare, near the bottom
             {31, 71, false},   // inside the flare's circle: the flare is concave
             {36, 60, false},   // beside the side, above the flare
             {158, 79, true},
             {162, 79, true},   // the right flare
             {100, 21, true},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc, ID2D1Brush* red) {
            FillRoundedRectGeometry(dc, red, rect, c.radii);
        });
        // Stops the case before At is called on a frame that could not be read back.
        ASSERT_FALSE(pixels.Empty());
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
            if (p.filled) {
                EXPECT_TRUE(IsRed(pixels.At(p.x, p.y))) << std::hex << pixels.At(p.x, p.y);
            } else {
                EXPECT_TRUE(IsWhite(pixels.At(p.x, p.y))) << std::hex << pixels.At(p.x, p.y);
            }
        }
    }
}

TEST_F(DrawingHelperTest, EdgeBandPaintsOnlyItsStripOfTheOutline) {
    // With a top radius of 10 the left corner's circle is centred on (50, 30). Pixel (46, 21) is
    // about 9.2 from it and belongs to the outline, while (41, 21) is about 12 away and is cut
    // off.
    const D2D1_RECT_F rect{40, 20, 160, 80};
    const CornerRadii radii{10, 6, true};
    struct Case {
        const char* name;
        float thickness;
        bool bottomEdge;
        int firstRow;  // rows painted, inclusive; firstRow > lastRow: nothing
        int lastRow;
        std::vector<std::pair<int, int>> filled;
        std::vector<std::pair<int, int>> clear;
    };
    // Rows follow from the rectangle and the thickness: a band of 2 covers rows 20 and 21 at the
    // top, or 78 and 79 at the bottom. The bottom flares reach x 34, so (39, 79) is painted and
    // (33, 78) is not.
    const Case cases[] = {
        {"top band of 2", 2, false, 20, 21,
         {{100, 20}, {100, 21}, {46, 21}, {153, 21}},      // the corners' part of the strip included
         {{40, 20}, {41, 21}, {159, 21}, {100, 22}}},       // outside the rounded corners, below the band
        {"bottom band of 2 with the flares", 2, true, 78, 79,
         {{100, 79}, {100, 78}, {39, 79}, {161, 79}},
         {{100, 77}, {33, 78}}},
        {"a band of 0.4 draws nothing", 0.4f, false, 1, 0, {}, {{100, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc, ID2D1Brush* red) {
            FillRoundedRectEdgeBand(dc, red, rect, radii, c.thickness, c.bottomEdge);
        });
        ASSERT_FALSE(pixels.Empty());
        for (auto [x, y] : c.filled) EXPECT_TRUE(IsRed(pixels.At(x, y))) << x << ", " << y;
        for (auto [x, y] : c.clear) EXPECT_TRUE(IsWhite(pixels.At(x, y))) << x << ", " << y;
        // Nothing outside the band's rows is touched, however the platform treats layers.
        int outside = 0;
        for (int y = 0; y < pixels.height; ++y) {
            // Rows of the band are skipped because they hold red and partly covered pixels. For
            // the case that draws nothing, first row 1 and last row 0 match no row, so the whole
            // frame must be white.
            if (y >= c.firstRow && y <= c.lastRow) continue;
            for (int x = 0; x < pixels.width; ++x) outside += IsWhite(pixels.At(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST(CardColorsTest, DarknessCountsHalfLuminanceAsLight) {
    // The theme is built as a light one and only its background is replaced per case. The dark
    // results therefore show that the card judges the background colour and not how the theme was
    // built.
    Theme theme = BuildTheme(false, D2D1_COLOR_F{0, 0.47f, 0.84f, 1});
    struct Case {
        D2D1_COLOR_F background;
        bool dark;
    };
    // 0.5 / 0.7152 green alone gives a luminance of exactly 0.5 on the stored components.
    const Case cases[] = {
        {{0, 0.5f / 0.7152f, 0, 1}, false},
        {{0, 0.49f / 0.7152f, 0, 1}, true},
        {{1, 1, 1, 1}, false},
        {{0.1f, 0.1f, 0.1f, 1}, true},
    };
    for (const Case& c : cases) {
        theme.background = c.background;
        EXPECT_EQ(MakeCardColors(theme, false).dark, c.dark) << c.background.g;
    }
}

TEST(CardColorsTest, AccentIsPushedAwayFromTheCard) {
    // One move keeps 84 percent of the colour and takes 16 percent from white on a dark card, or
    // from black on a light one. After five moves 0.84^5, about 0.418, of the distance to that end
    // is left.
    const float fiveMoves = std::pow(0.84f, 5.0f);
    struct Case {
        const char* name;
        bool dark;
        D2D1_COLOR_F accent;
        D2D1_COLOR_F expected;
    };
    // For blue on dark, three moves leave 0.84^3, about 0.593, of the distance to white: red
    // becomes 1 - 0.593 = 0.407 and green 1 - 0.53 * 0.593 = 0.686.
    const Case cases[] = {
        {"black on dark: five moves", true, {0, 0, 0, 1}, {1 - fiveMoves, 1 - fiveMoves, 1 - fiveMoves, 1}},
        {"white on light: five moves", false, {1, 1, 1, 1}, {fiveMoves, fiveMoves, fiveMoves, 1}},
        {"blue on dark: three moves", true, {0, 0.47f, 0.84f, 1}, {0.407f, 0.686f, 0.905f, 1}},
        {"blue on light: unchanged", false, {0, 0.47f, 0.84f, 1}, {0, 0.47f, 0.84f, 1}},
        {"light on dark: unchanged, alpha 1", true, {0.9f, 0.9f, 0.6f, 0.3f}, {0.9f, 0.9f, 0.6f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardColors colours = MakeCardColors(BuildTheme(c.dark, c.accent), false);
        // The direction of the push depends on the darkness, so a wrong value here would make the
        // colour checks below meaningless.
        ASSERT_EQ(colours.dark, c.dark);
        EXPECT_NEAR(colours.accent.r, c.expected.r, 0.002f);
        EXPECT_NEAR(colours.accent.g, c.expected.g, 0.002f);
        EXPECT_NEAR(colours.accent.b, c.expected.b, 0.002f);
        EXPECT_FLOAT_EQ(colours.accent.a, 1.0f);
        EXPECT_NEAR(colours.accentWash.r, colours.accent.r, 1e-6f);
        // The wash is the adjusted accent at low opacity, stronger on dark cards than on light
        // ones.
        EXPECT_FLOAT_EQ(colours.accentWash.a, c.dark ? 0.16f : 0.1f);
        EXPECT_FLOAT_EQ(colours.themeAccent.r, c.accent.r) << "the theme accent is kept";
        // Alpha is forced to 1 for the untouched theme accent too; the last case, which passes in
        // 0.3, is the one that shows it.
        EXPECT_FLOAT_EQ(colours.themeAccent.a, 1.0f);
    }
}

TEST(CardColorsTest, FixedSurfacesOfTheTwoThemes) {
    const D2D1_COLOR_F accent{0, 0.47f, 0.84f, 1};
    const CardColors dark = MakeCardColors(BuildTheme(true, accent), false);
    const CardColors light = MakeCardColors(BuildTheme(false, accent), false);
    EXPECT_FLOAT_EQ(dark.fill.r, 44.0f / 255);
    EXPECT_FLOAT_EQ(dark.fill.a, 1.0f);
    EXPECT_FLOAT_EQ(dark.fillOverMaterial.a, 0.28f);
    EXPECT_FLOAT_EQ(light.fill.g, 249.0f / 255);
    EXPECT_FLOAT_EQ(light.fillOverMaterial.r, 1.0f);
    EXPECT_FLOAT_EQ(light.fillOverMaterial.a, 0.32f);
    // Shadows are more opaque in the dark theme, and in both themes the large one is more opaque
    // than the small one.
    EXPECT_FLOAT_EQ(dark.shadowLarge.a, 0.36f);
    EXPECT_FLOAT_EQ(dark.shadowSmall.a, 0.22f);
    EXPECT_FLOAT_EQ(light.shadowLarge.a, 0.16f);
    EXPECT_FLOAT_EQ(light.shadowSmall.a, 0.1f);
    EXPECT_FLOAT_EQ(dark.border.r, 1.0f);
    EXPECT_FLOAT_EQ(light.border.r, 0.0f);
    EXPECT_FLOAT_EQ(light.divider.a, 0.1f);
    EXPECT_FLOAT_EQ(dark.hoverFill.a, 0.07f);
    // Built again from the same arguments as the dark colours above, so the text colours can be
    // compared with the theme's own and not with fixed numbers.
    const Theme theme = BuildTheme(true, accent);
    EXPECT_FLOAT_EQ(dark.text.r, theme.text.r);
    EXPECT_FLOAT_EQ(dark.secondaryText.g, theme.textSecondary.g);
}

TEST(CardColorsTest, HighContrastTakesTheThemeAndDrawsNoShadow) {
    Theme theme = BuildHighContrastTheme();
    // An alpha other than 1 is needed to tell the modes apart: without high contrast the accent's
    // alpha is replaced by 1, here it has to come through unchanged.
    theme.accent.a = 0.6f;
    const CardColors colours = MakeCardColors(theme, true);
    EXPECT_FLOAT_EQ(colours.accent.a, 0.6f) << "the accent keeps the theme's alpha";
    EXPECT_FLOAT_EQ(colours.themeAccent.a, 0.6f);
    // Zero alpha is how these layers are switched off, so the comparison is exact and allows no
    // rounding.
    EXPECT_EQ(colours.shadowLarge.a, 0.0f);
    EXPECT_EQ(colours.shadowSmall.a, 0.0f);
    EXPECT_EQ(colours.fillOverMaterial.a, 0.0f);
    EXPECT_EQ(colours.accentWash.a, 0.0f);
    // The card's surfaces map to theme entries of other names: fill to the flyout background,
    // border to the text colour and divider to the theme's border. One channel of each pair is
    // compared.
    EXPECT_FLOAT_EQ(colours.fill.r, theme.flyoutBackground.r);
    EXPECT_FLOAT_EQ(colours.border.g, theme.text.g);
    EXPECT_FLOAT_EQ(colours.divider.b, theme.border.b);
    EXPECT_FLOAT_EQ(colours.hoverFill.a, theme.hoverFill.a);
}

using quorl::test::ToRgb;

// A card of distinct colours on white, so that fill, border and any shadow are told apart.
CardColors TestCardColours() {
    CardColors colours;
    colours.fill = {0.2f, 0.6f, 0.3f, 1};
    // Same colour as the opaque fill but at half alpha, so what lies beneath shows through and the
    // two fills can be told apart in the pixels.
    colours.fillOverMaterial = {0.2f, 0.6f, 0.3f, 0.5f};
    colours.border = {0, 0, 0.8f, 1};
    // Black at half opacity is strong enough for a stray shadow to stand out against the white
    // frame.
    colours.shadowLarge = {0, 0, 0, 0.5f};
    colours.shadowSmall = {0, 0, 0, 0.5f};
    return colours;
}

TEST_F(DrawingHelperTest, FlatCardHasFillAndBorderAndNoShadow) {
    const CardColors colours = TestCardColours();
    const D2D1_RECT_F rect{40, 20, 160, 80};
    const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc, ID2D1Brush*) {
        // The last argument selects the flat card; the raised tests below pass false with
        // otherwise equal values.
        DrawElevatedCard(dc, rect, 8, colours, 1.0f, true);
    });
    ASSERT_FALSE(pixels.Empty());
    // The middle of the card is a plain opaque fill, so the tolerance is only 2. Pixels on or next
    // to an edge get 8 to allow for antialiasing.
    EXPECT_TRUE(test::NearRgb(pixels.At(100, 50), ToRgb(colours.fill), 2)) << std::hex << pixels.At(100, 50);
    EXPECT_TRUE(test::NearRgb(pixels.At(40, 50), ToRgb(colours.border), 8)) << "left border";
    EXPECT_TRUE(test::NearRgb(pixels.At(100, 79), ToRgb(colours.border), 8)) << "bottom border";
    EXPECT_TRUE(test::NearRgb(pixels.At(41, 50), ToRgb(colours.fill), 8)) << "the border is one pixel";
    // No shadow anywhere outside the card.
    int outside = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            // Uses the full rectangle, so the pixels cut off by the rounded corners count as
            // inside and are not examined.
            const bool inCard = x >= 40 && x < 160 && y >= 20 && y < 80;
            if (!inCard && !IsWhite(pixels.At(x, y))) ++outside;
        }
    }
    EXPECT_EQ(outside, 0);
}

// Whether this system's Direct2D can make the material a raised card is laid over (Wine cannot: it has no
// Gaussian blur, flood, opacity or blend effect).
bool MaterialAvailable(ID2D1DeviceContext* dc) {
    ComPtr<ID2D1Bitmap1> bitmap;
    const D2D1_BITMAP_PROPERTIES1 properties{
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_NONE, nullptr};
    // No pixel data is passed because the contents do not matter; nothing is drawn with this
    // bitmap.
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{4, 4}, nullptr, 0, &properties, &bitmap))) return false;
    MaterialEffectGraph graph;
    return SUCCEEDED(CreateMaterialEffectGraph(dc, bitmap.Get(), {0.5f, 0.5f, 0.5f}, 8, 1, 0.8f, graph));
}

TEST_F(DrawingHelperTest, RaisedCardKeepsFillAndBorderWithoutMaterial) {
    const CardColors colours = TestCardColours();
    const D2D1_RECT_F rect{40, 20, 160, 80};
    bool material = true;
    const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc, ID2D1Brush*) {
        // The probe needs the device context, which is at hand only inside the callback, so its
        // answer is carried out through the captured variable.
        material = MaterialAvailable(dc);
        DrawElevatedCard(dc, rect, 8, colours, 1.0f, false);
    });
    ASSERT_FALSE(pixels.Empty());
    if (material) {
        // Over the material the card is filled with its translucent colour, so the opaque one is not seen.
        EXPECT_FALSE(test::NearRgb(pixels.At(100, 50), ToRgb(colours.fill), 2)) << std::hex << pixels.At(100, 50);
    } else {
        EXPECT_TRUE(test::NearRgb(pixels.At(100, 50), ToRgb(colours.fill), 2)) << std::hex << pixels.At(100, 50);
    }
    // The border is drawn in its own opaque colour on top of either fill, so this check holds with
    // and without the material.
    EXPECT_TRUE(test::NearRgb(pixels.At(40, 50), ToRgb(colours.border), 8));
}

TEST_F(DrawingHelperTest, RaisedCardCastsItsShadowBelow) {
    QUORL_SKIP_UNDER_WINE("Wine's command lists record nothing, so the shadow's shape is empty; Windows draws "
                          "the shadow below the card");
    const CardColors colours = TestCardColours();
    const D2D1_RECT_F rect{40, 20, 160, 80};
    const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc, ID2D1Brush*) {
        DrawElevatedCard(dc, rect, 8, colours, 1.0f, false);
    });
    ASSERT_FALSE(pixels.Empty());
    // The card ends at row 79, so this is the fifth row beneath it.
    const uint32_t below = pixels.At(100, 84);
    // The low byte is blue. The shadow is black, so it darkens the three channels alike and one of
    // them is enough.
    EXPECT_LT(static_cast<int>(below & 0xFF), 250) << "darker than the white under it";
    EXPECT_TRUE(IsWhite(pixels.At(100, 5))) << "the shadow falls downwards";
}

// A card drawn under a scaled transform cannot capture what lies beneath it, so it is filled with its
// opaque colour on every system.
TEST_F(DrawingHelperTest, RaisedCardUnderAScaledTransformKeepsItsOpaqueFill) {
    const CardColors colours = TestCardColours();
    const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc, ID2D1Brush*) {
        // Doubling maps the 20 to 80 by 10 to 40 rectangle onto pixels 40 to 160 by 20 to 80, the
        // same place as in the other card tests. The scale argument of 2 matches the transform.
        dc->SetTransform(D2D1_MATRIX_3X2_F{2, 0, 0, 2, 0, 0});
        DrawElevatedCard(dc, {20, 10, 80, 40}, 4, colours, 2.0f, false);
        // The transform is state of the device context and outlasts the call, so it is put back to
        // identity before the frame is finished.
        dc->SetTransform(D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0});
    });
    ASSERT_FALSE(pixels.Empty());
    EXPECT_TRUE(test::NearRgb(pixels.At(100, 50), ToRgb(colours.fill), 2)) << std::hex << pixels.At(100, 50);
    EXPECT_TRUE(test::NearRgb(pixels.At(70, 30), ToRgb(colours.fill), 2)) << std::hex << pixels.At(70, 30);
}

TEST_F(DrawingHelperTest, NothingWithoutAreaOrContext) {
    const CardColors colours = TestCardColours();
    // All the calls share one frame: if a single one paints anything, the count below is no longer
    // zero. The null context must also be tolerated without a crash.
    const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc, ID2D1Brush* red) {
        DrawElevatedCard(dc, {40, 20, 40, 80}, 8, colours, 1.0f, true);
        DrawElevatedCard(dc, {40, 20, 160, 20}, 8, colours, 1.0f, false);
        DrawElevatedCard(nullptr, {40, 20, 160, 80}, 8, colours, 1.0f, true);
        FillRoundedRectGeometry(dc, nullptr, {40, 20, 160, 80}, {});
        // One pixel wide is below the width that RoundedRectGeometry accepts, as its first test
        // case shows with 1.9, so there is no outline to take a band from.
        FillRoundedRectEdgeBand(dc, red, {40, 20, 41, 80}, {}, 2, false);
        DrawShadow(dc, nullptr, 4, 2, colours.shadowLarge);
    });
    ASSERT_FALSE(pixels.Empty());
    EXPECT_EQ(pixels.Count([](uint32_t p) { return !IsWhite(p); }), 0);
}

}  // namespace
}  // namespace quorl::ui
