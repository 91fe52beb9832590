// The renderer's drawing primitives, its theme brushes and the window background of its frames, drawn
// into a real window's compositor and read back.

#include "tests/support/render_harness.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/renderer/primitives.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"
#include "tests/support/frame_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

using quorl::test::kTestAccent;

using quorl::test::ToRgb;

// The int parameter keeps palette indices in the tests as plain literals. The cast would turn a
// negative index into a huge size_t, so pass only indices that exist in the palette.
const D2D1_COLOR_F& Colour(const Theme& theme, int index) { return ThemeColour(theme, static_cast<size_t>(index)); }

// Whether the pixel differs from the background colour in some channel by more than 24.
bool Ink(uint32_t pixel, uint32_t background) { return !test::NearRgb(pixel, background, 24); }

// The bounding box of the ink inside [left, right) x [top, bottom); left > right when there is none.
struct RendererDrawingInkBox {
    // The box starts inside out, so the first ink pixel sets all four sides through min and max: a
    // single pixel at (5, 7) gives left = right = 5 and top = bottom = 7. The bounds are therefore
    // inclusive, and 1 << 20 only has to lie beyond the window's coordinates.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    // Testing one side is enough, because FindInk moves all four together and scans from
    // coordinates of 0 or more, so right leaves -1 with the first hit.
    bool Empty() const { return right < 0; }
};
// The search area is half-open but the returned box is inclusive, so an inked width is right -
// left + 1. Coordinates go to At unclamped; callers keep the area inside the window. The
// background need not be the window's: passing a button's fill colour finds what is drawn on top
// of that fill.
RendererDrawingInkBox FindInk(const test::Pixels& p, uint32_t background, int left, int top, int right, int bottom) {
    RendererDrawingInkBox box;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!Ink(p.At(x, y), background)) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The COM apartment, window and cache bundle are made once for the suite, while the renderer and
// theme are new for each test. Whatever a test leaves in the bundle is seen by the next one, so
// tests clear the entries they depend on or compare counters before and after.
class RendererDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // COM is initialised before the window and its compositor exist, and TearDownTestSuite
        // gives it up last for the same reason.
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<test::RenderWindow>(kWidth, kHeight);
        services_ = std::make_unique<PreviewCacheBundle>();
    }
    static void TearDownTestSuite() {
        // By now each test's fixture object, and with it the renderer that was given a reference
        // to this bundle, has been destroyed.
        services_.reset();
        window_.reset();
        com_.reset();
    }
    void SetUp() override {
        // A failed ASSERT here keeps the test body from running, but TearDown still runs. The
        // message reads the compositor's error only when a window object was made.
        ASSERT_TRUE(window_ && window_->Ready()) << (window_ ? window_->Compositor().lastError : std::wstring());
        renderer_ = std::make_unique<MainRenderer>(*services_);
        // At scale 1 a DIP is a pixel, so the tests can use one set of numbers for drawing and for
        // reading back. A test that needs another scale sets it itself.
        renderer_->SetDpiScale(1.0f);
        renderer_->AttachCompositor(&window_->Compositor());
        theme_ = BuildTheme(false, kTestAccent);
    }
    void TearDown() override {
        // The renderer is null when SetUp stopped at its assertion. Some tests have already
        // detached it by this point, so detaching a second time has to remain harmless.
        if (renderer_) renderer_->AttachCompositor(nullptr);
    }

    // One frame cleared to theme colour 0 with the theme brushes bound, then `draw`.
    test::Pixels Paint(const std::function<void(ID2D1DeviceContext*)>& draw) {
        // The brushes are bound before the callback runs, so a callback may call ThemeBrush
        // directly. Callers should fetch brushes inside the callback rather than before Paint,
        // since before the first bind there are none.
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(theme_.background);
            renderer_->BindThemeBrushes(theme_);
            draw(dc);
        });
        // EXPECT is used because an ASSERT returns without a value and so cannot stand in a
        // function that returns pixels. A caller therefore goes on to its own checks after a
        // failed draw.
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        return window_->ReadBack();
    }

    // A whole frame, for which DrawFrame has to bind the theme brushes itself, unlike in Paint.
    // Pass `result` when the test must stop on a failed draw, as the device loss test does.
    test::Pixels Frame(const WindowViewModel& vm, HRESULT* result = nullptr) {
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            // Magenta is no theme background, so any part of the window the frame leaves uncovered
            // or translucent shows up in the colour checks.
            dc->Clear(D2D1::ColorF(1, 0, 1));
            renderer_->DrawFrame(vm, D2D1::RectF(0, 0, kWidth, kHeight), theme_);
        });
        if (result) *result = hr;
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        return window_->ReadBack();
    }

    Compositor& compositor() { return window_->Compositor(); }
    // Computed from theme_ at the time of the call, so after a test replaces the theme, pixels
    // painted earlier must not be compared with it.
    uint32_t Background() const { return ToRgb(theme_.background); }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
    static inline std::unique_ptr<PreviewCacheBundle> services_;
    std::unique_ptr<MainRenderer> renderer_;
    Theme theme_{};
};

TEST_F(RendererDrawingTest, ThemeBrushesCarryTheirColours) {
    EXPECT_EQ(renderer_->ThemeBrush(1), nullptr);  // nothing is made before the first frame
    // An empty callback is enough, since Paint itself binds the brushes.
    Paint([](ID2D1DeviceContext*) {});
    const struct {
        int colour;
        D2D1_COLOR_F expected;
    } cases[] = {{0, theme_.background}, {1, theme_.text},       {11, theme_.controlFill}, {16, theme_.divider},
                 {23, theme_.accent},    {27, theme_.danger},    {33, theme_.scrollThumb}, {41, theme_.overlayText}};
    for (const auto& c : cases) {
        ID2D1SolidColorBrush* brush = renderer_->ThemeBrush(c.colour);
        ASSERT_NE(brush, nullptr) << c.colour;
        EXPECT_EQ(ToRgb(brush->GetColor()), ToRgb(c.expected)) << c.colour;
    }
    // Not every palette index has a brush: 20 is a real theme colour, which the frame tests read
    // through Colour, yet ThemeBrush gives null for it. Code that takes a brush by index has to
    // allow for that.
    EXPECT_EQ(renderer_->ThemeBrush(20), nullptr);
    EXPECT_EQ(renderer_->ThemeBrush(22), nullptr);
    // A second frame recolours the same brushes.
    ID2D1SolidColorBrush* text = renderer_->ThemeBrush(1);
    theme_ = BuildTheme(true, kTestAccent);
    Paint([](ID2D1DeviceContext*) {});
    // The same pointer with a new colour shows that a theme change sets the colour on the existing
    // brush, so a pointer taken before the change stays valid on the same device.
    EXPECT_EQ(renderer_->ThemeBrush(1), text);
    EXPECT_EQ(ToRgb(text->GetColor()), ToRgb(theme_.text));
}

TEST_F(RendererDrawingTest, AGlyphIsAtMostAsLargeAsTheNarrowSideOfItsBox) {
    // The plus sign has a built-in geometry; in a 10 x 30 DIP box it fits a centred 10 DIP square, not
    // its 20 DIP. At scale 2, so that its strokes are wider than a pixel.
    renderer_->SetDpiScale(2.0f);
    // The call takes left, top, width and height in pixels: 20 x 60 at scale 2 is the 10 x 30 DIP
    // box. The fitted 20 pixel square is centred in y from 20 to 80, so it covers 40 to 60 both
    // ways, and the limits below allow one pixel of smoothing.
    const test::Pixels p = Paint([&](ID2D1DeviceContext*) {
        renderer_->DrawIconGlyph(40, 20, 20, 60, L"\xE710", L"+", theme_.text);
    });
    const RendererDrawingInkBox ink = FindInk(p, Background(), 0, 0, kWidth, kHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 39);
    EXPECT_LE(ink.right, 60);
    EXPECT_GE(ink.top, 39);
    EXPECT_LE(ink.bottom, 60);
    // Centred: as much of the plus left of the middle as right of it.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 49.5, 1.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 49.5, 1.0);
    // Factor 1 takes the compositor's icon format as it is.
    EXPECT_TRUE(renderer_->glyphFormats.empty());

    // In a wide box the same glyph has its 20 DIP.
    const test::Pixels wide = Paint([&](ID2D1DeviceContext*) {
        renderer_->DrawIconGlyph(40, 20, 120, 120, L"\xE710", L"+", theme_.text);
    });
    const RendererDrawingInkBox large = FindInk(wide, Background(), 0, 0, kWidth, kHeight);
    ASSERT_FALSE(large.Empty());
    // 14 / 24 x 40 is about 23.3 pixels. A glyph still held to the 20 pixel square of the narrow
    // box would be only about 11.7 wide, so the limit of 20 tells the two sizes apart.
    EXPECT_GT(large.right - large.left, 20);  // 14 of 24 design units of 40 px
    EXPECT_LE(large.right - large.left, 40);
}

TEST_F(RendererDrawingTest, AGlyphWithoutGeometryOrIconFontDrawsItsFallbackText) {
    // With the font installed the glyph could be drawn from it, and the fallback path would not be
    // what is tested. GTEST_SKIP also leaves the test body here.
    if (IconFontAvailable(compositor().dwriteFactory.Get())) GTEST_SKIP() << "the icon font is installed here";
    // A private-use glyph without a built-in geometry: the fallback text appears in its place, and no
    // glyph format is made for the missing icon font, whatever the size factor.
    const test::Pixels p = Paint([&](ID2D1DeviceContext*) {
        renderer_->DrawIconGlyph(20, 20, 60, 40, L"\xE001", L"W", theme_.text, 1.5f);
    });
    const RendererDrawingInkBox ink = FindInk(p, Background(), 0, 0, kWidth, kHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 20);
    // The box starts at 20 and is 60 wide, so 80 is its right edge; the fallback text must not
    // spill past it even with the size factor of 1.5.
    EXPECT_LE(ink.right, 80);
    EXPECT_TRUE(renderer_->glyphFormats.empty());
}

TEST_F(RendererDrawingTest, AnIconButtonFillsWithTheControlRadiusAndDrawsItsGlyphInTheGlyphColour) {
    const D2D1_COLOR_F fill = theme_.danger;
    const D2D1_COLOR_F white{1, 1, 1, 1};
    const test::Pixels p = Paint([&](ID2D1DeviceContext*) {
        // This takes a rectangle of edges, not the left, top, width and height of DrawIconGlyph:
        // the button is 46 x 48 pixels.
        renderer_->DrawIconButton(D2D1::RectF(100, 40, 146, 88), theme_, fill, L"\xE8BB", L"X", white);
    });
    // The fill's middle row away from the glyph, and the rounded corner left as background.
    EXPECT_TRUE(test::NearRgb(p.At(104, 64), ToRgb(fill), 4));
    EXPECT_TRUE(test::NearRgb(p.At(100, 40), Background(), 24));
    // The fill serves as the background here, so ink is whatever was drawn over the button. The
    // search area stays inside the button, because the rounded corners would otherwise count as
    // ink too.
    const RendererDrawingInkBox glyph = FindInk(p, ToRgb(fill), 110, 44, 136, 84);
    ASSERT_FALSE(glyph.Empty());
    int white_pixels = 0;
    for (int y = glyph.top; y <= glyph.bottom; ++y) {
        // Each match adds 1. The tolerance of 40 also accepts stroke pixels slightly blended with
        // the fill, and the loops use <= because the ink box is inclusive.
        for (int x = glyph.left; x <= glyph.right; ++x) white_pixels += test::NearRgb(p.At(x, y), 0xFFFFFF, 40);
    }
    EXPECT_GT(white_pixels, 4);
}

TEST_F(RendererDrawingTest, PaneGlyphsDrawTheirKindsInAnEighteenPixelSquare) {
    // The rectangle's centre is (80, 70), so an 18 pixel square covers 71 to 89 across and 61 to
    // 79 down. The limits leave one pixel on each side for smoothing. A new kind needs this loop's
    // end and the undrawn kind below moved up.
    for (int kind = 0; kind <= 14; ++kind) {
        const test::Pixels p = Paint([&](ID2D1DeviceContext*) {
            renderer_->DrawPaneGlyph(D2D1::RectF(50, 50, 110, 90), kind, theme_.text);
        });
        const RendererDrawingInkBox ink = FindInk(p, Background(), 0, 0, kWidth, kHeight);
        ASSERT_FALSE(ink.Empty()) << kind;
        EXPECT_GE(ink.left, 70) << kind;
        EXPECT_LE(ink.right, 90) << kind;
        EXPECT_GE(ink.top, 60) << kind;
        EXPECT_LE(ink.bottom, 80) << kind;
    }
    // The first number past the known kinds must draw nothing rather than fall back to some other
    // glyph.
    const test::Pixels none = Paint([&](ID2D1DeviceContext*) {
        renderer_->DrawPaneGlyph(D2D1::RectF(50, 50, 110, 90), 15, theme_.text);
    });
    EXPECT_TRUE(FindInk(none, Background(), 0, 0, kWidth, kHeight).Empty());
}

TEST(KeptExtensionStartTest, TheLastDotSplitsUnlessTheExtensionIsMissingOrLong) {
    // `start` is the index of the dot, so the kept part includes it: in "report.final.txt" the
    // dots are at 6 and 12 and ".txt" is kept. npos means there is no extension to keep; a dot
    // that is the first or last character does not count.
    const struct {
        const wchar_t* name;
        size_t start;
    } cases[] = {
        {L"report.final.txt", 12},
        {L"archive.tar.gz", 11},
        {L"README", std::wstring_view::npos},
        {L".gitignore", std::wstring_view::npos},
        {L"trailing.", std::wstring_view::npos},
        {L"a.abcdefghijk", 1},                         // 12 characters with the dot
        {L"a.abcdefghijkl", std::wstring_view::npos},  // 13
    };
    for (const auto& c : cases) EXPECT_EQ(KeptExtensionStart(c.name), c.start) << c.name;
}

TEST_F(RendererDrawingTest, AKeptExtensionStaysFlushRightInANarrowBox) {
    IDWriteFactory* factory = compositor().dwriteFactory.Get();
    IDWriteTextFormat* format = compositor().bodyFormat.Get();
    ASSERT_TRUE(factory && format);
    const std::wstring name = L"quarterly planning report.final.txt";
    // Measured with its dot and in the same format as the name, since this width decides where the
    // extension starts at the right edge of the box.
    const float extension = MeasureTextWidthCached(factory, format, L".txt");
    const float left = 20, top = 20, width = 140, height = 28;
    // These two conditions put the test on the path it is about: the name must be too wide for the
    // box, and the box must be wider than 20 DIP plus the extension, or the name is simply cut.
    // They fail openly if a font's widths ever break that.
    ASSERT_LT(width, MeasureTextWidthCached(factory, format, name));
    ASSERT_GT(width, 20 + extension);
    const test::Pixels kept = Paint([&](ID2D1DeviceContext* dc) {
        DrawNameKeepingExtension(dc, factory, format, renderer_->ThemeBrush(1), name, left, top, width, height, 1.0f);
    });
    // The reference picture: only ".txt", drawn straight through Direct2D where the extension
    // should land.
    const test::Pixels alone = Paint([&](ID2D1DeviceContext* dc) {
        dc->DrawText(L".txt", 4, format, D2D1::RectF(left + width - extension, top, left + width, top + height),
                     renderer_->ThemeBrush(1));
    });
    // The extension's place shows exactly the extension; the stem ends before it.
    const int from = static_cast<int>(std::ceil(left + width - extension));
    int differing = 0;
    for (int y = static_cast<int>(top); y < static_cast<int>(top + height); ++y) {
        // Comparing with the reference catches a missing or shifted extension as well as stem text
        // running underneath it, which a search for ink alone would miss.
        for (int x = from; x < static_cast<int>(left + width); ++x) differing += !test::NearRgb(kept.At(x, y), test::Rgb(alone.At(x, y)), 24);
    }
    EXPECT_EQ(differing, 0);
    const RendererDrawingInkBox ink = FindInk(kept, Background(), 0, 0, kWidth, kHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.right, static_cast<int>(left + width));
    EXPECT_LT(ink.left, static_cast<int>(left) + 10);  // the stem's start is shown
}

TEST_F(RendererDrawingTest, ANameWithoutRoomForItsExtensionIsCutAtTheBox) {
    IDWriteFactory* factory = compositor().dwriteFactory.Get();
    IDWriteTextFormat* format = compositor().bodyFormat.Get();
    ASSERT_TRUE(factory && format);
    const float extension = MeasureTextWidthCached(factory, format, L".txt");
    // This is the boundary itself: exactly 20 DIP plus the extension still counts as no room, so a
    // comparison changed from "wider" to "at least as wide" takes the other path.
    const float width = 20 + extension;  // not wider than 20 DIP plus the extension
    const test::Pixels p = Paint([&](ID2D1DeviceContext* dc) {
        DrawNameKeepingExtension(dc, factory, format, renderer_->ThemeBrush(1), L"quarterly report.txt", 20, 20,
                                 width, 28, 1.0f);
    });
    const RendererDrawingInkBox ink = FindInk(p, Background(), 0, 0, kWidth, kHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.right, static_cast<int>(20 + width));
    // Nothing at all for an empty name or a degenerate box.
    const test::Pixels nothing = Paint([&](ID2D1DeviceContext* dc) {
        // Each call has one bad argument and otherwise usable ones, and each sits at its own
        // height, so none can hide behind another.
        DrawNameKeepingExtension(dc, factory, format, renderer_->ThemeBrush(1), std::wstring(), 20, 20, 100, 28, 1.0f);
        DrawNameKeepingExtension(dc, factory, format, renderer_->ThemeBrush(1), L"name.txt", 20, 60, 1, 28, 1.0f);
        DrawNameKeepingExtension(dc, factory, format, renderer_->ThemeBrush(1), L"name.txt", 20, 100, 100, 1, 1.0f);
    });
    EXPECT_TRUE(FindInk(nothing, Background(), 0, 0, kWidth, kHeight).Empty());
}

// The angle (degrees, 0 at 12 o'clock, clockwise) of a pixel seen from the centre.
double AngleOf(int x, int y, float cx, float cy) {
    // The arguments of atan2 are swapped, x first, so that 0 points up and angles grow clockwise;
    // y is negated because pixel rows run downwards. The halves take the pixel's centre: (139, 99)
    // around (100, 100) gives atan2(39.5, 0.5), about 89.3 degrees.
    double angle = std::atan2(x + 0.5 - cx, cy - (y + 0.5)) * 180.0 / std::numbers::pi;
    // atan2 gives negative angles for the left half, so 9 o'clock comes out as -90 and becomes
    // 270.
    return angle < 0 ? angle + 360.0 : angle;
}

TEST_F(RendererDrawingTest, ArcsSweepClockwiseFromTwelveOClock) {
    const float cx = 100, cy = 100, r = 40;
    const auto arc = [&](float start, float sweep) {
        return Paint([&](ID2D1DeviceContext* dc) {
            // Theme colour 23 is the accent. With a radius of 40 and a stroke of 3 the ring covers
            // distances of about 38.5 to 41.5 from the centre.
            DrawArc(dc, renderer_->ThemeBrush(23), D2D1::Point2F(cx, cy), r, start, sweep, 3.0f);
        });
    };
    // The shortest sweep a progress ring draws: 12 degrees from the top.
    const test::Pixels twelve = arc(0, 12);
    int inked = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!Ink(twelve.At(x, y), Background())) continue;
            ++inked;
            const double angle = AngleOf(x, y, cx, cy);
            // Six degrees are allowed at either end of the 0 to 12 sweep, about 4 pixels at this
            // radius, for the stroke's ends and smoothing. The early side wraps, so it is 354 and
            // not -6.
            if (angle > 18 && angle < 354) ++outside;
        }
    }
    // A 12 degree arc is about 8.4 pixels long and 3 wide, some 25 pixels of area, so more than 10
    // leaves room for faint edge pixels.
    EXPECT_GT(inked, 10);
    EXPECT_EQ(outside, 0);

    // 0.4 degrees is under a third of a pixel of arc, and the primitive must leave such a sweep
    // out entirely.
    EXPECT_TRUE(FindInk(arc(0, 0.4f), Background(), 0, 0, kWidth, kHeight).Empty());

    // A full turn ends on its starting point, and one arc between two equal points does not
    // describe a circle, so this sweep needs its own handling. The four points checked are 12, 3,
    // 6 and 9 o'clock.
    const test::Pixels full = arc(0, 360);
    for (const auto& point : {std::pair{100, 60}, std::pair{140, 100}, std::pair{100, 140}, std::pair{60, 100}}) {
        EXPECT_FALSE(FindInk(full, Background(), point.first - 2, point.second - 2, point.first + 3, point.second + 3)
                         .Empty())
            << point.first << "," << point.second;
    }

    // More than half a turn goes the long way round: through 3 o'clock, not 9.
    const test::Pixels large = arc(0, 180.5f);
    // The end of a 180.5 degree sweep lies just left of 6 o'clock, where the shorter way back to
    // the top is 179.5 degrees through 9 o'clock. A wrong choice between the large and the small
    // arc therefore shows as ink on the left instead of the right.
    EXPECT_FALSE(FindInk(large, Background(), 138, 98, 143, 103).Empty());
    EXPECT_TRUE(FindInk(large, Background(), 57, 98, 63, 103).Empty());
}

TEST_F(RendererDrawingTest, TrimmedTextDrawsWhatFitsAndNothingForNothing) {
    IDWriteFactory* factory = compositor().dwriteFactory.Get();
    IDWriteTextFormat* format = compositor().bodyFormat.Get();
    ASSERT_TRUE(factory && format);
    const std::wstring text = L"Documents";
    const float width = MeasureTextWidthCached(factory, format, text);
    const test::Pixels fits = Paint([&](ID2D1DeviceContext* dc) {
        // The box is exactly as wide as the measured text, the tightest case in which nothing
        // should be trimmed.
        DrawTrimmedText(dc, factory, format, renderer_->ThemeBrush(1), text, 30, 30, width, 30);
    });
    const RendererDrawingInkBox ink = FindInk(fits, Background(), 0, 0, kWidth, kHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.right, static_cast<int>(std::ceil(30 + width)));
    const test::Pixels nothing = Paint([&](ID2D1DeviceContext* dc) {
        DrawTrimmedText(dc, factory, format, renderer_->ThemeBrush(1), std::wstring(), 30, 30, 100, 30);
        // A width of 1 and a height of 0 must both draw nothing; the separate rows keep the calls
        // from covering each other.
        DrawTrimmedText(dc, factory, format, renderer_->ThemeBrush(1), text, 30, 80, 1, 30);
        DrawTrimmedText(dc, factory, format, renderer_->ThemeBrush(1), text, 30, 120, 100, 0);
    });
    EXPECT_TRUE(FindInk(nothing, Background(), 0, 0, kWidth, kHeight).Empty());
}

TEST_F(RendererDrawingTest, FillsCoverTheirRectangle) {
    const test::Pixels p = Paint([&](ID2D1DeviceContext* dc) {
        FillRect(dc, renderer_->ThemeBrush(23), 10, 10, 40, 20);
        FillRoundedRect(dc, renderer_->ThemeBrush(27), 100, 10, 40, 40, 10);
    });
    EXPECT_TRUE(test::NearRgb(p.At(10, 10), ToRgb(theme_.accent), 4));
    // The arguments are left, top, width and height, so the last covered pixel is (10 + 40 - 1, 10
    // + 20 - 1) = (49, 29), and (50, 30) is already background.
    EXPECT_TRUE(test::NearRgb(p.At(49, 29), ToRgb(theme_.accent), 4));
    EXPECT_TRUE(test::NearRgb(p.At(50, 30), Background(), 4));
    EXPECT_TRUE(test::NearRgb(p.At(120, 30), ToRgb(theme_.danger), 4));
    EXPECT_TRUE(test::NearRgb(p.At(100, 10), Background(), 24));  // the rounded corner
}

// ---- Frames ------------------------------------------------------------------------------------------

TEST_F(RendererDrawingTest, AFrameCoversTheWindowWithTheFrameAndContentTints) {
    WindowViewModel vm;
    const test::Pixels p = Frame(vm);
    // Theme colour 0 under theme colour 20 at full alpha in the title band, theme colour 21 below it.
    EXPECT_TRUE(test::NearRgb(p.At(5, 5), ToRgb(Colour(theme_, 20)), 2));
    // Row 47 is the last of the 48 pixel title band and row 48 the first below it, so these two
    // checks fix the border to the pixel.
    EXPECT_TRUE(test::NearRgb(p.At(kWidth - 5, 47), ToRgb(Colour(theme_, 20)), 2));
    EXPECT_TRUE(test::NearRgb(p.At(5, 48), ToRgb(Colour(theme_, 21)), 2));
    EXPECT_TRUE(test::NearRgb(p.At(kWidth - 1, kHeight - 1), ToRgb(Colour(theme_, 21)), 2));
    // Frame cleared to magenta, so the pixel checks above already need both tints opaque; these
    // fields show that the renderer also records alphas of 1 for code that reads them.
    EXPECT_EQ(renderer_->contentTintAlpha, 1.0f);
    EXPECT_EQ(renderer_->paneSurfaceAlpha, 1.0f);
}

TEST_F(RendererDrawingTest, TheFrameClockAdvancesOnlyWhenAFrameIsDrawn) {
    WindowViewModel vm;
    const uint64_t before = renderer_->frameId;
    Frame(vm);
    EXPECT_EQ(renderer_->frameId, before + 1);
    const uint64_t time = renderer_->frameTimeMs;
    EXPECT_GT(time, 0u);
    // Set by hand so the check below can tell that a frame clears the flag. It has to be raised
    // anew during each frame that still wants another one.
    renderer_->keepAnimating = true;
    Frame(vm);
    EXPECT_EQ(renderer_->frameId, before + 2);
    // Not strictly greater, because two frames can fall within the same millisecond.
    EXPECT_GE(renderer_->frameTimeMs, time);
    EXPECT_FALSE(renderer_->keepAnimating);
    // Detached, a frame changes nothing.
    renderer_->AttachCompositor(nullptr);
    const HRESULT hr = window_->Draw([&](ID2D1DeviceContext*) {
        renderer_->DrawFrame(vm, D2D1::RectF(0, 0, kWidth, kHeight), theme_);
    });
    // The window's own draw still succeeds; DrawFrame is what returns without doing anything.
    // TearDown detaches once more after this.
    EXPECT_TRUE(SUCCEEDED(hr));
    EXPECT_EQ(renderer_->frameId, before + 2);
}

TEST_F(RendererDrawingTest, TheFrameAfterADeviceLossStillHasTheThemeColours) {
    WindowViewModel vm;
    theme_ = BuildTheme(true, kTestAccent);
    Frame(vm);
    // Makes sure there is a brush from the old device for the recovery to replace, or the checks
    // after it would prove nothing.
    ASSERT_NE(renderer_->ThemeBrush(0), nullptr);
    const uint64_t generation = compositor().deviceGeneration;
    // The window code's recovery: a new device, its text formats, then the renderer attached and scaled.
    compositor().MarkDeviceLost();
    ASSERT_TRUE(compositor().RecoverDevice()) << compositor().lastError;
    compositor().OnDpiChanged(1.0f);
    ASSERT_NE(compositor().deviceGeneration, generation);
    // The compositor is the same object as before, so its address says nothing about the new
    // device; the device generation is what marks the old brushes as stale.
    renderer_->AttachCompositor(&compositor());
    renderer_->SetDpiScale(1.0f);
    // Starts as a failure so that the assertion below can pass only if Frame really stored a
    // result.
    HRESULT hr = E_FAIL;
    const test::Pixels p = Frame(vm, &hr);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    EXPECT_EQ(renderer_->brushGeneration, compositor().deviceGeneration);
    EXPECT_TRUE(test::NearRgb(p.At(5, 5), ToRgb(Colour(theme_, 20)), 2));
    EXPECT_TRUE(test::NearRgb(p.At(5, 100), ToRgb(Colour(theme_, 21)), 2));
    // Drawing with the brushes works on the new device too.
    const test::Pixels fill = Paint([&](ID2D1DeviceContext* dc) { FillRect(dc, renderer_->ThemeBrush(23), 0, 0, 20, 20); });
    EXPECT_TRUE(test::NearRgb(fill.At(10, 10), ToRgb(theme_.accent), 4));
}

TEST_F(RendererDrawingTest, ThePickerHasItsOwnBandsAndNoTitleBar) {
    // Built without the shared bundle, so it uses caches of its own. It is attached to the same
    // compositor as renderer_, and the two draw in turn.
    MainRenderer picker;
    picker.ConfigurePickerLayout(40.0f, 56.0f);
    picker.SetDpiScale(1.0f);
    picker.AttachCompositor(&compositor());
    EXPECT_EQ(picker.titleBarHeight, 40.0f);
    EXPECT_EQ(picker.statusBarHeight, 56.0f);
    EXPECT_EQ(picker.toolbarHeight, 44.0f);
    WindowViewModel vm;
    vm.status.count_text = L"C:\\Users";  // a location the status bar would show
    const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(D2D1::ColorF(1, 0, 1));
        picker.DrawFrame(vm, D2D1::RectF(0, 0, kWidth, kHeight), theme_);
    });
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    const test::Pixels p = window_->ReadBack();
    // The picker's toolbar below its 40 pixel band, its pane below the toolbar, and the tint alone
    // under the pane: no title text or caption buttons in the band, no status bar in the bottom 56
    // pixels.
    EXPECT_TRUE(FindInk(p, ToRgb(Colour(theme_, 20)), 0, 0, kWidth, 40).Empty());
    EXPECT_FALSE(FindInk(p, ToRgb(Colour(theme_, 21)), 0, 40, kWidth, 84).Empty());
    const D2D1_RECT_F panes = picker.PanesRect(kWidth, kHeight);
    // 84 is the 40 pixel band plus the 44 pixel toolbar, and the pane must also end above the 56
    // pixels kept free at the bottom.
    ASSERT_GE(panes.top, 84.0f);
    ASSERT_LE(panes.bottom, kHeight - 56.0f);
    EXPECT_FALSE(FindInk(p, ToRgb(Colour(theme_, 21)), static_cast<int>(panes.left), static_cast<int>(panes.top),
                         static_cast<int>(panes.right), static_cast<int>(panes.bottom))
                     .Empty())
        << "the pane";
    // The pane's bottom edge may be fractional; rounding up skips the row that the pane only
    // partly covers.
    EXPECT_TRUE(FindInk(p, ToRgb(Colour(theme_, 21)), 0, static_cast<int>(std::ceil(panes.bottom)), kWidth, kHeight)
                    .Empty());

    // A main window's renderer draws both in the same frame.
    const HRESULT main = window_->Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(D2D1::ColorF(1, 0, 1));
        renderer_->DrawFrame(vm, D2D1::RectF(0, 0, kWidth, kHeight), theme_);
    });
    ASSERT_TRUE(SUCCEEDED(main)) << std::hex << main;
    const test::Pixels window = window_->ReadBack();
    EXPECT_FALSE(FindInk(window, ToRgb(Colour(theme_, 20)), 0, 0, kWidth, 48).Empty());
    EXPECT_FALSE(FindInk(window, ToRgb(Colour(theme_, 21)), 0, kHeight - 28, kWidth, kHeight).Empty());
    // TearDown detaches only renderer_, so a renderer local to a test has to be detached here.
    picker.AttachCompositor(nullptr);
}

TEST_F(RendererDrawingTest, UnderASystemBackdropTheFrameLeavesTheWindowToTheTints) {
    WindowViewModel vm;
    vm.window_effect = 0;  // no material of the program's own
    vm.system_backdrop = true;
    vm.panel_transparency = 0;
    // Over white, theme colour 20 at 0.78 and theme colour 21 at min(1.4 x 0.60, 1) = 0.84, the light
    // alphas, and no fill of theme colour 0 beneath them.
    const uint32_t magenta = 0xFF00FF;
    const test::Pixels p = Frame(vm);
    const D2D1_COLOR_F tint20 = Colour(theme_, 20);
    const D2D1_COLOR_F tint21 = Colour(theme_, 21);
    const auto over = [](const D2D1_COLOR_F& top, float a, const D2D1_COLOR_F& under) {
        // The usual blend of a translucent colour over an opaque one, which leaves the result
        // opaque.
        return D2D1_COLOR_F{top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
    };
    const D2D1_COLOR_F clear{1, 0, 1, 1};
    const D2D1_COLOR_F band = over(tint20, 0.78f, clear);
    EXPECT_TRUE(test::NearRgb(p.At(5, 5), ToRgb(band), 3)) << std::hex << p.At(5, 5);
    // The frame tint covers the whole window and the content tint lies on top of it below the
    // title band, so the two blends are chained. Of the clear colour only 0.16 x 0.22, about 3.5
    // %, is left here, against 22 % in the band.
    EXPECT_TRUE(test::NearRgb(p.At(5, 100), ToRgb(over(tint21, 0.84f, band)), 3)) << std::hex << p.At(5, 100);
    EXPECT_FALSE(test::NearRgb(p.At(5, 5), magenta, 40));

    // Without the backdrop the same frame is opaque theme colours.
    vm.system_backdrop = false;
    const test::Pixels opaque = Frame(vm);
    EXPECT_TRUE(test::NearRgb(opaque.At(5, 5), ToRgb(tint20), 2));
    EXPECT_TRUE(test::NearRgb(opaque.At(5, 100), ToRgb(tint21), 2));
}

TEST_F(RendererDrawingTest, ASettingsPageFrameHasNoToolbarButKeepsTheTitleAndStatusBars) {
    WindowViewModel vm;
    vm.status.count_text = L"Settings";
    const uint32_t content = ToRgb(Colour(theme_, 21));
    const test::Pixels folder = Frame(vm);
    // The toolbar's rows (48 to 136) carry its buttons in an ordinary frame.
    EXPECT_FALSE(FindInk(folder, content, 0, 52, kWidth, 136).Empty());

    vm.settings_shown = true;
    const test::Pixels settings = Frame(vm);
    // Everything from just below the title band to the 28 pixel status bar must be the bare
    // content colour, so neither the toolbar nor a pane may be drawn.
    EXPECT_TRUE(FindInk(settings, content, 0, 52, kWidth, kHeight - 28).Empty());
    EXPECT_FALSE(FindInk(settings, ToRgb(Colour(theme_, 20)), 0, 0, kWidth, 48).Empty());
    EXPECT_FALSE(FindInk(settings, content, 0, kHeight - 28, kWidth, kHeight).Empty());
    // Nothing is previewed while a settings page is shown.
    EXPECT_TRUE(renderer_->previewHost.shownPath.empty());
}

TEST_F(RendererDrawingTest, AttachingBindsTheCachesToTheDeviceAndDetachingInAMainWindowKeepsThem) {
    ID2D1DeviceContext* dc = compositor().deviceContext.Get();
    ComPtr<ID2D1Device> device;
    dc->GetDevice(&device);
    // Each cache needs a context of its own, so its work does not disturb the compositor's, but on
    // the same device, as Direct2D resources cannot be shared across devices. A missing context
    // counts as a failure.
    const auto onDevice = [&](ID2D1DeviceContext* own) {
        if (!own) return false;
        ComPtr<ID2D1Device> ofOwn;
        own->GetDevice(&ofOwn);
        return own != dc && ofOwn.Get() == device.Get();
    };
    EXPECT_TRUE(onDevice(services_->shellIcons.BoundContext()));
    EXPECT_TRUE(onDevice(services_->fileTypeIcons.BoundContext()));
    for (preview::PreviewClient* client : {&services_->thumbnails, &services_->folderThumbnails.client,
                                           &services_->previews, &services_->hoverPreviews}) {
        EXPECT_TRUE(onDevice(client->DrawContext()));
    }
    // Only the hover client gets the flag and the delay; the thumbnail client is checked to make
    // sure the setting is not applied to them all.
    EXPECT_EQ(services_->hoverPreviews.extraFlags.load(), 0x80u);
    EXPECT_EQ(services_->hoverPreviews.supersedeDelayMs.load(), 400u);
    EXPECT_EQ(services_->thumbnails.extraFlags.load(), 0u);

    // Attaching again to the same device keeps the caches' own contexts.
    ID2D1DeviceContext* icons = services_->shellIcons.BoundContext();
    renderer_->AttachCompositor(&compositor());
    EXPECT_EQ(services_->shellIcons.BoundContext(), icons);

    // A main window's renderer shares the bundle: detaching it stops nothing.
    renderer_->AttachCompositor(nullptr);
    EXPECT_NE(services_->shellIcons.BoundContext(), nullptr);
    EXPECT_NE(services_->thumbnails.DrawContext(), nullptr);
}

TEST_F(RendererDrawingTest, ThePickerStopsItsOwnCachesWhenDetached) {
    MainRenderer picker;
    picker.ConfigurePickerLayout(40.0f, 56.0f);
    picker.AttachCompositor(&compositor());
    ASSERT_NE(picker.shellIcons.BoundContext(), nullptr);
    ASSERT_NE(picker.thumbnails.DrawContext(), nullptr);
    // Planted so that the emptying of the map on detach can be seen, since no frame is drawn here
    // to fill it.
    picker.folderThumbnails.entries[L"C:\\a"] = FolderThumbnailEntry{};
    picker.AttachCompositor(nullptr);
    EXPECT_EQ(picker.shellIcons.BoundContext(), nullptr);
    EXPECT_EQ(picker.fileTypeIcons.BoundContext(), nullptr);
    EXPECT_EQ(picker.thumbnails.DrawContext(), nullptr);
    EXPECT_EQ(picker.previews.DrawContext(), nullptr);
    EXPECT_EQ(picker.hoverPreviews.DrawContext(), nullptr);
    EXPECT_EQ(picker.folderThumbnails.client.DrawContext(), nullptr);
    EXPECT_TRUE(picker.folderThumbnails.entries.empty());
    // The main window's shared caches are not the picker's.
    EXPECT_NE(services_->shellIcons.BoundContext(), nullptr);
}

TEST_F(RendererDrawingTest, TheNotifyWindowMovesBetweenEveryCache) {
    // Adds 1 for each cache that holds the window, so 6 means all of them and 0 none. A new cache
    // that repaints a window should be added here and to the expected counts.
    const auto registered = [&](HWND window) {
        int n = 0;
        n += services_->shellIcons.Targets().Contains(window);
        n += services_->fileTypeIcons.repaint.Contains(window);
        n += services_->thumbnails.repaint.Contains(window);
        n += services_->folderThumbnails.client.repaint.Contains(window);
        n += services_->previews.repaint.Contains(window);
        n += services_->hoverPreviews.repaint.Contains(window);
        return n;
    };
    HWND first = window_->Hwnd();
    // Just a second valid window handle, which saves creating another window.
    HWND second = GetDesktopWindow();
    renderer_->SetNotifyWindow(first);
    EXPECT_EQ(registered(first), 6);
    EXPECT_EQ(renderer_->previewHost.owner, first);
    renderer_->SetNotifyWindow(first);
    // Setting the same window twice must not register it twice. The count also relies on no other
    // window being left registered in the shared bundle.
    EXPECT_EQ(services_->thumbnails.repaint.Count(), 1u);
    renderer_->SetNotifyWindow(second);
    EXPECT_EQ(registered(first), 0);
    EXPECT_EQ(registered(second), 6);
    // Null takes the last window out of every cache, which also leaves the shared bundle without a
    // handle for the tests that follow.
    renderer_->SetNotifyWindow(nullptr);
    EXPECT_EQ(registered(second), 0);
    EXPECT_EQ(renderer_->previewHost.owner, nullptr);
}

TEST_F(RendererDrawingTest, AFrameLetsGoOfTheFolderThumbnailsItDidNotDraw) {
    FolderThumbnailClient& folders = services_->folderThumbnails;
    // The bundle outlives single tests, so entries from an earlier one are removed first.
    folders.entries.clear();
    FolderThumbnailEntry entry;
    // Marked as seen, as if an earlier frame had drawn it. It must still go in the very next
    // frame, which shows that the marks are reset before drawing and not after.
    entry.seen = true;
    entry.requested = true;
    folders.entries[L"C:\\drawn before"] = entry;
    WindowViewModel vm;
    Frame(vm);
    // Nothing draws folder thumbnails yet, so the frame marked the entry unseen and dropped it.
    EXPECT_TRUE(folders.entries.empty());
    EXPECT_TRUE(folders.changed);
    // A frame with nothing to drop changes nothing.
    Frame(vm);
    // The flag describes the latest frame only: it has to fall back to false when nothing was
    // dropped, or its reader would act on every frame.
    EXPECT_FALSE(folders.changed);
}

TEST_F(RendererDrawingTest, AWarmFrameMakesNoTextLayout) {
    WindowViewModel vm;
    TabStripEntry tab;
    tab.title = L"Documents with a title too long for its tab, so that it is trimmed";
    tab.is_active = true;
    vm.tabs.push_back(tab);
    vm.active_pane.address = L"C:\\Users\\Quorl\\Documents";
    vm.status.count_text = L"12 items";
    vm.search_placeholder = L"Search";
    // The first frames fill the layout cache and build the tab outline; only the frame after them
    // is measured. The counter is shared by the whole test program, so only its change between two
    // readings means anything.
    Frame(vm);
    Frame(vm);
    const uint64_t made = fluent::DrawLayoutCacheStats().created;
    const size_t outlines = renderer_->tabOutlines.size();
    // Null when there are no outlines, so front() is never called on an empty vector; the
    // assertion further down then ends the test.
    ID2D1Geometry* outline = outlines ? renderer_->tabOutlines.front().shape.Get() : nullptr;
    Frame(vm);
    EXPECT_EQ(fluent::DrawLayoutCacheStats().created, made);
    // Without this the equality above would also hold if the frames never went through the cache.
    EXPECT_GT(made, 0u);
    ASSERT_GT(outlines, 0u);
    EXPECT_EQ(renderer_->tabOutlines.size(), outlines);
    // The same geometry object shows that the outline was reused and not rebuilt with an equal
    // shape.
    EXPECT_EQ(renderer_->tabOutlines.front().shape.Get(), outline);
}

TEST_F(RendererDrawingTest, TrimmedTextIsLaidOutOnceForRepeatedDraws) {
    // Keep this text unique to the test: if another one had drawn it before, its layout could
    // already be cached and the first draw below would add none.
    const std::wstring text = L"A label far too long for the narrow box it is drawn into";
    const auto draw = [&] {
        Paint([&](ID2D1DeviceContext* dc) {
            DrawTrimmedText(dc, compositor().dwriteFactory.Get(), compositor().bodyFormat.Get(),
                            renderer_->ThemeBrush(1), text, 10, 10, 80, 20);
        });
    };
    const uint64_t before = fluent::DrawLayoutCacheStats().created;
    draw();
    // Exactly one layout, so measuring and trimming the label must not each create their own. The
    // later draws go through new frames and freshly bound brushes and still find it.
    EXPECT_EQ(fluent::DrawLayoutCacheStats().created, before + 1);
    draw();
    draw();
    EXPECT_EQ(fluent::DrawLayoutCacheStats().created, before + 1);
}

// ---- Surface alphas ------------------------------------------------------------------------------------

TEST(SurfaceAlphasTest, FollowTheMaterialTheImageAndTheTint) {
    // A pure function of its arguments, so no fixture or window is needed. The expected values are
    // the frame tint, content tint and pane surface in that order, where 1 is opaque. With a drawn
    // light image and blur 10, the frame tint falls from 0.70 at tint 0 to 0.34 at the cap of 90,
    // so a higher tint setting lets more show through.
    const struct {
        bool imageMode, drawn, systemBackdrop, dark;
        float tint, blur;
        SurfaceAlphas expected;
    } cases[] = {
        {false, false, false, false, 50, 14, {1, 1, 1}},        // theme colours alone
        {false, true, false, true, 50, 14, {0, 1, 1}},          // the material drawn
        {false, false, true, true, 0, 0, {0.72f, 0.77f, 1}},    // the system backdrop, dark
        {false, false, true, false, 0, 0, {0.78f, 0.84f, 1}},   // and light
        {false, false, true, true, 90, 0, {0.72f, 0.374f, 0.4896f}},
        {true, false, false, true, 45, 10, {1, 1, 1}},          // an image that failed
        {true, true, false, true, 45, 10, {0.58f, 0, 0}},       // drawn dark at 45 %
        {true, true, false, false, 0, 10, {0.70f, 0.80f, 0.97f}},
        {true, true, false, false, 0, 0, {0.80f, 0.92f, 0.97f}},  // sharp: more tint
        {true, true, false, false, 100, 10, {0.34f, 0.39f, 0.808f}},  // above 90 counts as 90
        {true, true, false, false, -5, 10, {0.70f, 0.80f, 0.97f}},    // below 0 as 0
    };
    for (const auto& c : cases) {
        const SurfaceAlphas a = ComputeSurfaceAlphas(c.imageMode, c.drawn, c.systemBackdrop, c.dark, c.tint, c.blur);
        // Prints the inputs of the failing row, since the loop reports the same source line for
        // all of them.
        const auto where = ::testing::Message() << c.imageMode << c.drawn << c.systemBackdrop << c.dark << " " << c.tint
                                                << " " << c.blur;
        EXPECT_NEAR(a.frameTint, c.expected.frameTint, 1e-3) << where;
        EXPECT_NEAR(a.contentTint, c.expected.contentTint, 1e-3) << where;
        EXPECT_NEAR(a.paneSurface, c.expected.paneSurface, 1e-3) << where;
    }
}

}  // namespace
}  // namespace quorl::ui
