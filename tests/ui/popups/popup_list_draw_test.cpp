// The popup list drawn into a real window: what is drawn and what is left out, the card's colour, the
// preview area of a small sort card and the footer chip's place.

#include "ui/popups/popup_list.h"

#include "tests/support/render_harness.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quorl::ui {
namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 420;

PopupListSpec Spec(int rows) {
    PopupListSpec spec;
    for (int i = 0; i < rows; ++i) {
        PopupListRow row;
        row.id = i;
        row.icon = 35;
        row.title = L"Option " + std::to_wstring(i);
        row.subtitle = L"What option " + std::to_wstring(i) + L" does";
        spec.rows.push_back(std::move(row));
    }
    spec.scrollHint = L"Scroll";
    spec.applyHint = L"Apply";
    spec.cancelHint = L"Cancel";
    return spec;
}

using quorl::test::ToRgb;

int Differing(const test::Pixels& a, const test::Pixels& b) {
    int count = 0;
    for (size_t i = 0; i < a.bgra.size() && i < b.bgra.size(); ++i) count += a.bgra[i] != b.bgra[i] ? 1 : 0;
    return count;
}

class PopupListDrawTest : public ::testing::Test {
protected:
    // One window for the whole suite: making a window and its device is the slow part of each test.
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<test::RenderWindow>(kWidth, kHeight);
    }
    static void TearDownTestSuite() {
        window_.reset();
        com_.reset();
    }
    void SetUp() override { ASSERT_TRUE(window_->Ready()) << window_->Compositor().lastError; }

    // Opens the list without animation under an anchor at (20, 10, 80, 30): card (20, 36, 500, 336).
    void Open(PopupList& list, PopupListSpec spec) {
        list.Show(std::move(spec), D2D1_RECT_F{20, 10, 80, 30}, D2D1_RECT_F{0, 0, kWidth, kHeight}, 1.0f, false);
    }

    test::Pixels Frame(PopupList& list) {
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(D2D1_COLOR_F{1, 1, 1, 1});
            list.Draw(dc, window_->Compositor().dwriteFactory.Get(), window_->Compositor().bodyFormat.Get(), theme_);
        });
        EXPECT_HRESULT_SUCCEEDED(hr);
        return window_->ReadBack();
    }

    test::Pixels Blank() {
        window_->Draw([](ID2D1DeviceContext* dc) { dc->Clear(D2D1_COLOR_F{1, 1, 1, 1}); });
        return window_->ReadBack();
    }

    static std::unique_ptr<test::ComApartment> com_;
    static std::unique_ptr<test::RenderWindow> window_;
    const Theme theme_ = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.37f, 0.72f, 1.0f});
};

std::unique_ptr<test::ComApartment> PopupListDrawTest::com_;
std::unique_ptr<test::RenderWindow> PopupListDrawTest::window_;

TEST_F(PopupListDrawTest, RowsFartherThan88DegreesAreLeftOut) {
    // Row 3 of four differs from a list of three only by itself; at 2.75 rows from the position (88 degrees)
    // the two frames must be equal, at 2.5 rows (80 degrees) it shows.
    const struct {
        const char* name;
        float position;
        bool drawn;
    } cases[] = {
        {"2.75 rows away", 0.25f, false},
        {"2.5 rows away", 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList three;
        Open(three, Spec(3));
        three.position = c.position;
        PopupList four;
        Open(four, Spec(4));
        four.position = c.position;
        const test::Pixels withoutRow = Frame(three);
        const test::Pixels withRow = Frame(four);
        ASSERT_FALSE(withRow.Empty());
        if (c.drawn) {
            EXPECT_GT(Differing(withRow, withoutRow), 20);
        } else {
            EXPECT_EQ(Differing(withRow, withoutRow), 0);
        }
    }
}

TEST_F(PopupListDrawTest, NothingIsDrawnWhenThereIsNothingToShow) {
    const test::Pixels blank = Blank();
    const struct {
        const char* name;
        int rows;
        void (*after)(PopupList&);
    } cases[] = {
        {"no rows", 0, [](PopupList&) {}},
        {"closed without animation", 3, [](PopupList& l) { l.Close(); }},
        {"animated and not yet faded in", 3, [](PopupList& l) { l.animated = true, l.fade = 0.0005f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        Open(list, Spec(c.rows));
        c.after(list);
        EXPECT_EQ(Differing(Frame(list), blank), 0);
    }
    PopupList shown;
    Open(shown, Spec(3));
    EXPECT_GT(Differing(Frame(shown), blank), 1000) << "the open list itself is drawn";
}

TEST_F(PopupListDrawTest, CardIsOpaqueInPlaceWithItsShadowBelow) {
    PopupList list;
    Open(list, Spec(3));
    const test::Pixels frame = Frame(list);
    // Background mixed with the layer colour by the layer colour's alpha.
    const D2D1_COLOR_F& base = ThemeColour(theme_, 0);
    const D2D1_COLOR_F& layer = ThemeColour(theme_, 18);
    const float t = std::clamp(layer.a, 0.0f, 1.0f);
    const D2D1_COLOR_F fill{(1 - t) * base.r + t * layer.r, (1 - t) * base.g + t * layer.g,
                            (1 - t) * base.b + t * layer.b, 1};
    // Between the preview area (from y 58) and the card's top (36), left of the card's right end.
    EXPECT_TRUE(test::NearRgb(frame.At(450, 46), ToRgb(fill), 2)) << std::hex << frame.At(450, 46);
    const uint32_t below = test::Rgb(frame.At(250, 342));
    EXPECT_LT(below & 0xFF, 0xFFu) << "the shadow darkens the white under the card";
    EXPECT_TRUE(test::NearRgb(frame.At(250, 20), 0xFFFFFF, 0)) << "no shadow far above the card";
}

TEST_F(PopupListDrawTest, SmallSortCardStillShowsItsPreviewArea) {
    // A 300 wide area gives a 360 wide card; an anchor 232 above the bottom gives a 220 high one.
    PopupList list;
    PopupListSpec spec = Spec(3);
    spec.sortMode = true;
    list.Show(std::move(spec), D2D1_RECT_F{20, 150, 80, kHeight - 232.0f}, D2D1_RECT_F{0, 0, 300, kHeight}, 1.0f,
              false);
    ASSERT_FLOAT_EQ(list.rect.right - list.rect.left, 360);
    ASSERT_FLOAT_EQ(list.rect.bottom - list.rect.top, 220);
    const test::Pixels frame = Frame(list);
    // The preview area runs from x 12 + 201.6 + 22 to 372 - 22 and from top + 22 down 56.
    const int areaX = static_cast<int>(12 + 201.6f + 22 + 57);
    const int areaY = static_cast<int>(list.rect.top + 22 + 28);
    const int cardX = static_cast<int>(list.rect.right - 10);
    const uint32_t inside = test::Rgb(frame.At(areaX, areaY));
    const uint32_t card = test::Rgb(frame.At(cardX, areaY));
    EXPECT_FALSE(test::NearRgb(inside, card, 2)) << std::hex << inside << " " << card;
    EXPECT_LT(inside & 0xFF, card & 0xFF) << "the area is tinted with the text colour";
}

TEST_F(PopupListDrawTest, FooterChipIsPlacedOnlyOutsideSortMode) {
    const struct {
        const char* name;
        bool sortMode;
        const wchar_t* action;
        bool chip;
    } cases[] = {
        {"group panel with the chip", false, L"Apply to all folders", true},
        {"group panel without it", false, L"", false},
        {"sort mode never shows it", true, L"Apply to all folders", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        PopupListSpec spec = Spec(3);
        spec.sortMode = c.sortMode;
        spec.footerAction = c.action;
        Open(list, std::move(spec));
        list.footerActionRect = D2D1_RECT_F{1, 1, 2, 2};
        Frame(list);
        const D2D1_RECT_F chip = list.footerActionRect;
        if (!c.chip) {
            EXPECT_EQ(chip.left, 0.0f);
            EXPECT_EQ(chip.right, 0.0f);
            continue;
        }
        // The chip ends 22 left of the card's right end, 5 around the band from 304 to 324.
        EXPECT_FLOAT_EQ(chip.right, 500 - 22);
        EXPECT_FLOAT_EQ(chip.top, 336 - 32 - 5);
        EXPECT_FLOAT_EQ(chip.bottom, 336 - 12 + 5);
        EXPECT_GT(chip.right - chip.left, 60) << "the text width and 20 of padding";
        EXPECT_TRUE(list.HitFooterAction(chip.left + 2, chip.top + 2));
    }
}

TEST_F(PopupListDrawTest, ALongTitleAndSubtitleEndBeforeTheBadge) {
    // The first row stands in the wheel's middle, about y 166, its texts from x 88; the text column
    // ends at 20 + 0.56 x 480 - 24, and the badge with its pill lies at least 26 left of that end.
    const auto draw = [&](const std::wstring& title, const std::wstring& subtitle) {
        PopupList list;
        PopupListSpec spec = Spec(3);
        spec.rows[0].title = title;
        spec.rows[0].subtitle = subtitle;
        spec.rows[0].badge = L"12 groups";
        Open(list, std::move(spec));
        return Frame(list);
    };
    const test::Pixels bare = draw(L"", L"");
    const test::Pixels full = draw(L"A title that is far longer than the column that holds it, and longer still",
                                   L"Names of the first three groups · and more of them than there is room for");
    const int columnEnd = static_cast<int>(20 + 0.56f * 480 - 24);
    int inside = 0;
    int beyond = 0;
    for (int y = 140; y < 190; ++y) {
        for (int x = 80; x < 500; ++x) {
            if (bare.At(x, y) == full.At(x, y)) continue;
            if (x < columnEnd - 26) ++inside;
            else ++beyond;
        }
    }
    EXPECT_GT(inside, 100) << "both texts show";
    EXPECT_EQ(beyond, 0) << "nothing of them under the badge or past the column";
}

TEST_F(PopupListDrawTest, ReleasedResourcesAreMadeAgain) {
    PopupList list;
    Open(list, Spec(3));
    const test::Pixels first = Frame(list);
    list.ReleaseDeviceResources();
    EXPECT_EQ(Differing(Frame(list), first), 0);
}

}  // namespace
}  // namespace quorl::ui
