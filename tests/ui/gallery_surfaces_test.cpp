// The gallery's pages of the rendering helpers, read back as pixels: the popup frame is opaque where the
// compositor presents without composition and has a rounded border, the cards have their fill and border and
// no shadow where there is none to draw, the tab's band lies inside its outline, and the name row marks
// "Report" in "Annual Report.pdf" with a box and an underline.

#include "tests/ui/gallery_surfaces.h"

#include "tests/support/render_harness.h"
#include "tests/support/wine.h"
#include "ui/graphics/card_colors.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/search_highlight.h"
#include "ui/graphics/text_hit_test.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/highlight_terms.h"
#include "tests/support/frame_colours.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>
#include <string>

namespace quorl::test::gallery {
namespace {

using quorl::test::kTestAccent;

using quorl::test::ToRgb;

// `top` laid over the opaque `bottom` with its alpha.
D2D1_COLOR_F Over(const D2D1_COLOR_F& top, const D2D1_COLOR_F& bottom) {
    const float a = top.a;
    return D2D1_COLOR_F{top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a),
                        1};
}

struct Appearance {
    const char* name;
    bool dark;
    float scale;
};
constexpr Appearance kAppearances[] = {
    {"light at 1.0", false, 1.0f}, {"dark at 1.0", true, 1.0f}, {"light at 1.5", false, 1.5f}, {"dark at 1.5", true, 1.5f}};

int Round(float v) { return static_cast<int>(std::lround(v)); }

// Each page and scale keeps its window for the whole suite, made at its page's size. The windows share one
// device, so a further window costs little; resizing one window from page to page instead made this the
// slowest program of the suite whenever other programs kept the machine busy.
class GallerySurfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { com_ = new ComApartment(); }
    static void TearDownTestSuite() {
        for (auto& [key, window] : windows_) delete window;
        windows_.clear();
        delete com_;
        com_ = nullptr;
    }

    // The window of the page at the scale; null (with a failure recorded) when it has no compositor.
    static RenderWindow* Window(float scale, D2D1_SIZE_F page) {
        const int width = Round(page.width * scale);
        const int height = Round(page.height * scale);
        RenderWindow*& window = windows_[{width, height}];
        if (!window) window = new RenderWindow(width, height, scale);
        if (!window->Ready()) {
            ADD_FAILURE() << "no compositor: " << std::string(window->Compositor().lastError.begin(),
                                                              window->Compositor().lastError.end());
            return nullptr;
        }
        return window;
    }

    // The pixels of one page drawn with the window's device context over the theme's background.
    static Pixels Page(RenderWindow& window, const ui::Theme& theme,
                       const std::function<void(ID2D1DeviceContext*)>& draw) {
        EXPECT_HRESULT_SUCCEEDED(window.Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(theme.background);
            draw(dc);
        }));
        return window.ReadBack();
    }

private:
    static inline ComApartment* com_ = nullptr;
    static inline std::map<std::pair<int, int>, RenderWindow*> windows_;
};

// Keeps a copy of every presented frame for the scope, so that a test reads what was presented.
class FrameCopyScope {
public:
    FrameCopyScope() : kept_(ui::FrameCopyEnabled()) { ui::SetFrameCopyEnabled(true); }
    ~FrameCopyScope() { ui::SetFrameCopyEnabled(kept_); }
    FrameCopyScope(const FrameCopyScope&) = delete;
    FrameCopyScope& operator=(const FrameCopyScope&) = delete;

private:
    bool kept_;
};

TEST_F(GallerySurfaceTest, PopupFrameIsOpaqueWithARoundedBorder) {
    const FrameCopyScope frameCopy;
    for (const Appearance& a : kAppearances) {
        SCOPED_TRACE(a.name);
        RenderWindow* const shown = Window(a.scale, kPopupPageSize);
        ASSERT_NE(shown, nullptr);
        RenderWindow& window = *shown;
        ui::Compositor& compositor = window.Compositor();
        const ui::Theme theme = ui::BuildTheme(a.dark, kTestAccent);
        ui::fluent::Painter painter;
        BeginPopupFrame(compositor, painter, theme, a.dark, a.scale);
        compositor.EndPopupDraw();
        ASSERT_FALSE(compositor.deviceLost);
        const Pixels pixels = ReadBitmap(compositor.deviceContext.Get(), compositor.frameCopy.Get());
        ASSERT_FALSE(pixels.Empty()) << "nothing was presented";

        // The backdrop was reported as accepted, yet only composition shows it: otherwise the background is
        // the theme's own colour, not one darkened by a partial alpha.
        const float alpha = ui::PopupBackgroundAlpha(a.dark, false, true, compositor.usesComposition);
        D2D1_COLOR_F background = theme.background;
        background.r *= alpha;
        background.g *= alpha;
        background.b *= alpha;
        if (!compositor.usesComposition) {
            EXPECT_FLOAT_EQ(alpha, 1.0f);
        }
        const uint32_t fill = ToRgb(background);
        const int bottomRow = pixels.height - 1;
        const int middleRow = pixels.height / 2;
        EXPECT_TRUE(NearRgb(pixels.At(pixels.width - 20, bottomRow - 20), fill, 2)) << std::hex << pixels.At(pixels.width - 20, bottomRow - 20);

        // The border runs along every edge and turns at each corner on a 12-DIP radius: the corner pixel itself
        // is background, the arc's point at 45 degrees is border, and a straight edge starts only some way
        // down the side.
        auto isBorder = [&](int x, int y) { return !NearRgb(pixels.At(x, y), fill, 6); };
        EXPECT_TRUE(isBorder(0, middleRow));
        EXPECT_TRUE(isBorder(pixels.width - 1, middleRow));
        EXPECT_TRUE(isBorder(pixels.width / 2, 0));
        EXPECT_TRUE(isBorder(pixels.width / 2, bottomRow));
        const float radius = 12 * a.scale;
        const int diagonal = static_cast<int>(radius - (radius - 0.5f) / std::sqrt(2.0f));
        for (const auto& [x, y, dx, dy] : {std::array<int, 4>{0, 0, 1, 1}, {pixels.width - 1, 0, -1, 1},
                                           {0, bottomRow, 1, -1}, {pixels.width - 1, bottomRow, -1, -1}}) {
            SCOPED_TRACE(testing::Message() << "corner " << x << "," << y);
            // Along the diagonal the corner stays background up to the arc, which crosses it near its
            // 45-degree point (within a pixel either way, as the arc may pass between two diagonal pixels).
            for (int k = 0; k < diagonal - 1; ++k) EXPECT_FALSE(isBorder(x + dx * k, y + dy * k)) << "diagonal " << k;
            bool arcNearDiagonal = false;
            for (int i = diagonal - 1; i <= diagonal + 1; ++i) {
                for (int j = diagonal - 1; j <= diagonal + 1; ++j) arcNearDiagonal |= isBorder(x + dx * i, y + dy * j);
            }
            EXPECT_TRUE(arcNearDiagonal);
            int firstOnEdge = -1;
            for (int step = 0; step < pixels.height / 2 && firstOnEdge < 0; ++step) {
                if (isBorder(x, y + dy * step)) firstOnEdge = step;
            }
            EXPECT_GE(firstOnEdge, static_cast<int>(radius * 0.4f));
            EXPECT_LE(firstOnEdge, static_cast<int>(radius) + 1);
        }
    }
}

TEST_F(GallerySurfaceTest, CardsHaveFillAndBorderAndNoShadowWhereNoneIsDrawn) {
    for (const Appearance& a : kAppearances) {
        SCOPED_TRACE(a.name);
        RenderWindow* const shown = Window(a.scale, kCardsPageSize);
        ASSERT_NE(shown, nullptr);
        RenderWindow& window = *shown;
        const ui::Theme theme = ui::BuildTheme(a.dark, kTestAccent);
        const ui::CardColors colours = ui::MakeCardColors(theme, false);
        const Pixels pixels = Page(window, theme, [&](ID2D1DeviceContext* dc) { DrawCards(dc, theme, a.scale); });
        ASSERT_FALSE(pixels.Empty());
        const CardsLayout layout = CardsLayoutFor(a.scale);
        const uint32_t background = ToRgb(theme.background);
        const uint32_t border = ToRgb(Over(colours.border, colours.fill));
        ASSERT_NE(border, ToRgb(colours.fill));
        struct Card {
            const char* name;
            D2D1_RECT_F rect;
            bool raised;
        };
        for (const Card& card : {Card{"flat", layout.flat, false}, Card{"raised", layout.raised, true}}) {
            SCOPED_TRACE(card.name);
            const int midX = Round((card.rect.left + card.rect.right) / 2);
            const int midY = Round((card.rect.top + card.rect.bottom) / 2);
            EXPECT_TRUE(NearRgb(pixels.At(midX, midY), ToRgb(colours.fill), 2)) << "an opaque fill";
            EXPECT_TRUE(NearRgb(pixels.At(Round(card.rect.left), midY), border, 4)) << std::hex << pixels.At(Round(card.rect.left), midY);
            EXPECT_TRUE(NearRgb(pixels.At(midX, Round(card.rect.top)), border, 4));
            EXPECT_TRUE(NearRgb(pixels.At(midX, Round(card.rect.bottom) - 1), border, 4));

            // Below and beside the card, where a shadow would fall.
            int shadowed = 0;
            for (int dy = 1; dy <= Round(12 * a.scale); ++dy) {
                if (!NearRgb(pixels.At(midX, Round(card.rect.bottom) + dy), background, 2)) ++shadowed;
            }
            if (!card.raised) {
                EXPECT_EQ(shadowed, 0) << "a flat card casts no shadow";
            } else if (IsRunningUnderWine()) {
                EXPECT_EQ(shadowed, 0) << "Wine's command lists record nothing, so the shadow shape is empty";
            } else {
                EXPECT_GT(shadowed, 0) << "the raised card's shadow";
            }
        }
    }
}

TEST_F(GallerySurfaceTest, FlaredTabCarriesItsBandInsideTheOutline) {
    for (const Appearance& a : kAppearances) {
        SCOPED_TRACE(a.name);
        RenderWindow* const shown = Window(a.scale, kTabPageSize);
        ASSERT_NE(shown, nullptr);
        RenderWindow& window = *shown;
        const ui::Theme theme = ui::BuildTheme(a.dark, kTestAccent);
        const Pixels pixels = Page(window, theme, [&](ID2D1DeviceContext* dc) { DrawFlaredTab(dc, theme, a.scale); });
        ASSERT_FALSE(pixels.Empty());
        const TabLayout layout = TabLayoutFor(a.scale);
        const uint32_t background = ToRgb(theme.background);
        const uint32_t tab = ToRgb(Over(theme.cardBackground, theme.background));
        const uint32_t band = ToRgb(theme.accent);
        ASSERT_NE(tab, background);
        const D2D1_RECT_F& r = layout.tab;
        const int midX = Round((r.left + r.right) / 2);
        const int top = Round(r.top);
        const int bandRows = Round(layout.band);
        for (int y = top; y < top + bandRows; ++y) EXPECT_TRUE(NearRgb(pixels.At(midX, y), band, 2)) << "band row " << y;
        EXPECT_TRUE(NearRgb(pixels.At(midX, top + bandRows + 1), tab, 2)) << "under the band";
        EXPECT_TRUE(NearRgb(pixels.At(midX, top - 1), background, 2)) << "above the tab";
        // The band follows the rounded corner: its first pixel is outside the outline, a few pixels in it is
        // painted.
        EXPECT_TRUE(NearRgb(pixels.At(Round(r.left), top), background, 8)) << "the rounded corner";
        EXPECT_TRUE(NearRgb(pixels.At(Round(r.left + layout.topRadius), top), band, 8)) << "the band past the corner";
        // The bottom flares out beyond the sides.
        const int flareY = Round(r.bottom) - 1;
        EXPECT_TRUE(NearRgb(pixels.At(Round(r.left) - 2, flareY), tab, 24)) << "the left flare";
        EXPECT_TRUE(NearRgb(pixels.At(Round(r.right) + 1, flareY), tab, 24)) << "the right flare";
        EXPECT_TRUE(NearRgb(pixels.At(Round(r.left) - 2, Round(r.top + 12 * a.scale)), background, 2)) << "beside the tab";
    }
}

TEST_F(GallerySurfaceTest, NameRowMarksReportWithBoxAndUnderline) {
    const std::wstring name = kHighlightedName;
    ASSERT_EQ(ui::FindHighlightRanges(name, ui::HighlightTerms(L"", kHighlightQuery)),
              (std::vector<ui::HighlightRange>{{7, 6}}));
    for (const Appearance& a : kAppearances) {
        SCOPED_TRACE(a.name);
        RenderWindow* const shown = Window(a.scale, kNamePageSize);
        ASSERT_NE(shown, nullptr);
        RenderWindow& window = *shown;
        const ui::Theme theme = ui::BuildTheme(a.dark, kTestAccent);
        Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
        const Pixels pixels = Page(window, theme, [&](ID2D1DeviceContext*) {
            layout = DrawHighlightedName(window.Compositor(), theme, a.scale);
        });
        ASSERT_NE(layout, nullptr);
        ASSERT_FALSE(pixels.Empty());

        const D2D1_POINT_2F origin = NameOriginFor(a.scale);
        std::vector<DWRITE_HIT_TEST_METRICS> boxes;
        ASSERT_HRESULT_SUCCEEDED(ui::LayoutHitTestRange(layout.Get(), 7, 6, origin.x, origin.y, boxes));
        ASSERT_EQ(boxes.size(), 1u);
        ui::HighlightMark mark;
        ASSERT_TRUE(ui::HighlightMarkFor(boxes[0], a.scale, &mark));
        std::vector<DWRITE_HIT_TEST_METRICS> annual;
        ASSERT_HRESULT_SUCCEEDED(ui::LayoutHitTestRange(layout.Get(), 0, 6, origin.x, origin.y, annual));
        ASSERT_EQ(annual.size(), 1u);
        EXPECT_LT(annual[0].left + annual[0].width, mark.box.left) << "\"Annual\" lies left of the box";

        const ui::HighlightColours colours = ui::HighlightColoursFor(theme);
        const uint32_t boxRgb = ToRgb(Over(colours.box, theme.background));
        const uint32_t lineRgb = ToRgb(Over(colours.underline, theme.background));
        const uint32_t background = ToRgb(theme.background);
        ASSERT_NE(boxRgb, background);
        // Along the box's top row, above the letters, and along the underline's middle row: nearly every
        // pixel between the box's ends, and none under "Annual" on the same rows.
        const int boxRow = Round(mark.box.top + a.scale);
        const int lineRow = static_cast<int>((mark.underline.top + mark.underline.bottom) / 2);
        const int from = static_cast<int>(std::ceil(mark.box.left + mark.radius));
        const int to = static_cast<int>(mark.box.right - mark.radius);
        ASSERT_GT(to - from, Round(20 * a.scale));
        int boxHits = 0, lineHits = 0;
        for (int x = from; x < to; ++x) {
            if (NearRgb(pixels.At(x, boxRow), boxRgb, 6)) ++boxHits;
            if (NearRgb(pixels.At(x, lineRow), lineRgb, 6)) ++lineHits;
        }
        EXPECT_GE(boxHits, (to - from) * 9 / 10) << "the box behind \"Report\"";
        EXPECT_GE(lineHits, (to - from) * 8 / 10) << "the underline under \"Report\"";
        int marksUnderAnnual = 0;
        for (int x = Round(annual[0].left); x < Round(annual[0].left + annual[0].width); ++x) {
            if (NearRgb(pixels.At(x, boxRow), boxRgb, 6) || NearRgb(pixels.At(x, lineRow), lineRgb, 6)) ++marksUnderAnnual;
        }
        EXPECT_EQ(marksUnderAnnual, 0);
        // The name itself is drawn: ink in the text's line left of the box.
        int ink = 0;
        for (int y = Round(boxes[0].top); y < Round(boxes[0].top + boxes[0].height); ++y) {
            for (int x = Round(annual[0].left); x < Round(annual[0].left + annual[0].width); ++x) {
                if (!NearRgb(pixels.At(x, y), background, 40)) ++ink;
            }
        }
        EXPECT_GT(ink, Round(30 * a.scale)) << "the letters of \"Annual\"";
    }
}

}  // namespace
}  // namespace quorl::test::gallery
