// The per-window compositor on real windows: binding, swap chain and target, resizing, the text
// formats, device-loss results and recovery, the frame copy, the PNG of the back buffer, the graphics
// log and the declining text-engine hooks. The thread's shared device has tests of its own
// (shared_device_test.cpp).

#include "ui/graphics/compositor.h"

#include "common/utf8.h"
#include "tests/support/render_harness.h"
#include "tests/ui/graphics/compositor_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "ui/graphics/compositor_hooks.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/zintra_engine.h"
#include "tests/support/text.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using namespace compositor_test;
using quorl::test::Narrow;
using Microsoft::WRL::ComPtr;
using test::Pixels;
using test::RenderWindow;

// One window stays open for the whole suite, so that the windows of its tests join its device instead
// of each making one: a device and its first frame take about a second under Wine.
class CompositorTest : public CompositorTestBase {
protected:
    static void SetUpTestSuite() { keeper_ = std::make_unique<RenderWindow>(1, 1); }
    // Lets go of the shared window once the last test has run; otherwise a static would keep it,
    // and the device with it, until the program exits.
    static void TearDownTestSuite() { keeper_.reset(); }
    void SetUp() override {
        // The base sets text scale 100, backend 0 and no frame copy before a test opens its
        // window. If the assertion below fails, googletest skips the test body but still runs
        // TearDown, so the process-wide settings are put back.
        CompositorTestBase::SetUp();
        ASSERT_TRUE(keeper_ && keeper_->Ready()) << "no window holds the thread's device";
    }

private:
    static inline std::unique_ptr<RenderWindow> keeper_;
};

// Covers what Init leaves behind: the window and its size, the device objects, the text parameters
// and a target bitmap that is already selected into the device context, so that drawing can start
// without another call.
TEST_F(CompositorTest, InitBindsTheWindowAndDrawsIntoTheBackBuffer) {
    RenderWindow window(64, 48);
    ASSERT_TRUE(window.Ready()) << Narrow(window.Compositor().lastError);
    Compositor& c = window.Compositor();
    EXPECT_EQ(c.hwnd, window.Hwnd());
    EXPECT_EQ(c.width, 64);
    EXPECT_EQ(c.height, 48);
    EXPECT_TRUE(c.lastError.empty());
    EXPECT_FALSE(c.deviceLost);
    EXPECT_TRUE(c.d3dDevice && c.dxgiDevice && c.d2dFactory && c.d2dDevice && c.deviceContext && c.dwriteFactory);
    EXPECT_TRUE(c.renderingParams);

    ComPtr<ID2D1Image> target;
    c.deviceContext->GetTarget(&target);
    // Both sides are compared as ID2D1Image pointers, the type GetTarget returns. Equality shows
    // that the context draws into the very bitmap the compositor holds and not into another one of
    // the same size.
    EXPECT_EQ(target.Get(), static_cast<ID2D1Image*>(c.targetBitmap.Get()));
    const D2D1_SIZE_U size = c.targetBitmap->GetPixelSize();
    EXPECT_EQ(size.width, 64u);
    EXPECT_EQ(size.height, 48u);

    // Red covers the frame and blue its right half. Reading columns 31 and 32 and the outermost
    // corners shows that one unit is one pixel, that the origin is at the top left and that the
    // whole buffer is covered.
    ASSERT_HRESULT_SUCCEEDED(window.Draw([](ID2D1DeviceContext* dc) {
        Clear(dc, kRed);
        FillRect(dc, D2D1::RectF(32, 0, 64, 48), kBlue);
    }));
    const Pixels pixels = window.ReadBack();
    ASSERT_EQ(pixels.width, 64);
    ASSERT_EQ(pixels.height, 48);
    EXPECT_EQ(test::Rgb(pixels.At(0, 0)), kRed);
    EXPECT_EQ(test::Rgb(pixels.At(31, 47)), kRed);
    EXPECT_EQ(test::Rgb(pixels.At(32, 0)), kBlue);
    EXPECT_EQ(test::Rgb(pixels.At(63, 47)), kBlue);
}

// There are two ways to present: a composition swap chain with its own visual, or a swap chain on
// the HWND. Under Wine the second is demanded; elsewhere either is accepted, and the branch below
// checks that the rest fits the choice.
TEST_F(CompositorTest, SwapChainMatchesThePresentationPath) {
    RenderWindow window(40, 30);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    if (test::IsRunningUnderWine()) {
        EXPECT_FALSE(c.usesComposition) << "Wine has no DirectComposition; the HWND swap chain must take over";
    }
    DXGI_SWAP_CHAIN_DESC1 desc{};
    ASSERT_HRESULT_SUCCEEDED(c.swapChain->GetDesc1(&desc));
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(desc.BufferCount, 2u);
    EXPECT_EQ(desc.SampleDesc.Count, 1u);
    EXPECT_EQ(desc.Scaling, DXGI_SCALING_STRETCH);
    // The Direct2D target has to treat alpha as its swap chain does, premultiplied for composition
    // and ignored for the HWND, so the two are checked as a pair in each branch.
    const D2D1_ALPHA_MODE targetAlpha = c.targetBitmap->GetPixelFormat().alphaMode;
    if (c.usesComposition) {
        EXPECT_TRUE(c.compositionDevice && c.compositionTarget && c.compositionVisual);
        EXPECT_EQ(desc.AlphaMode, DXGI_ALPHA_MODE_PREMULTIPLIED);
        EXPECT_EQ(targetAlpha, D2D1_ALPHA_MODE_PREMULTIPLIED);
    } else {
        EXPECT_FALSE(c.compositionDevice || c.compositionTarget || c.compositionVisual);
        EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
        EXPECT_EQ(desc.AlphaMode, DXGI_ALPHA_MODE_IGNORE);
        EXPECT_EQ(targetAlpha, D2D1_ALPHA_MODE_IGNORE);
        // The animations need a composition visual.
        EXPECT_FALSE(c.AnimatePopup(10, 10, true, 0.2));
        EXPECT_FALSE(c.AnimatePopup(-5, -5, false, 0.2));
        EXPECT_FALSE(c.HideVisual());
        // Returns nothing to check. The call is here to show that resetting copes with a missing
        // visual, which is the ordinary state on the HWND path.
        c.ResetVisualAnimation();
    }
    EXPECT_FALSE(c.AnimatePopup(10, 10, true, 0)) << "no animation without a duration";
}

TEST_F(CompositorTest, AnimationSegmentsEaseOutWhenOpeningAndInWhenClosing) {
    struct Case {
        const char* name;
        double from;
        double to;
        double duration;
        bool opening;
        CubicSegment expected;
    };
    // Opening follows from + D * (1 - (1 - t/d)^3), which expands to 3D/d, -3D/d^2 and D/d^3. For
    // the scale D = 0.4 and d = 0.2, giving 6, -30 and 50. Closing follows from + D * (t/d)^3,
    // which leaves only the cubic term: -0.4 / 0.008 = -50, and -1 / 0.015625 = -64 for the
    // opacity.
    const Case cases[] = {
        {"opening scale", 0.6, 1.0, 0.2, true, {0.6f, 6.0f, -30.0f, 50.0f}},
        {"opening opacity", 0.0, 1.0, 0.14, true, {0.0f, 3 / 0.14f, -3 / (0.14f * 0.14f), 1 / (0.14f * 0.14f * 0.14f)}},
        {"closing scale", 1.0, 0.6, 0.2, false, {1.0f, 0, 0, -50.0f}},
        {"closing opacity", 1.0, 0.0, 0.25, false, {1.0f, 0, 0, -64.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CubicSegment s = PopupAnimationSegment(c.from, c.to, c.duration, c.opening);
        // The tolerance grows tenfold with each power because the coefficients do too: over 0.14
        // seconds the cubic one is about 364, where float rounding alone is larger than it is near
        // 1.
        EXPECT_NEAR(s.constant, c.expected.constant, 1e-4);
        EXPECT_NEAR(s.linear, c.expected.linear, 1e-3);
        EXPECT_NEAR(s.quadratic, c.expected.quadratic, 1e-2);
        EXPECT_NEAR(s.cubic, c.expected.cubic, 1e-1);
        const double d = c.duration;
        // Evaluates the polynomial and its derivative independently of the table, so a mistake
        // shared by the expected coefficients and the code would still show as a wrong end value
        // or end speed.
        const auto value = [&](double t) { return s.constant + s.linear * t + s.quadratic * t * t + s.cubic * t * t * t; };
        const auto slope = [&](double t) { return s.linear + 2 * s.quadratic * t + 3 * s.cubic * t * t; };
        EXPECT_NEAR(value(0), c.from, 1e-4);
        EXPECT_NEAR(value(d), c.to, 1e-4);
        // Ease-out arrives with zero speed; ease-in leaves with zero speed.
        EXPECT_NEAR(c.opening ? slope(d) : slope(0), 0.0, 1e-3);
    }
}

// An empty client area is raised to one pixel when the window is bound, so there is a target from
// the beginning. A later resize to zero is handled differently: it records the size but leaves the
// buffers alone.
TEST_F(CompositorTest, EmptyClientAreaGetsAOnePixelSwapChainAndZeroResizeKeepsBuffers) {
    RenderWindow window(0, 0);
    ASSERT_TRUE(window.Ready()) << Narrow(window.Compositor().lastError);
    Compositor& c = window.Compositor();
    EXPECT_EQ(c.width, 1);
    EXPECT_EQ(c.height, 1);
    DXGI_SWAP_CHAIN_DESC1 desc{};
    ASSERT_HRESULT_SUCCEEDED(c.swapChain->GetDesc1(&desc));
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    ASSERT_TRUE(c.targetBitmap);

    window.ResizeClient(70, 20);
    ASSERT_HRESULT_SUCCEEDED(c.swapChain->GetDesc1(&desc));
    EXPECT_EQ(desc.Width, 70u);
    EXPECT_EQ(desc.Height, 20u);
    ASSERT_TRUE(c.targetBitmap);
    // Kept as a bare address to compare identity. The compositor still owns the bitmap, and
    // finding the same address after the empty resize means that it was not released and made
    // again.
    ID2D1Bitmap1* const before = c.targetBitmap.Get();

    // From here width and height are 0 while the swap chain stays 70 by 20, so after an empty
    // resize the two fields do not give the buffer size.
    c.Resize(0, 0);
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.height, 0);
    ASSERT_HRESULT_SUCCEEDED(c.swapChain->GetDesc1(&desc));
    EXPECT_EQ(desc.Width, 70u) << "buffers are kept for an empty size";
    EXPECT_EQ(c.targetBitmap.Get(), before);

    // Leaving the empty state must build a target of the new size; the draw and the read at the
    // last pixel, (32, 16), show that it can be used right to its edge.
    c.Resize(33, 17);
    ASSERT_HRESULT_SUCCEEDED(c.swapChain->GetDesc1(&desc));
    EXPECT_EQ(desc.Width, 33u);
    EXPECT_EQ(desc.Height, 17u);
    ASSERT_TRUE(c.targetBitmap);
    EXPECT_EQ(c.targetBitmap->GetPixelSize().width, 33u);
    ASSERT_HRESULT_SUCCEEDED(window.Draw([](ID2D1DeviceContext* dc) { Clear(dc, kGreen); }));
    const Pixels pixels = window.ReadBack();
    EXPECT_EQ(pixels.width, 33);
    EXPECT_EQ(pixels.height, 17);
    EXPECT_EQ(test::Rgb(pixels.At(32, 16)), kGreen);
}

TEST_F(CompositorTest, TextFormatsFollowTheScaleAndTheTextScale) {
    struct Format {
        const char* name;
        // A pointer to member lets one table serve the unbound compositor and the bound one,
        // reading the same seven formats from either.
        ComPtr<IDWriteTextFormat> Compositor::*member;
        uint32_t role;
        float size;
        DWRITE_FONT_WEIGHT weight;
        DWRITE_TEXT_ALIGNMENT textAlignment;
        DWRITE_TRIMMING_GRANULARITY trimming;
        DWRITE_WORD_WRAPPING wrapping;
    };
    const Format formats[] = {
        {"body", &Compositor::bodyFormat, kUiText, 14, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, DWRITE_WORD_WRAPPING_NO_WRAP},
        {"secondary", &Compositor::secondaryFormat, kUiText, 13, DWRITE_FONT_WEIGHT_NORMAL,
         DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_TRIMMING_GRANULARITY_CHARACTER, DWRITE_WORD_WRAPPING_NO_WRAP},
        {"small", &Compositor::smallFormat, kUiText, 12, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, DWRITE_WORD_WRAPPING_NO_WRAP},
        {"title", &Compositor::titleFormat, kDisplay, 14, DWRITE_FONT_WEIGHT_SEMI_BOLD, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, DWRITE_WORD_WRAPPING_WRAP},
        {"label", &Compositor::labelFormat, kUiText, 13, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, DWRITE_WORD_WRAPPING_NO_WRAP},
        {"wrap", &Compositor::wrapFormat, kUiText, 14, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, DWRITE_WORD_WRAPPING_WRAP},
        {"icon", &Compositor::iconFormat, kIcons, 16, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_CENTER,
         DWRITE_TRIMMING_GRANULARITY_NONE, DWRITE_WORD_WRAPPING_WRAP},
    };

    // Without Init there is no factory to make formats with, yet the generation still rises by
    // one, so text caches are told about the change either way.
    Compositor unbound;
    const uint64_t beforeInit = TextGeneration();
    unbound.OnDpiChanged(1.0f);
    EXPECT_EQ(TextGeneration(), beforeInit + 1);
    for (const Format& f : formats) EXPECT_FALSE(unbound.*f.member) << f.name << " exists before Init";

    RenderWindow window(32, 32, 1.0f);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    struct Step {
        const char* name;
        float scale;
        int32_t textScale;
    };
    // The steps vary the screen scale alone, the text scale alone, and both. The last one
    // multiplies them: body text is 14 * 2 * 1.12 = 31.36.
    for (const Step& step : {Step{"150 percent screen", 1.5f, 100}, Step{"text scale 125", 1.0f, 125},
                             Step{"both", 2.0f, 112}}) {
        SCOPED_TRACE(step.name);
        SetTextScalePercent(step.textScale);
        // Read after SetTextScalePercent, so that the rise asserted below belongs to OnDpiChanged
        // and not to the change of the setting.
        const uint64_t generation = TextGeneration();
        c.OnDpiChanged(step.scale);
        // Rebuilt formats may reuse the old addresses; text caches see the new generation.
        EXPECT_GT(TextGeneration(), generation);
        for (const Format& f : formats) {
            SCOPED_TRACE(f.name);
            IDWriteTextFormat* format = (c.*f.member).Get();
            ASSERT_TRUE(format);
            // Icons follow the screen but not the user's text scale: at screen scale 2 and 112
            // percent they are 32 and not 35.84.
            const float textScale = f.role == kIcons ? 1.0f : step.textScale / 100.0f;
            EXPECT_FLOAT_EQ(format->GetFontSize(), f.size * step.scale * textScale);
            EXPECT_EQ(format->GetFontWeight(), f.weight);
            EXPECT_EQ(format->GetFontStyle(), DWRITE_FONT_STYLE_NORMAL);
            EXPECT_EQ(format->GetFontStretch(), DWRITE_FONT_STRETCH_NORMAL);
            EXPECT_EQ(format->GetTextAlignment(), f.textAlignment);
            EXPECT_EQ(format->GetParagraphAlignment(), DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            EXPECT_EQ(format->GetWordWrapping(), f.wrapping);
            DWRITE_TRIMMING trimming{};
            ComPtr<IDWriteInlineObject> sign;
            format->GetTrimming(&trimming, &sign);
            EXPECT_EQ(trimming.granularity, f.trimming);
            wchar_t family[128] = {};
            format->GetFontFamilyName(family, 128);
            // The family is compared with what FontFamilyForRole picks for the same factory, so no
            // font name is written into the test.
            EXPECT_STREQ(family, FontFamilyForRole(c.dwriteFactory.Get(), f.role));
        }
    }
}

TEST_F(CompositorTest, BodyTextDrawsWithinItsMeasuredWidth) {
    RenderWindow window(200, 40);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    ASSERT_TRUE(c.bodyFormat);
    const std::wstring text = L"Quorl Files";
    const float width = CachedTextWidth(&c, c.bodyFormat.Get(), text);
    // Without a ready engine the width is DirectWrite's.
    EXPECT_FLOAT_EQ(width, MeasureTextWidth(c.dwriteFactory.Get(), c.bodyFormat.Get(), text));
    // Both start at 5 so that the zeros below must come from the call: declining to measure still
    // writes the outputs, and a caller that ignores the result gets an empty size, not stale
    // numbers.
    float engineWidth = 5;
    float engineHeight = 5;
    EXPECT_FALSE(c.TryZintraMeasureText(text, c.bodyFormat.Get(), &engineWidth, &engineHeight));
    EXPECT_EQ(engineWidth, 0.0f);
    EXPECT_EQ(engineHeight, 0.0f);

    const D2D1_RECT_F rect = SnapTextRect(D2D1::RectF(4, 2.4f, 196, 37.6f));
    // Must return false so that the caller knows to draw the text itself; the DirectWrite call
    // below then does so with the same format and rectangle.
    EXPECT_FALSE(c.TryZintraDrawText(text, c.bodyFormat.Get(), rect, D2D1::ColorF(0, 0, 0), nullptr, 0));
    ASSERT_HRESULT_SUCCEEDED(window.Draw([&](ID2D1DeviceContext* dc) {
        Clear(dc, 0xFFFFFF);
        ComPtr<ID2D1SolidColorBrush> black;
        dc->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0), &black);
        dc->DrawText(text.c_str(), static_cast<UINT32>(text.size()), c.bodyFormat.Get(), rect, black.Get());
    }));
    const Pixels pixels = window.ReadBack();
    const auto inkBetween = [&](int x0, int x1) {
        int ink = 0;
        for (int y = 0; y < pixels.height; ++y) {
            // Counts a pixel as ink when its green channel is below half, which picks out black
            // glyphs on white and leaves out the faint pixels along their edges.
            for (int x = x0; x < x1; ++x) ink += ((pixels.At(x, y) >> 8) & 0xFF) < 128 ? 1 : 0;
        }
        return ink;
    };
    // The text starts at x = 4 and should end at 4 plus the rounded-up width. Ink in the first and
    // last thirds shows that the measurement is not too long, and none from two pixels past the
    // end shows that it is not too short.
    const int end = 4 + static_cast<int>(std::ceil(width));
    EXPECT_GT(inkBetween(4, 4 + static_cast<int>(width / 3)), 10);
    EXPECT_GT(inkBetween(end - static_cast<int>(width / 3), end), 10);
    EXPECT_EQ(inkBetween(end + 2, 200), 0);
}

// DirectWrite under Wine draws no ellipsis and ignores the clip, so the trimming is asserted on the
// layout the drawing uses rather than on a drawn glyph.
TEST_F(CompositorTest, TrimmedTextIsLaidOutOnOneLineCutAtACharacterWithAnEllipsis) {
    RenderWindow window(120, 40);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    ASSERT_TRUE(c.smallFormat);
    IDWriteFactory* factory = c.dwriteFactory.Get();
    const std::wstring text = L"A name far too long for the narrow rectangle it is given";
    const D2D1_RECT_F rect{10, 4, 90, 22};

    // The layout sets its own wrapping over the format's, so both settings are tried on a format
    // that does not wrap. Its box is the rectangle's size, 90 - 10 = 80 by 22 - 4 = 18.
    for (const bool wrap : {false, true}) {
        const ComPtr<IDWriteTextLayout> layout = MakeTrimmedTextLayout(factory, c.smallFormat.Get(), rect, text, wrap);
        ASSERT_TRUE(layout) << wrap;
        DWRITE_TRIMMING trimming{};
        ComPtr<IDWriteInlineObject> sign;
        ASSERT_HRESULT_SUCCEEDED(layout->GetTrimming(&trimming, &sign));
        EXPECT_EQ(trimming.granularity, DWRITE_TRIMMING_GRANULARITY_CHARACTER) << wrap;
        EXPECT_TRUE(sign) << "an ellipsis sign stands for the cut text";
        EXPECT_EQ(layout->GetWordWrapping(), wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
        EXPECT_EQ(layout->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_LEADING);
        EXPECT_FLOAT_EQ(layout->GetMaxWidth(), 80.0f);
        EXPECT_FLOAT_EQ(layout->GetMaxHeight(), 18.0f);
    }
    // The shared format keeps its own settings: the layout changed only itself.
    EXPECT_EQ(c.smallFormat->GetWordWrapping(), DWRITE_WORD_WRAPPING_NO_WRAP);

    // There is no layout for empty text, for a rectangle without width, for one without height, or
    // without a factory. Callers have to expect a null result for these.
    EXPECT_FALSE(MakeTrimmedTextLayout(factory, c.smallFormat.Get(), rect, L"", false));
    EXPECT_FALSE(MakeTrimmedTextLayout(factory, c.smallFormat.Get(), D2D1_RECT_F{10, 4, 10, 22}, text, false));
    EXPECT_FALSE(MakeTrimmedTextLayout(factory, c.smallFormat.Get(), D2D1_RECT_F{10, 4, 90, 4}, text, false));
    EXPECT_FALSE(MakeTrimmedTextLayout(nullptr, c.smallFormat.Get(), rect, text, false));

    // The text is drawn from the rectangle's corner in the colour asked for, and nothing is drawn
    // for an empty one.
    ASSERT_HRESULT_SUCCEEDED(window.Draw([&](ID2D1DeviceContext* dc) {
        Clear(dc, 0xFFFFFF);
        c.DrawTrimmedText(c.smallFormat.Get(), rect, L"Wide text", D2D1::ColorF(1, 0, 0), false);
        c.DrawTrimmedText(c.smallFormat.Get(), D2D1_RECT_F{10, 24, 10, 40}, L"Hidden", D2D1::ColorF(0, 0, 1), false);
    }));
    const Pixels pixels = window.ReadBack();
    // White has every channel at 255, so strong red alone would match the background; the low
    // green is what singles out red glyphs. The blue test uses low red in the same way.
    const int red = pixels.Count([](uint32_t p) { return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 120; });
    const int blue = pixels.Count([](uint32_t p) { return (p & 0xFF) > 160 && ((p >> 16) & 0xFF) < 120; });
    EXPECT_GT(red, 10);
    EXPECT_EQ(blue, 0);
    int outside = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const uint32_t p = pixels.At(x, y);
            const bool isRed = ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 120;
            // One pixel of slack on the left, top and bottom allows for softened glyph edges. The
            // right side is left unchecked, since clipping cannot be relied on under Wine.
            if (isRed && (x < 9 || y < 3 || y > 23)) ++outside;
        }
    }
    EXPECT_EQ(outside, 0) << "the text starts at the rectangle's corner";
}

TEST_F(CompositorTest, RenderingParamsFollowTheMonitorAndTheBackend) {
    RenderWindow window(32, 32);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    EXPECT_EQ(c.paramsMonitor, MonitorFromWindow(c.hwnd, MONITOR_DEFAULTTONEAREST));
    EXPECT_EQ(c.paramsBackend, 0u);
    ComPtr<IDWriteRenderingParams> applied;
    c.deviceContext->GetTextRenderingParams(&applied);
    EXPECT_EQ(applied.Get(), c.renderingParams.Get());

    IDWriteRenderingParams* const first = c.renderingParams.Get();
    // True with nothing changed means that parameters are in place, not that new ones were made;
    // the pointer comparison that follows shows that they were kept.
    EXPECT_TRUE(c.UpdateRenderingParams(nullptr));
    EXPECT_EQ(c.renderingParams.Get(), first) << "same monitor and backend keep the parameters";

    SetTextBackend(1);
    // Changing the backend does not touch the compositor by itself. Present is the call that
    // notices the difference and puts new parameters on the device context.
    c.Present();
    EXPECT_EQ(c.paramsBackend, 1u);
    ASSERT_NE(c.renderingParams.Get(), first);
    EXPECT_EQ(c.renderingParams->GetRenderingMode(), DWRITE_RENDERING_MODE_GDI_CLASSIC);
    // Passing the address of a filled ComPtr releases what it held first, so the pointer can be
    // reused for the second query.
    c.deviceContext->GetTextRenderingParams(&applied);
    EXPECT_EQ(applied.Get(), c.renderingParams.Get());

    Compositor unbound;
    EXPECT_FALSE(unbound.UpdateRenderingParams(nullptr));
}

TEST_F(CompositorTest, EveryDeviceLossResultMarksTheCompositorLostOnce) {
    struct Case {
        const char* name;
        HRESULT result;
        bool lost;
    };
    // The list is narrower than the names suggest: a hung device and an invalid call are failures
    // but do not count as loss. The occluded status has its top bit clear, so it is a success
    // code.
    const Case cases[] = {
        {"recreate target", static_cast<HRESULT>(0x8899000C), true},
        {"device removed", static_cast<HRESULT>(0x887A0005), true},
        {"device reset", static_cast<HRESULT>(0x887A0007), true},
        {"driver internal error", static_cast<HRESULT>(0x887A0020), true},
        {"plain failure", E_FAIL, false},
        {"invalid call", static_cast<HRESULT>(0x887A0001), false},
        {"hung device", static_cast<HRESULT>(0x887A0006), false},
        {"occluded status", static_cast<HRESULT>(0x087A0001), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDeviceLossResult(c.result), c.lost);
        // Each case needs its own window because the lost mark stays set until a recovery and
        // would spoil the next case.
        RenderWindow window(24, 24);
        ASSERT_TRUE(window.Ready());
        Compositor& compositor = window.Compositor();
        int presents = 0;
        // Replaces the real present, so the result is chosen by the case and the number of
        // attempts can be counted without breaking an actual device.
        compositor_hooks::SetPresent([&](IDXGISwapChain1*) {
            ++presents;
            return c.result;
        });
        // A new window may still have a paint pending. Clearing it first means that an update
        // region found after Present was caused by Present.
        ValidateRect(window.Hwnd(), nullptr);
        compositor.Present();
        EXPECT_EQ(presents, 1);
        EXPECT_EQ(compositor.deviceLost, c.lost);
        EXPECT_EQ(HasPendingPaint(window.Hwnd()), c.lost) << "a lost device invalidates the window";
        EXPECT_TRUE(compositor.lastError.empty()) << "Present does not log";

        ValidateRect(window.Hwnd(), nullptr);
        compositor.Present();
        EXPECT_EQ(presents, c.lost ? 1 : 2) << "a lost compositor does not present";
        // On a compositor already marked lost this does nothing, so the region validated above
        // stays empty. On the others it is the first mark and invalidates the window, which is why
        // the expectation is the opposite of c.lost.
        compositor.MarkDeviceLost();
        EXPECT_EQ(HasPendingPaint(window.Hwnd()), !c.lost) << "the window is invalidated only once";
        // The hook refers to the counter and the case of this pass of the loop, so it has to go
        // before they do.
        compositor_hooks::SetPresent(nullptr);
    }
}

TEST_F(CompositorTest, RecoveryRebuildsTheDevicesForTheSameWindow) {
    RenderWindow window(48, 24);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();

    IDXGISwapChain1* const swapChain = c.swapChain.Get();
    ID2D1Bitmap1* const target = c.targetBitmap.Get();
    const uint64_t deviceGeneration = c.deviceGeneration;
    EXPECT_NE(deviceGeneration, 0u) << "Init made a device context";
    // Recovery on a healthy compositor reports success and must leave the swap chain, the target
    // and the formats as they are, so it may be called before a frame without checking first.
    EXPECT_TRUE(c.RecoverDevice()) << "not lost: nothing to do";
    EXPECT_EQ(c.swapChain.Get(), swapChain);
    EXPECT_EQ(c.targetBitmap.Get(), target);
    EXPECT_EQ(c.deviceGeneration, deviceGeneration);
    EXPECT_TRUE(c.bodyFormat);

    compositor_hooks::SetPresent([](IDXGISwapChain1*) { return DXGI_ERROR_DEVICE_REMOVED; });
    c.Present();
    compositor_hooks::SetPresent(nullptr);
    ASSERT_TRUE(c.deviceLost);
    // Planted so that the empty string seen after recovery proves the old message was cleared.
    c.lastError = L"stale";

    const uint64_t generation = TextGeneration();
    ASSERT_TRUE(c.RecoverDevice());
    EXPECT_FALSE(c.deviceLost);
    EXPECT_TRUE(c.lastError.empty());
    EXPECT_EQ(c.hwnd, window.Hwnd());
    EXPECT_EQ(c.width, 48);
    EXPECT_EQ(c.height, 24);
    EXPECT_TRUE(c.targetBitmap);
    EXPECT_NE(c.deviceGeneration, deviceGeneration) << "a new device context, whatever its address";
    EXPECT_NE(c.deviceGeneration, 0u);
    EXPECT_GT(TextGeneration(), generation) << "released formats and fallback";
    EXPECT_FALSE(c.bodyFormat) << "formats come back with the next OnDpiChanged";
    // Recovery alone does not give a drawable text state: the caller has to follow it with
    // OnDpiChanged, which only then can build the formats.
    c.OnDpiChanged(1.0f);
    EXPECT_TRUE(c.bodyFormat);

    // Presents through the real path first, showing that the new device is not immediately marked
    // lost, then draws again and reads the last pixel of the rebuilt target.
    ASSERT_HRESULT_SUCCEEDED(window.DrawAndPresent([](ID2D1DeviceContext* dc) { Clear(dc, kBlue); }));
    EXPECT_FALSE(c.deviceLost);
    ASSERT_HRESULT_SUCCEEDED(window.Draw([](ID2D1DeviceContext* dc) { Clear(dc, kGreen); }));
    EXPECT_EQ(test::Rgb(window.ReadBack().At(47, 23)), kGreen);
}

TEST_F(CompositorTest, FrameCopyFollowsTheSwitchAndTheTargetSize) {
    RenderWindow window(30, 20);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    ASSERT_HRESULT_SUCCEEDED(window.DrawAndPresent([](ID2D1DeviceContext* dc) { Clear(dc, kGreen); }));
    EXPECT_FALSE(c.frameCopy) << "off by default";

    SetFrameCopyEnabled(true);
    // Two colours are drawn so that the copy must hold this frame's contents; a copy that had
    // merely been cleared, or the all-green frame before it, would fail at (5, 10).
    ASSERT_HRESULT_SUCCEEDED(window.DrawAndPresent([](ID2D1DeviceContext* dc) {
        Clear(dc, kGreen);
        FillRect(dc, D2D1::RectF(0, 0, 10, 20), kRed);
    }));
    ASSERT_TRUE(c.frameCopy);
    EXPECT_EQ(c.frameCopy->GetPixelSize().width, 30u);
    EXPECT_EQ(c.frameCopy->GetPixelSize().height, 20u);
    EXPECT_EQ(c.frameCopy->GetPixelFormat().format, c.targetBitmap->GetPixelFormat().format);
    const Pixels copy = test::ReadBitmap(c.deviceContext.Get(), c.frameCopy.Get());
    ASSERT_EQ(copy.width, 30);
    EXPECT_EQ(test::Rgb(copy.At(5, 10)), kRed);
    EXPECT_EQ(test::Rgb(copy.At(25, 10)), kGreen);

    window.ResizeClient(50, 25);
    EXPECT_FALSE(c.frameCopy) << "a resize drops the copy with the old target";
    // The copy is made while presenting, so after a resize there is none until the next frame.
    // That frame makes one at the new size, 50 by 25.
    ASSERT_HRESULT_SUCCEEDED(window.DrawAndPresent([](ID2D1DeviceContext* dc) { Clear(dc, kBlue); }));
    ASSERT_TRUE(c.frameCopy);
    EXPECT_EQ(c.frameCopy->GetPixelSize().width, 50u);
    EXPECT_EQ(test::Rgb(test::ReadBitmap(c.deviceContext.Get(), c.frameCopy.Get()).At(49, 24)), kBlue);

    SetFrameCopyEnabled(false);
    // Turning the switch off does not free the copy at once; the next Present drops it.
    c.Present();
    EXPECT_FALSE(c.frameCopy);
}

TEST_F(CompositorTest, BackBufferPngDecodesToTheDrawnPixels) {
    RenderWindow window(37, 23);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    ASSERT_HRESULT_SUCCEEDED(window.Draw([](ID2D1DeviceContext* dc) {
        Clear(dc, kRed);
        FillRect(dc, D2D1::RectF(10, 5, 20, 15), kGreen);
        FillRect(dc, D2D1::RectF(30, 0, 37, 23), kBlue);
    }));
    const Pixels drawn = window.ReadBack();
    ASSERT_FALSE(drawn.Empty());

    test::TempDir folder;
    const std::wstring path = folder.Child(L"frame.png");
    ASSERT_TRUE(c.SaveBackBufferPng(path));
    const Pixels saved = test::DecodePng(path);
    ASSERT_EQ(saved.width, 37);
    ASSERT_EQ(saved.height, 23);
    // Differences are counted over the 37 * 23 = 851 pixels and reported once, so a broken picture
    // gives one number and not hundreds of failures. Alpha is left out by comparing only the
    // colour part.
    int differing = 0;
    for (int y = 0; y < saved.height; ++y) {
        for (int x = 0; x < saved.width; ++x) differing += test::Rgb(saved.At(x, y)) != test::Rgb(drawn.At(x, y));
    }
    EXPECT_EQ(differing, 0);
    // These points are tested against the drawn colours themselves: if reading back and encoding
    // both returned the same wrong picture, the comparison above would still find no difference.
    EXPECT_EQ(test::Rgb(saved.At(15, 10)), kGreen);
    EXPECT_EQ(test::Rgb(saved.At(33, 20)), kBlue);
    EXPECT_EQ(test::Rgb(saved.At(2, 20)), kRed);

    // Encoded into memory, the picture is the same file, byte for byte.
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(c.EncodeBackBufferPng(encoded));
    std::string file;
    ASSERT_TRUE(test::ReadBytes(path, file));
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), file);

    // The encoder does not create folders; a missing one makes the save fail and return false.
    EXPECT_FALSE(c.SaveBackBufferPng(folder.Child(L"missing\\frame.png"))) << "no such folder";
    Compositor unbound;
    EXPECT_FALSE(unbound.SaveBackBufferPng(folder.Child(L"unbound.png")));
    EXPECT_FALSE(unbound.EncodeBackBufferPng(encoded));
    // The vector still held the earlier picture when the unbound compositor was asked, so finding
    // it empty shows that a failed call clears its output.
    EXPECT_TRUE(encoded.empty());
    EXPECT_FALSE(test::FileExists(folder.Child(L"unbound.png")));
}

TEST_F(CompositorTest, LogFailureWritesOneLinePerFailure) {
    GraphicsLog log;
    // Logging needs no window or device, so a failure inside Init can be reported as well.
    Compositor c;
    struct Case {
        const char* name;
        HRESULT result;
        std::wstring step;
        bool success;
        std::string line;
    };
    // The limit applies to the whole line and not only to the step name: with 300 characters
    // nothing is left of the suffix, and the line is 255 letters without the HRESULT.
    const std::wstring longStep(300, L'x');
    const Case cases[] = {
        {"success writes nothing", S_OK, L"Anything", true, ""},
        {"positive success writes nothing", S_FALSE, L"Anything", true, ""},
        {"plain failure", E_FAIL, L"ResizeBuffers", false, "ResizeBuffers failed (HRESULT 0x80004005)"},
        {"device removed", DXGI_ERROR_DEVICE_REMOVED, L"SwapChain GetBuffer", false,
         "SwapChain GetBuffer failed (HRESULT 0x887A0005)"},
        {"long step names are cut at 255 characters", E_OUTOFMEMORY, longStep, false, std::string(255, 'x')},
        {"non-ASCII step names are written as UTF-8", E_INVALIDARG, L"D2D \u8BBE\u5907", false,
         "D2D \xE8\xAE\xBE\xE5\xA4\x87 failed (HRESULT 0x80070057)"},
    };
    std::vector<std::string> expectedLines;
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.name);
        // Set anew for each case: a success must leave the earlier message standing, while a
        // failure replaces it with exactly the line that goes to the log.
        c.lastError = L"previous";
        EXPECT_EQ(c.LogFailure(c0.result, c0.step.c_str()), c0.success);
        if (c0.success) {
            EXPECT_EQ(Narrow(c.lastError), "previous");
        } else {
            EXPECT_EQ(Narrow(c.lastError), c0.line);
            expectedLines.push_back(c0.line);
        }
        // The complete list is compared after each case, so a success that wrote something, or a
        // failure that wrote twice, is caught at the case that did it.
        EXPECT_EQ(log.NewLines(), expectedLines);
    }
}

TEST_F(CompositorTest, EngineHooksDeclineWithoutTheLibrary) {
    RenderWindow window(100, 40);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    EXPECT_FALSE(c.UsesZintraText());
    EXPECT_FALSE(c.UsesZintraEdit());
    // The engine exists from the first device on, only never ready without its library.
    ASSERT_NE(c.ZintraStats(), nullptr);
    EXPECT_EQ(c.ZintraStats()->hits + c.ZintraStats()->misses, 0u);
    // Null output pointers are allowed when measuring, and a null control when painting; both
    // calls simply decline.
    EXPECT_FALSE(c.TryZintraMeasureText(L"", c.bodyFormat.Get(), nullptr, nullptr));
    EXPECT_FALSE(c.PaintZintraEdit(nullptr, c.bodyFormat.Get(), D2D1::ColorF(0), D2D1::ColorF(1, 1, 1)));

    HWND edit = CreateWindowExW(0, L"EDIT", L"hello", WS_CHILD | WS_VISIBLE, 0, 0, 90, 30, window.Hwnd(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    HWND layered = CreateWindowExW(WS_EX_LAYERED, L"EDIT", L"layered", WS_CHILD | WS_VISIBLE, 0, 0, 90, 30,
                                   window.Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(edit && layered);
    SetLayeredWindowAttributes(layered, 0, 200, LWA_ALPHA);
    // The plain and the layered control must behave alike. Each is given a pending paint first,
    // because the point is that a declined paint still validates the control; Windows would
    // otherwise go on sending it WM_PAINT.
    for (HWND control : {edit, layered}) {
        InvalidateRect(control, nullptr, FALSE);
        ASSERT_TRUE(HasPendingPaint(control));
        EXPECT_FALSE(c.PaintZintraEdit(control, c.bodyFormat.Get(), D2D1::ColorF(0), D2D1::ColorF(1, 1, 1)));
        EXPECT_FALSE(HasPendingPaint(control)) << "validated even though the engine did not paint";
        // Gives no result to check; without the engine the note about a changed selection must
        // just be accepted.
        c.NoteEditSelection(control, WM_KEYDOWN, VK_RIGHT, 0);
    }
    DestroyWindow(layered);
    DestroyWindow(edit);
}

// The subclass hook of an EDIT hands its mouse messages to the compositor.
LRESULT CALLBACK ForwardingSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
    // The compositor pointer travels as the subclass reference data, so the compositor must
    // outlive the subclass; the test removes the hook before its window goes out of scope.
    auto* compositor = reinterpret_cast<Compositor*>(data);
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        // Mouse messages return here without reaching DefSubclassProc, so ForwardEditMouseMessage
        // is responsible for passing them on to the EDIT. Without that the control would not react
        // to clicks at all.
        return compositor->ForwardEditMouseMessage(edit, message, wParam, lParam, compositor->bodyFormat.Get());
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

TEST_F(CompositorTest, ForwardedMouseMessagesReachTheEditWithoutTheLibrary) {
    RenderWindow window(200, 40);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    HWND edit = CreateWindowExW(0, L"EDIT", L"some text", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 190, 30,
                                window.Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(SetWindowSubclass(edit, ForwardingSubclass, 1, reinterpret_cast<DWORD_PTR>(&c)));
    // Puts the caret at the start, so that a click which never reached the control would leave 0
    // and 0 and fail the checks below.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    // A click right of the text puts the caret at its end: the EDIT's own handling ran.
    SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(180, 15));
    // The release ends the selection drag that the press began, before the selection is read.
    SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(180, 15));
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // "some text" has nine characters. Start and end both at 9 mean a caret behind the last one
    // with nothing selected.
    EXPECT_EQ(start, 9u);
    EXPECT_EQ(end, 9u);
    RemoveWindowSubclass(edit, ForwardingSubclass, 1);
    DestroyWindow(edit);
}

}  // namespace
}  // namespace quorl::ui
