// The type chip's label on its pill, the one-line item name with its dimmed extension and match
// marks, and the overlays of a thumbnail, drawn into a real window's compositor and read back.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "ui/view_model/file_kind.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/renderer/badges_and_chips.h"
#include "ui/renderer/text_fitting.h"
#include "ui/view_model/row_name_line.h"
#include "ui/graphics/search_highlight.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

using quorl::test::kTestAccent;

// Paints single pieces of item text and thumbnail overlays through MainRenderer into a test
// window, reads the pixels back and judges them by colour and position. The window, COM apartment
// and preview caches are shared by the suite, while each test gets its own renderer and theme.
// Paint clears to the theme background, binds the brushes, runs the test's drawing code and
// returns the pixels. FindInk then reduces a region to the bounding box and count of the pixels
// that match a colour rule, which keeps most checks independent of exact glyph shapes.
int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
int Red(uint32_t p) { return Channel(p, 16); }
int Green(uint32_t p) { return Channel(p, 8); }
int Blue(uint32_t p) { return Channel(p, 0); }
// Integer brightness from 0 to 255: the weights add up to 10000, so white gives 255 and grey keeps
// its own value. Green counts most; pure red comes to only 54.
int Luma(uint32_t p) { return (Red(p) * 2126 + Green(p) * 7152 + Blue(p) * 722) / 10000; }

// Takes 0xRRGGBB. Any higher byte is ignored, and opacity comes from `alpha` alone.
D2D1_COLOR_F FromRgb(uint32_t rgb, float alpha) {
    return D2D1::ColorF(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha);
}

using quorl::test::ToRgb;

// `top` at `alpha` over the opaque colour `under`, as 0xRRGGBB.
uint32_t Over(const D2D1_COLOR_F& top, float alpha, const D2D1_COLOR_F& under) {
    // Ordinary blending with straight alpha, used to predict what a translucent fill should look
    // like. Black at 0.6 over white gives 0.4 per channel, or 0x666666. The alpha stored in `top`
    // is not used, so callers pass it separately.
    return ToRgb(D2D1::ColorF(top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
                              top.b * alpha + under.b * (1 - alpha)));
}

// The box of the pixels in [left, right) x [top, bottom) that satisfy `ink`; right < 0 when none.
struct ItemTextDrawingInkBox {
    // The start values lie outside any real picture, so the first matching pixel replaces all
    // four. Check Empty() before using the edges, because they mean nothing without a match.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int count = 0;
    bool Empty() const { return count == 0; }
};
// The search area excludes `right` and `bottom`, but the box returned includes its last column and
// row, so its width is right - left + 1. The area is not clipped to the picture; callers keep it
// within kWidth x kHeight.
ItemTextDrawingInkBox FindInk(const test::Pixels& p, int left, int top, int right, int bottom,
               const std::function<bool(uint32_t)>& ink) {
    ItemTextDrawingInkBox box;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!ink(p.At(x, y))) continue;
            ++box.count;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

class ItemTextDrawingTest : public testing::Test {
protected:
    // Creating a window and its device is done once for the suite. The COM apartment comes first
    // and is released last, so that it outlives the objects made inside it.
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<test::RenderWindow>(kWidth, kHeight);
        services_ = std::make_unique<PreviewCacheBundle>();
    }
    static void TearDownTestSuite() {
        services_.reset();
        window_.reset();
        com_.reset();
    }
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, which is why that
        // checks renderer_ for null.
        ASSERT_TRUE(window_ && window_->Ready()) << (window_ ? window_->Compositor().lastError : std::wstring());
        // Fixes the language so that texts do not depend on the machine running the tests.
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        renderer_ = std::make_unique<MainRenderer>(*services_);
        // At scale 1 one layout unit is one pixel, which the literal coordinates in the tests
        // depend on.
        renderer_->SetDpiScale(1.0f);
        renderer_->AttachCompositor(&window_->Compositor());
        theme_ = BuildTheme(false, kTestAccent);
    }
    void TearDown() override {
        // The compositor belongs to the shared window and outlives this renderer, so the link is
        // cut before the renderer goes away.
        if (renderer_) renderer_->AttachCompositor(nullptr);
    }

    // Each call starts from a cleared surface, so two results can be compared pixel by pixel. A
    // failed draw is reported without ending the test, and the read-back still takes place.
    test::Pixels Paint(const std::function<void(ID2D1DeviceContext*)>& draw) {
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(theme_.background);
            // The brushes are bound inside the draw call and before the test's own code, since the
            // renderer draws with them.
            renderer_->BindThemeBrushes(theme_);
            draw(dc);
        });
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        return window_->ReadBack();
    }

    void Fill(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour) {
        ComPtr<ID2D1SolidColorBrush> brush;
        dc->CreateSolidColorBrush(colour, &brush);
        if (brush) dc->FillRectangle(rect, brush.Get());
    }

    Compositor& compositor() { return window_->Compositor(); }
    // Measures with secondaryFormat, the format the tests take item names to be drawn in;
    // positions such as the end of a name's stem are derived from it.
    float Width(const std::wstring& text) {
        return MeasureTextWidthCached(compositor().dwriteFactory.Get(), compositor().secondaryFormat.Get(), text);
    }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    // Static because SetUpTestSuite runs before any fixture object exists; `inline` allows the
    // definition inside the class.
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
    static inline std::unique_ptr<PreviewCacheBundle> services_;
    std::unique_ptr<MainRenderer> renderer_;
    Theme theme_{};
};

// The type pill of report.xlsx in a light details row at cell x 40, row 20..54: the label's pill as
// the row painter draws it (kind colour at 9 %, its outline at 20 %, the text at 70 % of the kind
// colour), with the label centred on it.
TEST_F(ItemTextDrawingTest, TheXlsxChipHoldsItsLabelCentredInTheKindColour) {
    const std::wstring label = TypeChipText(L"report.xlsx", false);
    ASSERT_EQ(label, L"XLSX");
    const uint32_t kind = KindColorForExtension(label);
    ASSERT_EQ(kind, 0x16A34Au);
    const float s = renderer_->scale;
    // The width returned for a chip includes 6 units that are not part of the pill, so they are
    // taken off when the pill is built below.
    const float labelWidth = renderer_->TypeChipWidth(label) * s;
    // Centres a 17 pixel pill in the row and snaps it to a whole pixel: (20 + 54 - 17) / 2 is
    // 28.5, which rounds to 29, so the pill covers y 29 to 46. Without the rounding its edges
    // would blur across two rows.
    const float top = std::round((20 + 54 - 17 * s) / 2);
    const D2D1_RECT_F pill = D2D1::RectF(40, top, 40 + labelWidth - 6 * s, top + 17 * s);
    const D2D1_COLOR_F c = FromRgb(kind, 1.0f);
    // 0x16A34A is (22, 163, 74), so the label colour comes to about (15, 114, 52).
    const D2D1_COLOR_F text = D2D1::ColorF(0.7f * c.r, 0.7f * c.g, 0.7f * c.b, 1.0f);
    const test::Pixels p = Paint([&](ID2D1DeviceContext* dc) {
        ComPtr<ID2D1SolidColorBrush> brush;
        // An ASSERT inside this lambda leaves only the lambda; the rest of the test still runs.
        ASSERT_TRUE(SUCCEEDED(dc->CreateSolidColorBrush(FromRgb(kind, 0.09f), &brush)));
        dc->FillRoundedRectangle(D2D1::RoundedRect(pill, 4 * s, 4 * s), brush.Get());
        brush->SetColor(FromRgb(kind, 0.2f));
        // Moving the outline in by half a pixel puts the 1 pixel stroke on whole pixels inside the
        // pill. The corner radius shrinks by the same half, so that it stays parallel to the fill.
        const D2D1_RECT_F outline =
            D2D1::RectF(pill.left + 0.5f, pill.top + 0.5f, pill.right - 0.5f, pill.bottom - 0.5f);
        dc->DrawRoundedRectangle(D2D1::RoundedRect(outline, 4 * s - 0.5f, 4 * s - 0.5f), brush.Get(), 1.0f);
        renderer_->DrawChipText(dc, label, pill, text, theme_);
    });
    // The pill's own colour: the background under 9 % of the kind colour.
    const uint32_t fill = p.At(static_cast<int>(pill.left) + 3, static_cast<int>(pill.bottom) - 3);
    EXPECT_TRUE(test::NearRgb(fill, Over(c, 0.09f, theme_.background), 3)) << std::hex << fill;
    // The label's ink: clearly darker than the fill, green, inside the pill, centred on it.
    const auto ink = [&](uint32_t pixel) { return Luma(pixel) < Luma(fill) - 60; };
    const ItemTextDrawingInkBox box = FindInk(p, 0, 0, kWidth, kHeight, ink);
    ASSERT_FALSE(box.Empty()) << "the label is drawn";
    EXPECT_GE(box.left, static_cast<int>(pill.left) + 2);
    EXPECT_LE(box.right, static_cast<int>(pill.right) - 2);
    EXPECT_GE(box.top, static_cast<int>(pill.top));
    EXPECT_LE(box.bottom, static_cast<int>(pill.bottom));
    const float leftMargin = box.left - pill.left;
    // box.right is the last inked column, so its outer edge is one further on. Without the + 1 the
    // right margin would come out a pixel too wide.
    const float rightMargin = pill.right - (box.right + 1);
    EXPECT_NEAR(leftMargin, rightMargin, 2.0f) << "centred across";
    EXPECT_NEAR(box.top - pill.top, pill.bottom - (box.bottom + 1), 2.5f) << "centred down";
    // A stricter threshold leaves out the soft glyph edges, where the text colour is mixed with
    // the fill.
    const ItemTextDrawingInkBox darkest = FindInk(p, box.left, box.top, box.right + 1, box.bottom + 1,
                                   [&](uint32_t pixel) { return Luma(pixel) < Luma(fill) - 120; });
    ASSERT_FALSE(darkest.Empty());
    const uint32_t core = p.At(darkest.left, darkest.top);
    EXPECT_GT(Green(core), Red(core) + 20) << std::hex << core;
    EXPECT_GT(Green(core), Blue(core)) << std::hex << core;
    // A pill for the widest label holds it too: every chip is as wide as one for "XLSX" or wider.
    EXPECT_GE(renderer_->TypeChipWidth(L"MD"), renderer_->TypeChipWidth(label));
}

TEST_F(ItemTextDrawingTest, AChipWithoutTextDrawsNothing) {
    const test::Pixels p = Paint([&](ID2D1DeviceContext* dc) {
        // Neither call may leave a mark: the first has a box but no text, the second has text but
        // no device context and must simply return. Their boxes do not overlap, and the text
        // colour is black, so stray ink would fall well below the luma limit of 200.
        renderer_->DrawChipText(dc, L"", D2D1::RectF(10, 10, 100, 40), D2D1::ColorF(0, 0, 0), theme_);
        renderer_->DrawChipText(nullptr, L"XLSX", D2D1::RectF(10, 50, 100, 80), D2D1::ColorF(0, 0, 0), theme_);
    });
    EXPECT_TRUE(FindInk(p, 0, 0, kWidth, kHeight, [](uint32_t pixel) { return Luma(pixel) < 200; }).Empty());
}

TEST_F(ItemTextDrawingTest, AnItemNameDimsItsExtensionWhenAsked) {
    Theme named = theme_;
    // Red text makes coverage readable from the green channel: the more a pixel mixes with the
    // light background, the more green it has.
    named.text = D2D1::ColorF(0.8f, 0.0f, 0.0f, 1.0f);
    const std::wstring name = L"notes.txt";
    const float x = 20, y = 20, height = 30;
    const float stem = Width(L"notes");
    // Both flags start as true, the opposite of what is expected, so the checks below prove that
    // the calls really reported an uncut name.
    bool cutPlain = true;
    bool cutDimmed = true;
    const test::Pixels plain = Paint([&](ID2D1DeviceContext*) {
        cutPlain = renderer_->DrawItemName(name, x, y, 200, height, named, {}, false);
    });
    const test::Pixels dimmed = Paint([&](ID2D1DeviceContext*) {
        cutDimmed = renderer_->DrawItemName(name, x, y, 200, height, named, {}, true);
    });
    EXPECT_FALSE(cutPlain);
    EXPECT_FALSE(cutDimmed);
    const auto redInk = [](uint32_t pixel) { return Red(pixel) > Green(pixel) + 60; };
    // The column where the stem ends and the dot begins. The searches stop before split - 1 and
    // resume at split + 1, so that soft edges at the border count for neither side.
    const int split = static_cast<int>(x + stem);
    const ItemTextDrawingInkBox stemPlain = FindInk(plain, static_cast<int>(x), 0, split - 1, kHeight, redInk);
    const ItemTextDrawingInkBox stemDimmed = FindInk(dimmed, static_cast<int>(x), 0, split - 1, kHeight, redInk);
    ASSERT_FALSE(stemPlain.Empty()) << "the name is drawn in the theme's colour 1";
    EXPECT_EQ(stemPlain.count, stemDimmed.count) << "the stem is the same";
    // The extension in the dimmed drawing is lighter: fewer strongly inked pixels.
    const auto strong = [](uint32_t pixel) { return Green(pixel) < 90 && Red(pixel) > 150; };
    const ItemTextDrawingInkBox extPlain = FindInk(plain, split + 1, 0, kWidth, kHeight, strong);
    const ItemTextDrawingInkBox extDimmed = FindInk(dimmed, split + 1, 0, kWidth, kHeight, strong);
    ASSERT_FALSE(extPlain.Empty());
    // Asks for less than half the strong pixels rather than none, which leaves room for
    // differences in glyph rendering.
    EXPECT_LT(extDimmed.count * 2, extPlain.count) << extDimmed.count << " of " << extPlain.count;
    EXPECT_FALSE(FindInk(dimmed, split + 1, 0, kWidth, kHeight, redInk).Empty()) << "but still drawn";
}

TEST_F(ItemTextDrawingTest, NoDimmingForALeadingDotALongExtensionOrAnEllipsisAfterTheDot) {
    // Exactly wide enough for the shortened text, with half a pixel to spare against rounding. The
    // cut then falls after the dot, so what follows the dot is no longer the real extension.
    const float cut = Width(L"my.no\u2026") + 0.5f;
    // Confirms the premise of the third case first: if the name were shortened elsewhere, the
    // comparison below would be testing something different.
    ASSERT_EQ(FitNameWithHighlights(&compositor(), compositor().secondaryFormat.Get(), L"my.notebook", cut, {}, 1.0f),
              L"my.no\u2026");
    struct Case {
        const wchar_t* name;
        float width;
    };
    const Case cases[] = {{L".profile", 200}, {L"file.extension", 200}, {L"my.notebook", cut}};
    for (const Case& c : cases) {
        const auto draw = [&](bool dim) {
            return Paint(
                [&](ID2D1DeviceContext*) { renderer_->DrawItemName(c.name, 20, 20, c.width, 30, theme_, {}, dim); });
        };
        const test::Pixels plain = draw(false);
        const test::Pixels dimmed = draw(true);
        // The pictures must match byte for byte, so a single dimmed pixel fails the case. Copying
        // the wide name into a narrow string for the message works because these names are plain
        // ASCII.
        EXPECT_EQ(plain.bgra, dimmed.bgra) << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST_F(ItemTextDrawingTest, ANameThatDoesNotFitIsCutInsideItsBox) {
    const std::wstring name = L"quarterly report of the regional offices.docx";
    bool cut = false;
    const test::Pixels p = Paint([&](ID2D1DeviceContext*) {
        cut = renderer_->DrawItemName(name, 20, 20, 120, 30, theme_, {}, true);
    });
    EXPECT_TRUE(cut);
    const ItemTextDrawingInkBox box = FindInk(p, 0, 0, kWidth, kHeight, [](uint32_t pixel) { return Luma(pixel) < 160; });
    ASSERT_FALSE(box.Empty());
    // The name's box runs from x 20 to 20 + 120 = 140.
    EXPECT_LE(box.right, 140);
    // An empty name has nothing to cut and so reports false. It is called outside Paint because
    // only the answer matters here.
    EXPECT_FALSE(renderer_->DrawItemName(std::wstring(), 20, 20, 120, 30, theme_, {}, false));
    // In a box 1 pixel wide not even the ellipsis fits. The name then counts as cut although
    // nothing at all is drawn, so a caller can still tell that the user does not see it.
    bool narrow = false;
    const test::Pixels none = Paint([&](ID2D1DeviceContext*) {
        narrow = renderer_->DrawItemName(name, 20, 20, 1, 30, theme_, {}, false);
    });
    EXPECT_TRUE(narrow) << "not shown whole";
    EXPECT_TRUE(FindInk(none, 0, 0, kWidth, kHeight, [](uint32_t pixel) { return Luma(pixel) < 200; }).Empty());
}

TEST_F(ItemTextDrawingTest, MatchesAreMarkedBehindTheName) {
    const HighlightColours colours = HighlightColoursFor(theme_);
    // The box over the background at its own alpha.
    const uint32_t box = Over(colours.box, colours.box.a, theme_.background);
    // The mark has to differ from the background by more than 8, while `marked` accepts a
    // difference of 4, so bare background cannot pass for a mark.
    ASSERT_FALSE(test::NearRgb(box, ToRgb(theme_.background), 8));
    const auto marked = [&](uint32_t pixel) { return test::NearRgb(pixel, box, 4); };
    const test::Pixels plain =
        Paint([&](ID2D1DeviceContext*) { renderer_->DrawItemName(L"notes.txt", 20, 20, 200, 30, theme_, {}, false); });
    const test::Pixels highlighted = Paint([&](ID2D1DeviceContext*) {
        // The range covers the five characters of "notes" and leaves out the extension.
        renderer_->DrawItemName(L"notes.txt", 20, 20, 200, 30, theme_, {{0, 5}}, false);
    });
    // The control picture: without a match, no soft glyph edge happens to have the colour of the
    // mark.
    EXPECT_TRUE(FindInk(plain, 0, 0, kWidth, kHeight, marked).Empty());
    const ItemTextDrawingInkBox marks = FindInk(highlighted, 0, 0, kWidth, kHeight, marked);
    ASSERT_FALSE(marks.Empty()) << "the match's box is drawn";
    EXPECT_GE(marks.left, 20);
    // Twelve pixels beyond the measured text are allowed, so the mark may reach a little past its
    // last letter.
    EXPECT_LT(marks.right, 20 + static_cast<int>(Width(L"notes")) + 12) << "behind the matched part only";
}

TEST_F(ItemTextDrawingTest, AVideoThumbnailGetsItsDarkBadgeWithGlyphAndDuration) {
    const D2D1_RECT_F image = D2D1::RectF(20, 20, 220, 170);
    RowPresentation row;
    row.name = L"clip.mp4";
    const test::Pixels p = Paint([&](ID2D1DeviceContext* dc) {
        // A white thumbnail makes the badge's darkness easy to predict: black at 60 % leaves 255 *
        // 0.4 = 102, or 0x66, in each channel.
        Fill(dc, image, D2D1::ColorF(1, 1, 1));
        renderer_->DrawTypeBadge(row, image, 200, 59499, theme_);
    });
    // Badge 28..80.4 x 142..162: black at 60 % over white.
    EXPECT_TRUE(test::NearRgb(p.At(30, 152), 0x666666, 6)) << std::hex << p.At(30, 152);
    EXPECT_TRUE(test::NearRgb(p.At(78, 152), 0x666666, 6)) << std::hex << p.At(78, 152);
    EXPECT_TRUE(test::NearRgb(p.At(84, 152), 0xFFFFFF, 2)) << "nothing right of the badge";
    EXPECT_TRUE(test::NearRgb(p.At(30, 139), 0xFFFFFF, 2)) << "nothing above it";
    // The image itself is white too, so both searches below must stay strictly inside the badge,
    // or they would count the picture as glyphs.
    const auto white = [](uint32_t pixel) { return Luma(pixel) > 200; };
    EXPECT_FALSE(FindInk(p, 35, 148, 41, 156, white).Empty()) << "the play glyph";
    const ItemTextDrawingInkBox digits = FindInk(p, 47, 143, 80, 161, white);
    // Counts bright pixels to show that a text is there; it does not read the digits.
    EXPECT_GT(digits.count, 20) << "the duration";
    // The badge has a luma of 102. Painted twice it would drop to about 41, which this check would
    // catch.
    EXPECT_TRUE(FindInk(p, 0, 0, kWidth, kHeight, [](uint32_t pixel) { return Luma(pixel) < 80; }).Empty())
        << "nothing darker than the badge";

    // Same image, size and duration as before, with the name as the one difference, so the missing
    // overlay is down to the file type.
    const test::Pixels program = Paint([&](ID2D1DeviceContext* dc) {
        Fill(dc, image, D2D1::ColorF(1, 1, 1));
        row.name = L"setup.exe";
        renderer_->DrawTypeBadge(row, image, 200, 59499, theme_);
    });
    // With a limit of 250 even a faint overlay on the white image would show. The search keeps to
    // the image because the background around it need not be that bright.
    EXPECT_TRUE(FindInk(program, 20, 20, 220, 170, [](uint32_t pixel) { return Luma(pixel) < 250; }).Empty())
        << "programs get no overlays";
}

TEST_F(ItemTextDrawingTest, AnApplicationIconSitsOnItsPlateInTheLowerRightCorner) {
    const D2D1_RECT_F image = D2D1::RectF(20, 20, 220, 170);
    RowPresentation row;
    row.name = L"notes.txt";
    const test::Pixels p = Paint([&](ID2D1DeviceContext* dc) {
        Fill(dc, image, D2D1::ColorF(0.5f, 0.5f, 0.5f));
        // Opaque red in the B8G8R8A8 layout, where a 32-bit value reads 0xAARRGGBB. At full alpha
        // the premultiplied and plain colours are the same.
        std::vector<uint32_t> red(40 * 40, 0xFFFF0000u);
        ComPtr<ID2D1Bitmap> icon;
        const D2D1_BITMAP_PROPERTIES properties =
            D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
        // The fourth argument is the length of one row in bytes: 40 pixels of 4 bytes each.
        ASSERT_TRUE(SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(40, 40), red.data(), 40 * 4, properties, &icon)));
        renderer_->DrawTypeBadge(row, image, 200, 0, theme_, AppIconPlate{icon.Get(), false});
    });
    // Icon 172..212 x 122..162 in red; the plate 2 pixels around it in the background colour.
    EXPECT_TRUE(test::NearRgb(p.At(192, 142), 0xFF0000, 4)) << std::hex << p.At(192, 142);
    // One pixel in from the icon's upper left corner is still red, so the icon fills its square
    // right into the corner.
    EXPECT_TRUE(test::NearRgb(p.At(173, 123), 0xFF0000, 4));
    // The plate lets 4 % of the picture through, so the expected colour mixes the theme background
    // with the mid grey.
    const uint32_t plate = Over(theme_.background, 0.96f, D2D1::ColorF(0.5f, 0.5f, 0.5f));
    // With its 2 pixel rim the plate begins at x 170 and y 120. Column 171 and row 121 therefore
    // fall on the rim, between the grey image and the red icon.
    EXPECT_TRUE(test::NearRgb(p.At(171, 142), plate, 3)) << std::hex << p.At(171, 142);
    EXPECT_TRUE(test::NearRgb(p.At(192, 121), plate, 3)) << std::hex << p.At(192, 121);
    EXPECT_TRUE(test::NearRgb(p.At(160, 142), 0x808080, 3)) << "the image left of the plate";
    // A point far from the corner, to show that the rest of the picture is left as it was.
    EXPECT_TRUE(test::NearRgb(p.At(150, 60), 0x808080, 3));
}

}  // namespace
}  // namespace quorl::ui
