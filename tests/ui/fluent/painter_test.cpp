// The painter on real windows: binding and frames, the theme brushes, its text formats and stroke style,
// every shape, text and icon drawer checked on the pixels it leaves, and the measuring operations.

#include "ui/fluent/painter.h"

#include "tests/support/render_harness.h"
#include "tests/support/wine.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

#include <windows.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui::fluent {
namespace {

using Microsoft::WRL::ComPtr;
using test::Pixels;
using test::RenderWindow;

// The painter's colours are straight, not premultiplied: four floats from 0 to 1 with alpha last.
// The tests draw in black over a white clear, so whatever the painter leaves stands out from the
// ground.
constexpr D2D1_COLOR_F kBlack{0, 0, 0, 1};
constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};
using quorl::test::kTestAccent;
// Holds no alpha byte, because the pixel comparisons are made on the 24 colour bits. It has to
// stay the colour that Frame clears to, since IsInk measures a pixel's distance from it.
constexpr uint32_t kWhiteRgb = 0xFFFFFF;

// The 0xRRGGBB of an opaque colour as the target stores it.
using quorl::test::ToRgb;

// A straight colour drawn over an opaque one.
D2D1_COLOR_F Over(const D2D1_COLOR_F& top, const D2D1_COLOR_F& bottom) {
    // Works on straight alpha and returns alpha 1, so it is right only for an opaque bottom. A
    // channel of 0.6 at alpha 0.63 over white gives 0.6 * 0.63 + 1 * 0.37 = 0.748.
    return D2D1_COLOR_F{top.r * top.a + bottom.r * (1 - top.a), top.g * top.a + bottom.g * (1 - top.a),
                        top.b * top.a + bottom.b * (1 - top.a), 1};
}

// A pixel that text or shapes in black left on white.
bool IsInk(uint32_t pixel) { return !test::NearRgb(pixel, kWhiteRgb, 60); }

// The bounds of the ink found in an area, together with the number of inked pixels. The bounds
// mean something only when count is above zero, so tests check the count before they rely on a
// position.
struct InkBox {
    int count = 0;
    int left = 0;
    int top = 0;
    int right = -1;  // inclusive
    int bottom = -1;
    // The right column is inclusive, hence the + 1: ink in columns 10 to 19 covers the span from
    // 10 to 20, and its centre is 15. The result is in the same coordinates as the rectangles
    // given to the painter.
    float CentreX() const { return (left + right + 1) / 2.0f; }
    float CentreY() const { return (top + bottom + 1) / 2.0f; }
};

// Scans the part of the area that lies on the picture and widens the box by each inked pixel. With
// no ink it returns count 0, left and top at the picture's size and right and bottom at -1, so
// right - left is negative then and an upper limit on it passes.
InkBox FindInk(const Pixels& pixels, const D2D1_RECT_F& area) {
    InkBox box;
    // The lower bounds start at the far edges so that the first inked pixel replaces them. Left at
    // their default of 0, std::min would hold them there and report ink at the picture's corner.
    box.left = pixels.width;
    box.top = pixels.height;
    // Fractional edges are rounded outward, so a pixel the area covers in part belongs to it: an
    // area from 128.4 to 151.6 scans columns 128 to 151. The clamp keeps At within the picture for
    // areas that reach past it.
    const int x0 = std::max(0, static_cast<int>(std::floor(area.left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(area.top)));
    const int x1 = std::min(pixels.width, static_cast<int>(std::ceil(area.right)));
    const int y1 = std::min(pixels.height, static_cast<int>(std::ceil(area.bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!IsInk(pixels.At(x, y))) continue;
            ++box.count;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Counts the ink of the whole picture and takes away what lies in the area. FindInk clamps the
// area to the picture, so the second count is part of the first and the difference cannot fall
// below zero. Ink in a pixel that the area's edge cuts through counts as inside.
int InkOutside(const Pixels& pixels, const D2D1_RECT_F& area) {
    const InkBox all = FindInk(pixels, D2D1::RectF(0, 0, static_cast<float>(pixels.width),
                                                    static_cast<float>(pixels.height)));
    return all.count - FindInk(pixels, area).count;
}

// A window whose frames are drawn by one painter over a white clear, as a surface draws them. The
// window serves the whole suite (a new device and its first frame cost about a second under Wine);
// every test has a painter of its own.
class PainterTest : public testing::Test {
protected:
    // Several tests depend on these sizes. The brush test, for one, lays 23 cells of 14 pixels
    // side by side, which takes 322 of the 360 columns.
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 120;

    // The first argument chooses the dark theme, so tests start from the light one. A test may
    // change theme_ before it calls Frame, which hands it to BeginFrame.
    PainterTest() : theme_(BuildTheme(false, kTestAccent)) {}

    static void SetUpTestSuite() {
        // The apartment comes first because the window's COM objects are created and released
        // within it.
        com_ = std::make_unique<test::ComApartment>();
        shared_ = std::make_unique<RenderWindow>(kWidth, kHeight);
    }
    static void TearDownTestSuite() {
        // Reverse order of the set-up: the window must let go of its COM objects while the
        // apartment still exists.
        shared_.reset();
        com_.reset();
    }

    void SetUp() override {
        // A fatal failure here makes GoogleTest leave out the test body, so tests may use the
        // window without checking it again. The message copies lastError into a narrow string,
        // since the stream takes no wide text.
        ASSERT_TRUE(shared_ && shared_->Ready())
            << "no compositor: "
            << (shared_ ? std::string(shared_->Compositor().lastError.begin(), shared_->Compositor().lastError.end())
                        : std::string());
        // The layout caches belong to the thread, not to a painter, and would carry entries from
        // one test to the next. Tests that expect exactly one entry depend on starting from empty
        // caches.
        ClearLayoutCaches();
    }
    void TearDown() override { ClearLayoutCaches(); }

    // One frame: Attach, SetScale and BeginFrame as every surface calls them, then the drawing.
    Pixels Frame(const std::function<void(Painter&)>& draw, float scale = 1.0f) {
        // Stays false if the callback does not run or BeginFrame refuses, and the check after the
        // drawing then reports it. The pixels are returned even so, which is why many tests also
        // assert that they are not empty.
        bool began = false;
        const HRESULT hr = window_.Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(kWhite);
            painter_.Attach(&window_.Compositor());
            // The scale is set on each call, so a Frame without the argument brings a painter that
            // drew at 1.5 back to 1. It has to come before BeginFrame, which makes the text
            // formats for the scale in force.
            painter_.SetScale(scale);
            began = painter_.BeginFrame(theme_, false);
            if (began) draw(painter_);
        });
        // These are expectations rather than assertions because an ASSERT macro can return only
        // from a function without a value. A test that cannot go on after a failed frame has to
        // assert on what it needs itself.
        EXPECT_TRUE(SUCCEEDED(hr));
        EXPECT_TRUE(began);
        return window_.ReadBack();
    }

    Compositor& compositor() { return window_.Compositor(); }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<RenderWindow> shared_;
    // Bound when a test's fixture is constructed, which GoogleTest does after SetUpTestSuite has
    // filled shared_. The painter and theme beside it are new for each test, while the device
    // behind the window is carried from test to test.
    RenderWindow& window_ = *shared_;
    Theme theme_;
    Painter painter_;
};

// ---- Binding, frames and resources -----------------------------------------------------------------

TEST_F(PainterTest, ScaleIsClampedAndSmallChangesKeepTheFormats) {
    struct Case {
        const char* name;
        float set;
        float stored;
    };
    // Values under 0.25, zero and negative ones included, are raised to 0.25, and the others are
    // stored as given. No row tests an upper limit.
    const Case cases[] = {
        {"below the minimum", 0.1f, 0.25f}, {"zero", 0, 0.25f},       {"negative", -2, 0.25f},
        {"the minimum", 0.25f, 0.25f},      {"one and a half", 1.5f, 1.5f}, {"two", 2, 2},
    };
    for (const Case& c : cases) {
        Painter painter;
        painter.SetScale(c.set);
        EXPECT_FLOAT_EQ(painter.scale, c.stored) << c.name;
    }

    // An empty frame is enough to have the formats made, since BeginFrame makes them. The other
    // tests that read textFormats begin the same way.
    Frame([](Painter&) {});
    IDWriteTextFormat* body = painter_.textFormats[kFormatBody].Get();
    ASSERT_NE(body, nullptr);
    // A change of 0.0005 is dropped altogether: scale itself stays at 1, not only the formats. A
    // caller therefore cannot rely on reading back exactly the value it set.
    painter_.SetScale(1.0005f);
    EXPECT_FLOAT_EQ(painter_.scale, 1.0f);
    EXPECT_EQ(painter_.textFormats[kFormatBody].Get(), body);
    EXPECT_FLOAT_EQ(painter_.formatsScale, 1.0f);

    Frame([](Painter&) {}, 1.5f);
    ASSERT_NE(painter_.textFormats[kFormatBody], nullptr);
    EXPECT_FLOAT_EQ(painter_.formatsScale, 1.5f);
    // The body format is 14 DIPs, so scale 1.5 makes it 21. The user's text scale is a separate
    // factor on top.
    EXPECT_FLOAT_EQ(painter_.textFormats[kFormatBody]->GetFontSize(), 21.0f * TextScale());
}

TEST_F(PainterTest, FormatsFollowTheirTable) {
    struct Case {
        const char* name;
        int slot;
        float size;
        DWRITE_FONT_WEIGHT weight;
        DWRITE_TEXT_ALIGNMENT alignment;
        DWRITE_TRIMMING_GRANULARITY trimming;
        bool textScaled;
    };
    const Case cases[] = {
        {"body", kFormatBody, 14, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, true},
        {"secondary", kFormatSecondary, 13, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, true},
        {"semibold", kFormatSemibold, 13, DWRITE_FONT_WEIGHT_SEMI_BOLD, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, true},
        {"small", kFormatSmall, 12, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING,
         DWRITE_TRIMMING_GRANULARITY_CHARACTER, true},
        {"icons 12", kFormatIcon12, 12, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_CENTER,
         DWRITE_TRIMMING_GRANULARITY_NONE, false},
        {"icons 14", kFormatIcon14, 14, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_CENTER,
         DWRITE_TRIMMING_GRANULARITY_NONE, false},
        {"icons 10", kFormatIcon10, 10, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_CENTER,
         DWRITE_TRIMMING_GRANULARITY_NONE, false},
    };
    // A scale other than 1 shows that the sizes are multiplied. At 1.25 the body format becomes
    // 17.5 DIPs times the text scale, while the 12 DIP icon format becomes 15 whatever the text
    // scale is.
    constexpr float kScale = 1.25f;
    Frame([](Painter&) {}, kScale);
    for (const Case& c : cases) {
        IDWriteTextFormat* format = painter_.textFormats[c.slot].Get();
        ASSERT_NE(format, nullptr) << c.name;
        EXPECT_FLOAT_EQ(format->GetFontSize(), c.size * kScale * (c.textScaled ? TextScale() : 1.0f)) << c.name;
        EXPECT_EQ(format->GetFontWeight(), c.weight) << c.name;
        EXPECT_EQ(format->GetFontStyle(), DWRITE_FONT_STYLE_NORMAL) << c.name;
        EXPECT_EQ(format->GetFontStretch(), DWRITE_FONT_STRETCH_NORMAL) << c.name;
        EXPECT_EQ(format->GetTextAlignment(), c.alignment) << c.name;
        EXPECT_EQ(format->GetParagraphAlignment(), DWRITE_PARAGRAPH_ALIGNMENT_CENTER) << c.name;
        // The painter's formats wrap, unlike the compositor's one-line body format, so text too
        // long for its rectangle can go on to a second line.
        // LongTextIsTrimmedAndClippedToItsRectangle draws with both kinds for this reason.
        EXPECT_EQ(format->GetWordWrapping(), DWRITE_WORD_WRAPPING_WRAP) << c.name;
        DWRITE_TRIMMING trimming{};
        ComPtr<IDWriteInlineObject> sign;
        ASSERT_TRUE(SUCCEEDED(format->GetTrimming(&trimming, &sign))) << c.name;
        EXPECT_EQ(trimming.granularity, c.trimming) << c.name;
        // The formats carry a trimming granularity but no sign of their own. The painter keeps its
        // signs apart, in trimmingSigns, which is checked after the loop.
        EXPECT_EQ(sign.Get(), nullptr) << c.name;
    }
    EXPECT_NE(painter_.trimmingSigns[0], nullptr);
    EXPECT_NE(painter_.trimmingSigns[1], nullptr);
    // Mind the names: BodyFormat returns the 13 DIP secondary format, not the 14 DIP one in slot
    // kFormatBody. Tests that need the larger size take it from textFormats directly.
    EXPECT_EQ(painter_.BodyFormat(), painter_.textFormats[kFormatSecondary].Get());
    EXPECT_EQ(painter_.TitleFormat(), painter_.textFormats[kFormatSemibold].Get());
}

TEST_F(PainterTest, FormatsAreRebuiltAfterATextGenerationChangeOrAReset) {
    Frame([](Painter&) {});
    // A ComPtr rather than a raw pointer: it keeps the old format alive, so a new one cannot be
    // given the same address. Without that, the inequality checks below could fail although the
    // format had been remade.
    ComPtr<IDWriteTextFormat> before = painter_.textFormats[kFormatBody];
    ASSERT_NE(before, nullptr);
    Frame([](Painter&) {});
    EXPECT_EQ(painter_.textFormats[kFormatBody].Get(), before.Get()) << "an unchanged frame keeps the formats";

    // The scale is unchanged here, so the new generation number alone must make BeginFrame build
    // the formats again. The painter records the generation it built them for in
    // formatsGeneration.
    BumpTextGeneration();
    Frame([](Painter&) {});
    EXPECT_NE(painter_.textFormats[kFormatBody].Get(), before.Get());
    EXPECT_EQ(painter_.formatsGeneration, TextGeneration());

    before = painter_.textFormats[kFormatBody];
    // Puts a layout into the cache so that the reset has something to clear. Without this the
    // check for zero entries below would prove nothing.
    Frame([](Painter& p) { p.DrawText(L"Cached", D2D1::RectF(0, 0, 100, 30), p.BodyFormat(), kBlack, 0); });
    ASSERT_EQ(DrawLayoutCacheStats().entries, 1u);
    painter_.ResetTextCache();
    EXPECT_EQ(painter_.textFormats[kFormatBody], nullptr);
    EXPECT_EQ(painter_.trimmingSigns[0], nullptr);
    // Zero marks the formats as missing. No scale the painter accepts can equal it, because
    // SetScale stores at least 0.25, so the next BeginFrame has to build them.
    EXPECT_FLOAT_EQ(painter_.formatsScale, 0);
    EXPECT_EQ(DrawLayoutCacheStats().entries, 0u);
    Frame([](Painter&) {});
    EXPECT_NE(painter_.textFormats[kFormatBody], nullptr);
    EXPECT_NE(painter_.textFormats[kFormatBody].Get(), before.Get());
}

TEST_F(PainterTest, AttachKeepsResourcesUntilTheCompositorChanges) {
    // The shared brush serves colours that have no slot. It is requested here so that it exists
    // before the change of compositor, which must then be seen to drop it.
    Frame([](Painter& p) { p.SharedBrush(kBlack); });
    ID2D1SolidColorBrush* text = painter_.brushes[kBrushText].Get();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(painter_.sharedBrush, nullptr);
    ASSERT_NE(painter_.strokeStyle, nullptr);
    EXPECT_EQ(painter_.deviceContext, compositor().deviceContext.Get());
    EXPECT_EQ(painter_.theme, &theme_);

    // A second Attach to the same compositor must change nothing. The brush keeps its address, so
    // code holding a slot's brush goes on working, and the layout drawn in this frame is still
    // cached afterwards.
    Frame([](Painter& p) { p.DrawText(L"Kept", D2D1::RectF(0, 0, 100, 30), p.BodyFormat(), kBlack, 0); });
    EXPECT_EQ(painter_.brushes[kBrushText].Get(), text) << "brushes are recoloured, not remade";
    EXPECT_EQ(DrawLayoutCacheStats().entries, 1u);

    Compositor other;  // never initialised: no device context
    // Changing the compositor drops whatever was made for the old one: context, brushes, stroke
    // style, formats and the thread's cached layouts. The checks cover them one by one, since a
    // single leftover would be used with a foreign context.
    painter_.Attach(&other);
    EXPECT_EQ(painter_.compositor, &other);
    EXPECT_EQ(painter_.deviceContext, nullptr);
    EXPECT_EQ(painter_.theme, nullptr);
    EXPECT_FLOAT_EQ(painter_.formatsScale, 0);
    EXPECT_EQ(painter_.sharedBrush, nullptr);
    EXPECT_EQ(painter_.strokeStyle, nullptr);
    for (size_t slot = 0; slot < kBrushSlotCount; ++slot) EXPECT_EQ(painter_.brushes[slot], nullptr) << slot;
    for (size_t i = 0; i < kTextFormatCount; ++i) EXPECT_EQ(painter_.textFormats[i], nullptr) << i;
    EXPECT_EQ(DrawLayoutCacheStats().entries, 0u) << "re-attachment clears the thread's layouts";

    // Null is a valid argument and leaves the painter unbound, after which BeginFrame returns
    // false. It also lets go of other, a local that is destroyed before painter_.
    painter_.Attach(nullptr);
    EXPECT_EQ(painter_.compositor, nullptr);
    EXPECT_FALSE(painter_.BeginFrame(theme_, false));
}

// A recovered device's context can sit at the old one's address; the painter must still see a new
// context and make its brushes and stroke style for it, whether the recovery came before the frame's
// Attach or between Attach and BeginFrame.
TEST_F(PainterTest, PainterDrawsAgainAfterItsCompositorRecoversTheDevice) {
    const D2D1_RECT_F box = D2D1::RectF(20, 20, 120, 80);
    const D2D1_RECT_F label = D2D1::RectF(140, 20, 340, 80);
    // Uses the three kinds of resource that a recovery replaces: slot brushes for the fill and the
    // outline, a brush for a free colour for the text, and a text format.
    const auto draw = [&](Painter& p) {
        p.FillRoundedRectSlot(box, 0, kBrushAccent);
        p.StrokeRoundedRectSlot(D2D1::RectF(10, 10, 130, 90), 0, kBrushText, 2);
        p.DrawText(L"Recovered", label, p.BodyFormat(), kBlack, 0);
    };
    struct Case {
        const char* name;
        bool attachAfterRecovery;
    };
    const Case cases[] = {
        {"recovered before the frame", true},
        {"recovered between Attach and BeginFrame", false},
    };
    const uint32_t accent = ToRgb(theme_.accent);
    // Both cases use the shared window, so the second one recovers a device that the first has
    // already replaced. Later tests in the suite go on drawing with the device left here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels before = Frame(draw);
        ASSERT_TRUE(test::NearRgb(before.At(70, 50), accent, 2));
        const uint64_t generation = compositor().deviceGeneration;
        // Binds the painter to the context that is about to be lost. No Attach follows in this
        // case, so BeginFrame alone has to notice the new device.
        if (!c.attachAfterRecovery) painter_.Attach(&compositor());

        compositor().MarkDeviceLost();
        ASSERT_TRUE(compositor().RecoverDevice());
        compositor().OnDpiChanged(1.0f);
        // The generation number is what tells the devices apart. Comparing context pointers would
        // not do, because the new context may be created at the old address.
        EXPECT_NE(compositor().deviceGeneration, generation);

        bool began = false;
        // Drawn by hand instead of through Frame, which calls Attach in each frame and would hide
        // the case where the recovery comes after it.
        const HRESULT hr = window_.Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(kWhite);
            if (c.attachAfterRecovery) painter_.Attach(&compositor());
            painter_.SetScale(1.0f);
            began = painter_.BeginFrame(theme_, false);
            if (began) draw(painter_);
        });
        ASSERT_TRUE(began);
        ASSERT_HRESULT_SUCCEEDED(hr) << "no brush of the old device may reach the new context";
        const Pixels after = window_.ReadBack();
        EXPECT_TRUE(test::NearRgb(after.At(70, 50), accent, 2)) << std::hex << after.At(70, 50);
        // The outline is 2 wide and lies inside its rectangle, so it covers columns 10 and 11. The
        // filled box starts at column 20, so ink at column 11 can come only from the outline.
        EXPECT_TRUE(IsInk(after.At(11, 50))) << "the outline";
        EXPECT_GT(FindInk(after, label).count, 20) << "the text";
        EXPECT_EQ(painter_.deviceContext, compositor().deviceContext.Get());
        EXPECT_EQ(painter_.deviceGeneration, compositor().deviceGeneration);

        // Direct2D refuses resources of another factory on Windows; Wine's draws them, so the factory
        // of every resource the painter holds is checked as well.
        const auto madeByCompositor = [&](ID2D1Resource* resource) {
            // GetFactory hands out a reference of its own, which the ComPtr releases. The cast
            // below brings both sides to the base interface so that their addresses can be
            // compared.
            ComPtr<ID2D1Factory> factory;
            resource->GetFactory(&factory);
            return factory.Get() == static_cast<ID2D1Factory*>(compositor().d2dFactory.Get());
        };
        for (size_t slot = 0; slot < kBrushSlotCount; ++slot) {
            ASSERT_NE(painter_.brushes[slot], nullptr) << slot;
            EXPECT_TRUE(madeByCompositor(painter_.brushes[slot].Get())) << "brush slot " << slot;
        }
        ASSERT_NE(painter_.sharedBrush, nullptr);
        EXPECT_TRUE(madeByCompositor(painter_.sharedBrush.Get()));
        ASSERT_NE(painter_.strokeStyle, nullptr);
        EXPECT_TRUE(madeByCompositor(painter_.strokeStyle.Get()));
    }
}

TEST_F(PainterTest, StrokeStyleIsRoundAndSolid) {
    Frame([](Painter&) {});
    ID2D1StrokeStyle* style = painter_.strokeStyle.Get();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetStartCap(), D2D1_CAP_STYLE_ROUND);
    EXPECT_EQ(style->GetEndCap(), D2D1_CAP_STYLE_ROUND);
    EXPECT_EQ(style->GetDashCap(), D2D1_CAP_STYLE_ROUND);
    EXPECT_EQ(style->GetLineJoin(), D2D1_LINE_JOIN_ROUND);
    // The limit has no effect while the joins are round, as it bounds mitred corners only, and the
    // dash cap and offset have none on a solid line. They are checked so that the whole style
    // stays fixed.
    EXPECT_FLOAT_EQ(style->GetMiterLimit(), 10);
    EXPECT_EQ(style->GetDashStyle(), D2D1_DASH_STYLE_SOLID);
    EXPECT_FLOAT_EQ(style->GetDashOffset(), 0);
}

TEST_F(PainterTest, EveryBrushSlotHasItsThemeColour) {
    struct Slot {
        const char* name;
        int slot;
        // A pointer to member lets one table both write the test colours into the theme and read
        // back the expected ones. Null stands for the white slot, which takes no colour from the
        // theme.
        D2D1_COLOR_F Theme::*field;  // null: opaque white
        float alpha;                 // applied to the field's alpha
    };
    const Slot slots[] = {
        {"background", kBrushBackground, &Theme::background, 1},
        {"text", kBrushText, &Theme::text, 1},
        {"textSecondary", kBrushTextSecondary, &Theme::textSecondary, 1},
        {"textTertiary", kBrushTextTertiary, &Theme::textTertiary, 1},
        {"hoverFill", kBrushHoverFill, &Theme::hoverFill, 1},
        {"pressedFill", kBrushPressedFill, &Theme::pressedFill, 1},
        {"selectionFill", kBrushSelectionFill, &Theme::selectionFill, 1},
        {"controlFill", kBrushControlFill, &Theme::controlFill, 1},
        {"controlFillHover", kBrushControlFillHover, &Theme::controlFillHover, 1},
        {"border", kBrushBorder, &Theme::border, 1},
        {"divider", kBrushDivider, &Theme::divider, 1},
        {"strongStroke", kBrushStrongStroke, &Theme::strongStroke, 1},
        {"flyoutBackground", kBrushFlyoutBackground, &Theme::flyoutBackground, 1},
        {"accent", kBrushAccent, &Theme::accent, 1},
        {"accentLight", kBrushAccentLight, &Theme::accentLight, 1},
        {"accentDark", kBrushAccentDark, &Theme::accentDark, 1},
        {"textOnAccent", kBrushTextOnAccent, &Theme::textOnAccent, 1},
        {"textOnAccent muted", kBrushTextOnAccentMuted, &Theme::textOnAccent, 0.63f},
        {"danger", kBrushDanger, &Theme::danger, 1},
        {"dangerPressed", kBrushDangerPressed, &Theme::dangerPressed, 1},
        {"white", kBrushWhite, nullptr, 1},
        {"scrollThumb", kBrushScrollThumb, &Theme::scrollThumb, 1},
        {"surfaceRaised", kBrushSurfaceRaised, &Theme::surfaceRaised, 1},
    };
    // A new brush slot without a row here stops the build. It also fixes the count at 23, which
    // makes 22 the last valid slot and 23 the first invalid one in ShapesNeedAnAreaAndAKnownSlot.
    static_assert(std::size(slots) == kBrushSlotCount);

    // Every field gets a colour of its own, so that a slot bound to the wrong field shows.
    theme_ = Theme{};
    // Row 1, for example, gives (73, 157, 229). The factors 53, 97 and 29 are odd and so share no
    // divisor with 256, which means no two rows get the same value in any channel. The muted row
    // writes textOnAccent a second time, and the check stays right because it reads the colours
    // back from theme_.
    for (size_t i = 0; i < std::size(slots); ++i) {
        if (!slots[i].field) continue;
        theme_.*slots[i].field = D2D1_COLOR_F{static_cast<float>((i * 53 + 20) % 256) / 255.0f,
                                              static_cast<float>((i * 97 + 60) % 256) / 255.0f,
                                              static_cast<float>((i * 29 + 200) % 256) / 255.0f, 1};
    }
    constexpr float kCell = 14;
    const Pixels pixels = Frame([&](Painter& p) {
        for (size_t i = 0; i < std::size(slots); ++i) {
            const float x = static_cast<float>(i) * kCell;
            // Radius 0 fills the cell up to its corners, so neighbouring slots meet without a gap
            // and the sample in the middle of a cell is pure colour.
            p.FillRoundedRectSlot(D2D1::RectF(x, 0, x + kCell, kCell), 0, slots[i].slot);
        }
    });
    ASSERT_FALSE(pixels.Empty());
    for (size_t i = 0; i < std::size(slots); ++i) {
        D2D1_COLOR_F colour = slots[i].field ? theme_.*slots[i].field : kWhite;
        // Matters for the muted slot alone, since the other rows multiply by 1. Its red is 153 of
        // 255, or 0.6, and at alpha 0.63 over white it comes out at about 191.
        colour.a *= slots[i].alpha;
        // The middle column of the cell, away from its edges: slot 2 covers columns 28 to 41 and
        // is read at 35. Row 7 is the middle row of the 14.
        const int x = static_cast<int>(static_cast<float>(i) * kCell + kCell / 2);
        EXPECT_TRUE(test::NearRgb(pixels.At(x, 7), ToRgb(Over(colour, kWhite)), 2))
            << slots[i].name << ": " << std::hex << test::Rgb(pixels.At(x, 7)) << " != "
            << ToRgb(Over(colour, kWhite));
    }
}

TEST_F(PainterTest, BackgroundBrushAndDarknessFollowTheTheme) {
    struct Case {
        const char* name;
        bool dark;
    };
    const Case cases[] = {{"light", false}, {"dark", true}};
    for (const Case& c : cases) {
        // Frame passes the same second argument to BeginFrame in both cases, so the painter's dark
        // flag can follow only from the theme it is given.
        theme_ = BuildTheme(c.dark, kTestAccent);
        const Pixels pixels = Frame([](Painter& p) {
            p.FillRoundedRectSlot(D2D1::RectF(0, 0, kWidth, kHeight), 0, kBrushBackground);
        });
        EXPECT_EQ(painter_.dark, c.dark) << c.name;
        EXPECT_TRUE(test::NearRgb(pixels.At(100, 60), ToRgb(theme_.background), 1))
            << c.name << std::hex << ": " << test::Rgb(pixels.At(100, 60));
    }
}

// ---- Nothing drawn without a device context -------------------------------------------------------

TEST_F(PainterTest, PainterWithoutDeviceContextDrawsNothing) {
    struct Operation {
        const char* name;
        std::function<void(Painter&)> run;
    };
    const D2D1_RECT_F rect = D2D1::RectF(10, 10, 200, 60);
    // The formats come from the window's compositor because the painter's own are gone without a
    // device context. With a null format the text calls would draw nothing for another reason, and
    // the test would not show that the missing context stops them. The two DrawIcon rows take the
    // geometry path and the text path.
    const std::vector<Operation> operations = {
        {"FillRoundedRect", [&](Painter& p) { p.FillRoundedRect(rect, 4, kBlack); }},
        {"FillRoundedRectSlot", [&](Painter& p) { p.FillRoundedRectSlot(rect, 4, kBrushText); }},
        {"StrokeRoundedRect", [&](Painter& p) { p.StrokeRoundedRect(rect, 4, kBlack, 3); }},
        {"StrokeRoundedRectSlot", [&](Painter& p) { p.StrokeRoundedRectSlot(rect, 4, kBrushText, 3); }},
        {"DrawText", [&](Painter& p) { p.DrawText(L"Nothing", rect, compositor().bodyFormat.Get(), kBlack, 0); }},
        {"DrawTextWithTint",
         [&](Painter& p) { p.DrawTextWithTint(L"Nothing", rect, compositor().bodyFormat.Get(), kBlack, 1, kWhite); }},
        {"DrawSmallText", [&](Painter& p) { p.DrawSmallText(L"Nothing at all", {10, 10}, 150, kBlack); }},
        {"DrawIcon geometry",
         [&](Painter& p) { p.DrawIcon(L"\uE8B7", rect, kBlack, compositor().iconFormat.Get()); }},
        {"DrawIcon text", [&](Painter& p) { p.DrawIcon(L"A", rect, kBlack, compositor().bodyFormat.Get()); }},
        {"DrawIconGlyph", [&](Painter& p) { p.DrawIconGlyph(L"\uE8B7", rect, kBlack); }},
    };
    Compositor withoutDevice;
    struct Binding {
        const char* name;
        Compositor* compositor;
    };
    // A null compositor in this table means that Attach is not called at all: that case runs on a
    // new Painter instead of passing null to the fixture's one.
    const Binding bindings[] = {{"never attached", nullptr}, {"compositor without device context", &withoutDevice}};
    for (const Binding& binding : bindings) {
        for (const Operation& operation : operations) {
            // The painter first draws a frame on the window, so it has every resource; the binding that
            // follows must make it forget the window's device context while that is still drawing.
            Frame([](Painter&) {});
            // Starts as true so that the check for false holds only if BeginFrame really ran and
            // refused.
            bool began = true;
            ASSERT_TRUE(SUCCEEDED(window_.Draw([&](ID2D1DeviceContext* dc) {
                dc->Clear(kWhite);
                if (binding.compositor) {
                    painter_.Attach(binding.compositor);
                    began = painter_.BeginFrame(theme_, false);
                    operation.run(painter_);
                } else {
                    Painter fresh;
                    began = fresh.BeginFrame(theme_, false);
                    operation.run(fresh);
                    // With no context there is nothing to make a brush with, so SharedBrush
                    // returns null and its callers have to allow for that.
                    EXPECT_EQ(fresh.SharedBrush(kBlack), nullptr) << operation.name;
                }
            })));
            EXPECT_FALSE(began) << binding.name << ", " << operation.name;
            const Pixels pixels = window_.ReadBack();
            ASSERT_FALSE(pixels.Empty());
            EXPECT_EQ(FindInk(pixels, D2D1::RectF(0, 0, kWidth, kHeight)).count, 0)
                << binding.name << ", " << operation.name;
        }
    }
}

// ---- Shapes ------------------------------------------------------------------------------------------

TEST_F(PainterTest, FilledRoundedRectCoversItsShapeOnly) {
    // With radius 12 the corner's arc is centred on (52, 32). The middle of pixel (40, 20) lies
    // about 16 from there, outside the arc, so it must stay white, while (41, 50) and (90, 21) lie
    // one pixel in from the straight edges.
    const D2D1_RECT_F rect = D2D1::RectF(40, 20, 140, 80);
    const D2D1_COLOR_F red{0.9f, 0.1f, 0.1f, 1};
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"colour", [&](Painter& p) { p.FillRoundedRect(rect, 12, red); }, ToRgb(red)},
        {"slot", [&](Painter& p) { p.FillRoundedRectSlot(rect, 12, kBrushAccent); }, ToRgb(kTestAccent)},
    };
    for (const Case& c : cases) {
        const Pixels pixels = Frame(c.draw);
        ASSERT_FALSE(pixels.Empty()) << c.name;
        EXPECT_TRUE(test::NearRgb(pixels.At(90, 50), c.rgb, 2)) << c.name << " centre";
        EXPECT_TRUE(test::NearRgb(pixels.At(41, 50), c.rgb, 2)) << c.name << " left edge";
        EXPECT_TRUE(test::NearRgb(pixels.At(90, 21), c.rgb, 2)) << c.name << " top edge";
        EXPECT_TRUE(test::NearRgb(pixels.At(40, 20), kWhiteRgb, 2)) << c.name << " rounded corner";
        EXPECT_TRUE(test::NearRgb(pixels.At(139, 79), kWhiteRgb, 2)) << c.name << " rounded corner";
        EXPECT_EQ(InkOutside(pixels, rect), 0) << c.name;
    }
}

TEST_F(PainterTest, StrokeLiesInsideTheRectangle) {
    struct Case {
        const char* name;
        float width;
        int inked;  // pixels from each edge inward that the stroke covers
    };
    // Direct2D centres a stroke on its outline, so the painter has to draw it half a width further
    // in. At width 4 the left side then covers columns 40 to 43 and nothing outside the rectangle.
    // Widths below 1 are raised to 1, so the hairline still fills a whole pixel.
    const Case cases[] = {{"hairline becomes one", 0.25f, 1}, {"one", 1, 1}, {"two", 2, 2}, {"four", 4, 4}};
    const D2D1_RECT_F rect = D2D1::RectF(40, 20, 160, 100);
    // Gives the slot variant the same black as the colour variant, so that one set of expectations
    // serves both.
    theme_.text = kBlack;
    for (const Case& c : cases) {
        for (const bool slot : {false, true}) {
            const std::string name = std::string(c.name) + (slot ? ", slot" : ", colour");
            const Pixels pixels = Frame([&](Painter& p) {
                if (slot) {
                    p.StrokeRoundedRectSlot(rect, 6, kBrushText, c.width);
                } else {
                    p.StrokeRoundedRect(rect, 6, kBlack, c.width);
                }
            });
            ASSERT_FALSE(pixels.Empty()) << name;
            for (int d = 0; d < c.inked; ++d) {
                EXPECT_TRUE(test::NearRgb(pixels.At(40 + d, 60), 0, 8)) << name << ", left column " << d;
                EXPECT_TRUE(test::NearRgb(pixels.At(159 - d, 60), 0, 8)) << name << ", right column " << d;
                EXPECT_TRUE(test::NearRgb(pixels.At(100, 20 + d), 0, 8)) << name << ", top row " << d;
                EXPECT_TRUE(test::NearRgb(pixels.At(100, 99 - d), 0, 8)) << name << ", bottom row " << d;
            }
            // Leaves out the pixel next to the stroke, which may be tinted by the edge's
            // smoothing: for width 4 it reads column 45, not 44.
            EXPECT_TRUE(test::NearRgb(pixels.At(40 + c.inked + 1, 60), kWhiteRgb, 8)) << name << ", inside";
            EXPECT_TRUE(test::NearRgb(pixels.At(100, 60), kWhiteRgb, 2)) << name << ", centre";
            EXPECT_EQ(InkOutside(pixels, rect), 0) << name;
        }
    }
}

TEST_F(PainterTest, ShapesNeedAnAreaAndAKnownSlot) {
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
    };
    // The slot cases use this good rectangle, so that nothing but the slot number can stop them
    // from drawing. The shape cases do the opposite and pair a bad rectangle with a valid colour
    // or slot.
    const D2D1_RECT_F good = D2D1::RectF(20, 20, 120, 80);
    const D2D1_RECT_F flat = D2D1::RectF(20, 20, 120, 20);
    const D2D1_RECT_F thin = D2D1::RectF(20, 20, 20, 80);
    const D2D1_RECT_F inverted = D2D1::RectF(120, 80, 20, 20);
    const Case cases[] = {
        {"fill of no height", [&](Painter& p) { p.FillRoundedRect(flat, 2, kBlack); }},
        {"fill of no width", [&](Painter& p) { p.FillRoundedRect(thin, 2, kBlack); }},
        {"inverted fill", [&](Painter& p) { p.FillRoundedRect(inverted, 2, kBlack); }},
        {"stroke of no height", [&](Painter& p) { p.StrokeRoundedRect(flat, 2, kBlack, 2); }},
        {"inverted stroke", [&](Painter& p) { p.StrokeRoundedRect(inverted, 2, kBlack, 2); }},
        {"slot fill of no width", [&](Painter& p) { p.FillRoundedRectSlot(thin, 2, kBrushText); }},
        {"slot stroke of no height", [&](Painter& p) { p.StrokeRoundedRectSlot(flat, 2, kBrushText, 2); }},
        {"slot -1", [&](Painter& p) { p.FillRoundedRectSlot(good, 2, -1); }},
        {"slot 23", [&](Painter& p) { p.FillRoundedRectSlot(good, 2, 23); }},
        {"stroke slot 23", [&](Painter& p) { p.StrokeRoundedRectSlot(good, 2, 23, 2); }},
    };
    for (const Case& c : cases) {
        const Pixels pixels = Frame(c.draw);
        ASSERT_FALSE(pixels.Empty()) << c.name;
        EXPECT_EQ(FindInk(pixels, D2D1::RectF(0, 0, kWidth, kHeight)).count, 0) << c.name;
    }
}

// ---- Text ------------------------------------------------------------------------------------------

TEST_F(PainterTest, TextInkStaysInsideItsRectangle) {
    struct Case {
        const char* name;
        std::wstring text;
    };
    const Case cases[] = {
        {"Latin", L"Quarterly report.docx"},
        {"Chinese", L"\u5B63\u5EA6\u62A5\u544A"},
        {"mixed", L"\u62A5\u544A 2024.xlsx"},
    };
    const D2D1_RECT_F rect = D2D1::RectF(40, 30, 300, 70);
    for (const Case& c : cases) {
        const Pixels pixels = Frame([&](Painter& p) { p.DrawText(c.text, rect, p.textFormats[kFormatBody].Get(), kBlack, 0); });
        ASSERT_FALSE(pixels.Empty()) << c.name;
        const InkBox ink = FindInk(pixels, rect);
        // Enough ink to rule out an empty result, which would pass the two checks after it without
        // proving anything.
        EXPECT_GT(ink.count, 40) << c.name;
        EXPECT_EQ(InkOutside(pixels, rect), 0) << c.name;
        EXPECT_LT(ink.bottom - ink.top, 24) << c.name << ": one line of 14 DIP text";
    }
}

TEST_F(PainterTest, AlignmentCodesMoveTheInkAndEveryOneCentresVertically) {
    struct Case {
        const char* name;
        int alignment;
        int expectedLeft;   // -1: not checked
        int expectedRight;  // -1: not checked
        bool centred;
    };
    // The middle between 20 and 340 is 180, which is where centred ink has to lie.
    const D2D1_RECT_F rect = D2D1::RectF(20, 20, 340, 60);
    const Case cases[] = {
        {"0 leading", 0, 20, -1, false},  {"1 centre", 1, -1, -1, true},  {"2 trailing", 2, -1, 340, false},
        {"3 is leading", 3, 20, -1, false}, {"-1 is leading", -1, 20, -1, false},
    };
    for (const Case& c : cases) {
        const Pixels pixels = Frame([&](Painter& p) { p.DrawText(L"Mid", rect, p.BodyFormat(), kBlack, c.alignment); });
        const InkBox ink = FindInk(pixels, rect);
        ASSERT_GT(ink.count, 10) << c.name;
        // Ink does not start exactly at the edge, because a glyph has some blank space at its
        // sides. The allowance of 5, and of 6 on the right, covers that and is still far too small
        // for text with another alignment.
        if (c.expectedLeft >= 0) {
            EXPECT_GE(ink.left, c.expectedLeft) << c.name;
            EXPECT_LE(ink.left, c.expectedLeft + 5) << c.name;
        }
        if (c.expectedRight >= 0) {
            EXPECT_LE(ink.right, c.expectedRight) << c.name;
            EXPECT_GE(ink.right, c.expectedRight - 6) << c.name;
        }
        if (c.centred) {
            EXPECT_NEAR(ink.CentreX(), 180, 3) << c.name;
        }

        // The same text in a rectangle twice as high about the same centre sits where it sat.
        const D2D1_RECT_F taller = D2D1::RectF(rect.left, rect.top - 20, rect.right, rect.bottom + 20);
        const Pixels tallPixels =
            Frame([&](Painter& p) { p.DrawText(L"Mid", taller, p.BodyFormat(), kBlack, c.alignment); });
        const InkBox tallInk = FindInk(tallPixels, taller);
        EXPECT_NEAR(tallInk.top, ink.top, 1) << c.name;
        EXPECT_NEAR(tallInk.bottom, ink.bottom, 1) << c.name;
        EXPECT_NEAR(tallInk.left, ink.left, 1) << c.name;
    }
}

TEST_F(PainterTest, LongTextIsTrimmedAndClippedToItsRectangle) {
    const D2D1_RECT_F rect = D2D1::RectF(40, 40, 150, 72);
    const std::wstring text = L"A file name far too long for its column of the details view.txt";
    struct Case {
        const char* name;
        bool painterFormat;  // the painter's wrapping body format, else the compositor's one-line format
    };
    const Case cases[] = {{"wrapping format", true}, {"one-line format", false}};
    for (const Case& c : cases) {
        // Filled in during the frame, because the painter's format is sure to exist only once
        // BeginFrame has run. It is used after the frame to ask for the layout.
        IDWriteTextFormat* format = nullptr;
        const Pixels pixels = Frame([&](Painter& p) {
            format = c.painterFormat ? p.textFormats[kFormatBody].Get() : compositor().bodyFormat.Get();
            p.DrawText(text, rect, format, kBlack, 0);
        });
        ASSERT_NE(format, nullptr) << c.name;
        // The size is that of the rectangle, 150 - 40 = 110 by 72 - 40 = 32, so this asks for the
        // same layout that DrawText needed. Trimming is read from the layout and must be set for
        // both formats, including the compositor's, which the painter does not own.
        IDWriteTextLayout* layout = GetDrawLayout(&compositor(), format, text, 110, 32, DWRITE_TEXT_ALIGNMENT_LEADING);
        ASSERT_NE(layout, nullptr) << c.name;
        DWRITE_TRIMMING trimming{};
        ComPtr<IDWriteInlineObject> sign;
        ASSERT_TRUE(SUCCEEDED(layout->GetTrimming(&trimming, &sign))) << c.name;
        EXPECT_EQ(trimming.granularity, DWRITE_TRIMMING_GRANULARITY_CHARACTER) << c.name;
        EXPECT_GT(FindInk(pixels, rect).count, 40) << c.name;
        if (test::IsRunningUnderWine()) continue;
        EXPECT_EQ(InkOutside(pixels, rect), 0) << c.name;
    }
    // The skip is reported after the loop, so the trimming and ink checks have already run for
    // both formats under Wine. Only the check for ink outside the rectangle is left out there.
    if (test::IsRunningUnderWine()) {
        GTEST_SKIP() << "Wine's Direct2D ignores D2D1_DRAW_TEXT_OPTIONS_CLIP and its DirectWrite does not trim, so "
                        "overflowing text is drawn past its rectangle; on Windows no ink lies outside it";
    }
}

TEST_F(PainterTest, TextIsDrawnFromOneLayoutPerTextAndSize) {
    IDWriteTextFormat* format = nullptr;
    Frame([&](Painter& p) { format = p.BodyFormat(); });
    ASSERT_NE(format, nullptr);
    // The created counter is compared by difference, so the test does not depend on what it stood
    // at before.
    const LayoutCacheStats start = DrawLayoutCacheStats();
    Frame([](Painter& p) {
        p.DrawText(L"Shared name", D2D1::RectF(10, 10, 170, 42), p.BodyFormat(), kBlack, 0);
        p.DrawText(L"Shared name", D2D1::RectF(10, 10, 170, 42), p.BodyFormat(), kBlack, 0);
    });
    EXPECT_EQ(DrawLayoutCacheStats().created - start.created, 1u) << "the same text in the same place";
    const LayoutCacheStats drawn = DrawLayoutCacheStats();
    // The rectangle has moved but is still 160 by 32. A layout depends on the text, format, size
    // and alignment, not on the position, so the cached one must be used again.
    const Pixels moved = Frame([](Painter& p) {
        p.DrawText(L"Shared name", D2D1::RectF(180, 60, 340, 92), p.BodyFormat(), kBlack, 0);
    });
    EXPECT_EQ(DrawLayoutCacheStats().created, drawn.created) << "a moved rectangle of the same size";
    EXPECT_GT(FindInk(moved, D2D1::RectF(180, 60, 340, 92)).count, 20) << "drawn at the new place";
    EXPECT_EQ(InkOutside(moved, D2D1::RectF(180, 60, 340, 92)), 0);

    // One DIP wider, 161 instead of 160, could wrap or trim the text differently, so a layout of
    // its own has to be made.
    Frame([](Painter& p) { p.DrawText(L"Shared name", D2D1::RectF(10, 10, 171, 42), p.BodyFormat(), kBlack, 0); });
    EXPECT_EQ(DrawLayoutCacheStats().created, drawn.created + 1) << "a wider rectangle";
}

TEST_F(PainterTest, TextNeedsAFormatATextAndAWidth) {
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
    };
    // The window has a device and the frame has begun, so in each row a single missing thing must
    // stop the drawing: the format, the text or the width. The widths here are 50 - 50 = 0 and 50
    // - 90 = -40.
    const Case cases[] = {
        {"no format", [](Painter& p) { p.DrawText(L"Lost", D2D1::RectF(10, 10, 200, 40), nullptr, kBlack, 0); }},
        {"empty text",
         [](Painter& p) { p.DrawText(std::wstring_view(), D2D1::RectF(10, 10, 200, 40), p.BodyFormat(), kBlack, 0); }},
        {"no width", [](Painter& p) { p.DrawText(L"Lost", D2D1::RectF(50, 10, 50, 40), p.BodyFormat(), kBlack, 0); }},
        {"inverted", [](Painter& p) { p.DrawText(L"Lost", D2D1::RectF(90, 10, 50, 40), p.BodyFormat(), kBlack, 0); }},
        {"icon without format", [](Painter& p) { p.DrawIcon(L"A", D2D1::RectF(10, 10, 40, 40), kBlack, nullptr); }},
    };
    for (const Case& c : cases) {
        const Pixels pixels = Frame(c.draw);
        ASSERT_FALSE(pixels.Empty()) << c.name;
        EXPECT_EQ(FindInk(pixels, D2D1::RectF(0, 0, kWidth, kHeight)).count, 0) << c.name;
    }
}

TEST_F(PainterTest, SmallTextWrapsAtItsWidthFromItsOrigin) {
    const std::wstring text = L"Notes about this folder that run over several lines of small text";
    const Pixels pixels = Frame([&](Painter& p) { p.DrawSmallText(text, {20, 10}, 120, kBlack); });
    const InkBox ink = FindInk(pixels, D2D1::RectF(0, 0, kWidth, kHeight));
    ASSERT_GT(ink.count, 40);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.left, 24);
    // The wrapping width counts from the origin, so lines end by 20 + 120 = 140. The 2 extra
    // pixels allow for glyph edges that reach slightly past their advance.
    EXPECT_LE(ink.right, 20 + 120 + 2);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.top, 16);
    EXPECT_GT(ink.bottom - ink.top, 30) << "more than two lines";
    // DrawSmallText places its layout in the measuring cache, not in the one DrawText uses, so
    // clearing or counting the draw cache alone misses it.
    EXPECT_EQ(MeasureLayoutCacheStats().entries, 1u);
}

// ---- Icons -----------------------------------------------------------------------------------------

TEST_F(PainterTest, IconsWithAGeometryAreDrawnInTheirSquare) {
    constexpr wchar_t kFolder[] = L"\uE8B7";
    ASSERT_NE(IconGeometryForGlyph(kFolder), 0) << "the folder glyph has a built-in geometry";
    IDWriteTextFormat* icon16 = compositor().iconFormat.Get();
    ASSERT_NE(icon16, nullptr);
    // The sides of 19.2 in the table rest on this size, as 1.2 * 16 = 19.2. If the compositor's
    // icon format changed, the test would stop here instead of failing on pixels.
    ASSERT_FLOAT_EQ(icon16->GetFontSize(), 16);
    struct Case {
        const char* name;
        float scale;
        bool glyphCall;  // DrawIconGlyph instead of DrawIcon
        IDWriteTextFormat* format;
        float side;      // the square the geometry is drawn in
    };
    // With a format the side is 1.2 times its font size and the painter's scale plays no part, so
    // 16 DIPs give 19.2 at scale 2 as well. Without one it is 18 times the scale, so 36 at scale
    // 2. The rectangle of 80 by 80 is larger than any of these and does not limit them.
    const Case cases[] = {
        {"DrawIconGlyph, 16 DIP format", 1, true, nullptr, 19.2f},
        {"16 DIP format at scale 1", 1, false, icon16, 19.2f},
        {"16 DIP format at scale 2 is still capped by the format", 2, false, icon16, 19.2f},
        {"no format at scale 1", 1, false, nullptr, 18},
        {"no format at scale 2", 2, false, nullptr, 36},
    };
    const D2D1_RECT_F rect = D2D1::RectF(100, 20, 180, 100);
    for (const Case& c : cases) {
        const Pixels pixels = Frame(
            [&](Painter& p) {
                if (c.glyphCall) {
                    p.DrawIconGlyph(kFolder, rect, kBlack);
                } else {
                    p.DrawIcon(kFolder, rect, kBlack, c.format);
                }
            },
            c.scale);
        const D2D1_RECT_F square = CenteredSquare(rect, c.side);
        // Round caps and joins may reach a stroke's half width past the design box.
        const D2D1_RECT_F allowed = D2D1::RectF(square.left - 2, square.top - 2, square.right + 2, square.bottom + 2);
        const InkBox ink = FindInk(pixels, allowed);
        EXPECT_GT(ink.count, 20) << c.name;
        EXPECT_EQ(InkOutside(pixels, allowed), 0) << c.name;
        // Guards against a geometry drawn much too small, which the other checks would accept: a
        // side of 36 needs ink more than 21.6 pixels wide.
        EXPECT_GT(ink.right - ink.left + 1, c.side * 0.6f) << c.name << ": the geometry fills its square";
        EXPECT_NEAR(ink.CentreX(), 140, 3) << c.name;
    }
}

TEST_F(PainterTest, GlyphWithoutGeometryIsDrawnAsCentredText) {
    ASSERT_EQ(IconGeometryForGlyph(L"W"), 0);
    const D2D1_RECT_F rect = D2D1::RectF(100, 20, 180, 100);
    // The body format is left-aligned, yet the letter must appear in the middle, so DrawIcon has
    // to centre the text itself and not rely on the format it receives.
    const Pixels pixels = Frame([&](Painter& p) { p.DrawIcon(L"W", rect, kBlack, p.textFormats[kFormatBody].Get()); });
    const InkBox ink = FindInk(pixels, rect);
    EXPECT_GT(ink.count, 10);
    EXPECT_EQ(InkOutside(pixels, rect), 0);
    EXPECT_NEAR(ink.CentreX(), 140, 3) << "icons are centred";
    EXPECT_LT(ink.right - ink.left, 20) << "one 14 DIP letter";
}

// ---- Measuring ----------------------------------------------------------------------------------------

TEST_F(PainterTest, MeasuringWithoutFormatsUsesTheFallbackRules) {
    struct Case {
        const char* name;
        float scale;
        std::function<float(Painter&)> measure;
        float expected;
    };
    // Without formats a chip counts 12 per text unit plus 14 of padding, times the scale: six
    // units give 86, and two at 1.5 give (24 + 14) * 1.5 = 57. One unit would give 26 and is
    // raised to 28. A button's text adds nothing, which leaves 60 for padding, icon and chevron,
    // or the minimum of 32. The minimums scale too.
    const Case cases[] = {
        {"chip of an empty text", 1, [](Painter& p) { return p.MeasureChipWidth(L""); }, 0},
        {"chip of six units", 1, [](Painter& p) { return p.MeasureChipWidth(L"abcdef"); }, 86},
        {"chip of two units at 1.5", 1.5f, [](Painter& p) { return p.MeasureChipWidth(L"ab"); }, 57},
        {"chip of one unit is at least 28", 1, [](Painter& p) { return p.MeasureChipWidth(L"a"); }, 28},
        {"chip of one unit at 2", 2, [](Painter& p) { return p.MeasureChipWidth(L"a"); }, 56},
        {"button without anything", 1, [](Painter& p) { return p.MeasureButtonWidth(L"", L"", false); }, 32},
        {"button without anything at 2", 2, [](Painter& p) { return p.MeasureButtonWidth(L"", L"", false); }, 64},
        {"button with icon and chevron", 1,
         [](Painter& p) { return p.MeasureButtonWidth(L"Open", L"\uE8E5", true); }, 60},
        {"button with icon and chevron at 1.5", 1.5f,
         [](Painter& p) { return p.MeasureButtonWidth(L"", L"\uE8E5", true); }, 90},
        {"row height", 1, [](Painter& p) { return p.TextRowHeight(); }, 32},
        {"row height at 2", 2, [](Painter& p) { return p.TextRowHeight(); }, 64},
        {"small text height", 1, [](Painter& p) { return p.MeasureSmallTextHeight(L"Notes", 100); }, 0},
    };
    for (const Case& c : cases) {
        Painter painter;  // never attached: no compositor and no formats
        painter.SetScale(c.scale);
        EXPECT_FLOAT_EQ(c.measure(painter), c.expected) << c.name;
    }
}

TEST_F(PainterTest, MeasuringWithFormats) {
    Frame([](Painter&) {});
    IDWriteTextFormat* body = painter_.textFormats[kFormatBody].Get();
    IDWriteTextFormat* small = painter_.textFormats[kFormatSmall].Get();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(small, nullptr);
    const float tagWidth = CachedTextWidth(&compositor(), small, L"Work in progress");
    const float openWidth = CachedTextWidth(&compositor(), body, L"Open with");
    // Both texts must be wide enough that the minimums of 28 and 32 do not decide the results
    // below. Otherwise the sums could be wrong and still pass.
    ASSERT_GT(tagWidth, 40);
    ASSERT_GT(openWidth, 40);

    EXPECT_FLOAT_EQ(painter_.MeasureChipWidth(L"Work in progress"), std::ceil(tagWidth + 14));
    EXPECT_FLOAT_EQ(painter_.MeasureChipWidth(L"."), 28) << "at least 28";
    EXPECT_FLOAT_EQ(painter_.MeasureButtonWidth(L"Open with", L"", false), std::ceil(16 + openWidth));
    // The icon and chevron together add 44 to the padding of 16, which makes 60 before the text.
    // The sum is rounded up as a whole, so the text is not cut by a fraction.
    EXPECT_FLOAT_EQ(painter_.MeasureButtonWidth(L"Open with", L"\uE8E5", true), std::ceil(60 + openWidth));
    EXPECT_FLOAT_EQ(painter_.MeasureButtonWidth(L"", L"", false), 32);
    EXPECT_FLOAT_EQ(painter_.TextRowHeight(), 32) << "ceil(21 + 8) is below the minimum";

    const float oneLine = painter_.MeasureSmallTextHeight(L"Notes", 300);
    const float wrapped = painter_.MeasureSmallTextHeight(L"Notes about this folder that run over lines", 60);
    EXPECT_GT(oneLine, 10);
    EXPECT_LT(oneLine, 24);
    // The height is a whole number, so that rows placed below the text start on whole units.
    EXPECT_EQ(oneLine, std::ceil(oneLine));
    EXPECT_GT(wrapped, 2 * oneLine);
    EXPECT_FLOAT_EQ(painter_.MeasureSmallTextHeight(L"", 300), 0);
    EXPECT_FLOAT_EQ(painter_.MeasureSmallTextHeight(L"Notes", 0), 0);
}

TEST_F(PainterTest, RowHeightFollowsTheBodyFormatsSize) {
    // A larger text scale makes the body format 17.5 DIPs: ceil(1.5 * 17.5 + 8) = 35.
    const int32_t previous = SetTextScalePercent(125);
    Frame([](Painter&) {});
    const float height = painter_.TextRowHeight();
    // The text scale is a setting that outlives the test, so it is put back before the result is
    // checked. SetTextScalePercent returns the former percentage, which is what allows this.
    SetTextScalePercent(previous);
    EXPECT_FLOAT_EQ(height, 35);
}

TEST_F(PainterTest, FitButtonRectGrowsOnlyWhatIsTooSmall) {
    Frame([](Painter&) {});
    const float width = painter_.MeasureButtonWidth(L"Share", L"\uE72D", false);
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        D2D1_RECT_F expected;
    };
    // Height grows evenly about the middle: a rectangle from 10 to 20 has its middle at 15 and
    // becomes -1 to 31, 32 high. Width grows to the right only and the left edge stays, so a
    // button keeps its place in a row. A side that is large enough is left as it is.
    const Case cases[] = {
        {"too narrow and too low", D2D1::RectF(10, 10, 20, 20), D2D1::RectF(10, -1, 10 + width, 31)},
        {"too narrow only", D2D1::RectF(10, 0, 20, 40), D2D1::RectF(10, 0, 10 + width, 40)},
        {"too low only", D2D1::RectF(0, 50, 300, 60), D2D1::RectF(0, 39, 300, 71)},
        {"large enough", D2D1::RectF(0, 0, 300, 40), D2D1::RectF(0, 0, 300, 40)},
    };
    for (const Case& c : cases) {
        const D2D1_RECT_F fitted = painter_.FitButtonRect(c.rect, L"Share", L"\uE72D", false);
        EXPECT_FLOAT_EQ(fitted.left, c.expected.left) << c.name;
        EXPECT_FLOAT_EQ(fitted.top, c.expected.top) << c.name;
        EXPECT_FLOAT_EQ(fitted.right, c.expected.right) << c.name;
        EXPECT_FLOAT_EQ(fitted.bottom, c.expected.bottom) << c.name;
    }
}

TEST_F(PainterTest, LabelRowHighlightsTheLabelUpToItsLimit) {
    Frame([](Painter&) {}, 1.5f);
    // Measures with the title format and leading alignment, which is what the label row is
    // expected to use. A failure returns -1, and the assertion on the width then stops the test
    // before it compares against a wrong number.
    auto labelWidth = [&](std::wstring_view text, float width, float height) {
        IDWriteTextLayout* layout = GetDrawLayout(&compositor(), painter_.TitleFormat(), text, width, height, 0);
        DWRITE_TEXT_METRICS metrics{};
        if (!layout || FAILED(layout->GetMetrics(&metrics))) return -1.0f;
        return metrics.width;
    };
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        std::wstring text;
        bool hasIcon;
        float textLeft;  // where the label starts
    };
    // The distances belong to scale 1.5: the text starts 10 * 1.5 = 15 from the left edge, or 32 *
    // 1.5 = 48 with an icon. The offset case shows that they count from the rectangle's edge and
    // not from zero.
    const Case cases[] = {
        {"plain", D2D1::RectF(0, 0, 600, 48), L"Projects", false, 15},
        {"with icon", D2D1::RectF(0, 0, 600, 48), L"Projects", true, 48},
        {"offset", D2D1::RectF(100, 20, 700, 68), L"\u9879\u76EE", false, 115},
    };
    for (const Case& c : cases) {
        // The highlight must end 90, or 60 * 1.5, before the row's right edge. For the plain row
        // the limit is 510, which leaves the label 510 - 15 = 495 to be laid out in.
        const float limit = c.rect.right - 90;
        const float textWidth = labelWidth(c.text, limit - c.textLeft, c.rect.bottom - c.rect.top);
        ASSERT_GT(textWidth, 0) << c.name;
        const D2D1_RECT_F row = painter_.LayoutLabelRow(c.rect, c.text, c.hasIcon);
        EXPECT_FLOAT_EQ(row.left, c.rect.left + 3) << c.name;
        EXPECT_FLOAT_EQ(row.top, c.rect.top + 4.5f) << c.name;
        EXPECT_FLOAT_EQ(row.bottom, c.rect.bottom - 4.5f) << c.name;
        // The highlight wraps the label instead of filling the row: it ends 8 * 1.5 = 12 after the
        // measured text, as long as that stays within the limit.
        EXPECT_FLOAT_EQ(row.right, c.textLeft + textWidth + 12) << c.name;
    }

    // Whether DirectWrite breaks the word or not, no line of it is narrower than one letter, and one
    // letter with the padding passes the limit of 40.
    const D2D1_RECT_F wide = painter_.LayoutLabelRow(D2D1::RectF(0, 0, 130, 48), L"WWWWWWWWWWWW", false);
    EXPECT_FLOAT_EQ(wide.right, 130 - 90) << "held at the limit";
    const D2D1_RECT_F empty = painter_.LayoutLabelRow(D2D1::RectF(0, 0, 600, 48), L"", false);
    EXPECT_FLOAT_EQ(empty.right, 15 + 12) << "an empty label keeps its padding";
    // The limit here is 60 - 90 = -30, left of where the label starts after its icon. The start at
    // 48 wins, so the highlight keeps a positive width.
    const D2D1_RECT_F cramped = painter_.LayoutLabelRow(D2D1::RectF(0, 0, 60, 48), L"Projects", true);
    EXPECT_FLOAT_EQ(cramped.right, 48) << "never left of the label's start";
}

}  // namespace
}  // namespace quorl::ui::fluent
