// The staging tray's inside drawn by the renderer into a real window and read back: the empty state
// and its fade during a throw, the card stack of four with its offsets and opacities, the card, pill
// and text colours in dark, light and high contrast, the front card's hover parts, the particles, the
// footer and the two-file comparison; and pictures of the three states checked against the frame.

#include "ui/renderer/main_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/painter_canvas.h"
#include "tests/ui/renderer/tray_canvas.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/tray_panel.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/fluent/painter_colours.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using fluent::paint_colours::Rgb;
using fluent::paint_test::ChannelDistance;
using fluent::paint_test::Contrast;
using fluent::paint_test::Ink;
using fluent::paint_test::InkSpan;
using fluent::paint_test::Matching;
using fluent::paint_test::OverRgb;
using fluent::paint_test::ToRgb;
using tray_test::ContrastTheme;
using tray_test::kTestAccent;

// The block of a tray with cards at the default icon size: 164 DIP; its card at rest and its footer.
constexpr D2D1_RECT_F kPanel{8, 20, 352, 184};
constexpr D2D1_RECT_F kCard{18, 58, 342, 128};
// The block of an empty tray: 112 DIP.
constexpr D2D1_RECT_F kEmptyPanel{8, 20, 352, 132};

int Code(ElementId id) { return static_cast<int>(id); }

float Luminance(uint32_t rgb) {
    return 0.2126f * ((rgb >> 16) & 0xFF) + 0.7152f * ((rgb >> 8) & 0xFF) + 0.0722f * (rgb & 0xFF);
}

::testing::AssertionResult PixelIs(const test::Pixels& p, int x, int y, uint32_t rgb, int tolerance = 3) {
    const uint32_t got = test::Rgb(p.At(x, y));
    if (ChannelDistance(got, rgb) <= tolerance) return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "(%d, %d) is %06X, expected %06X", x, y, got, rgb);
    return ::testing::AssertionFailure() << text;
}

TrayCardView Card(const wchar_t* name, float depth) {
    TrayCardView card;
    card.name = name;
    card.path = std::wstring(L"C:\\Work\\") + name;
    card.folder = L"C:\\Work";
    card.size = 1536;
    card.group = 0;
    card.depth = depth;
    return card;
}

// A tray whose stack shows the cards; the front card first.
WindowViewModel TrayWith(std::vector<TrayCardView> cards, bool dark = true) {
    WindowViewModel vm;
    vm.dark_theme = dark;
    TrayView& tray = vm.tray;
    tray.card_count = static_cast<int32_t>(cards.size());
    tray.item_count = tray.card_count;
    tray.group_count = 1;
    tray.total_size = 1536 * static_cast<uint64_t>(cards.size());
    tray.cards = std::move(cards);
    return vm;
}

// A tray of two files with the comparison shown.
WindowViewModel Comparison(float iconSize = 48.0f) {
    WindowViewModel vm = TrayWith({Card(L"draft.txt", 0), Card(L"final.txt", 1)});
    TrayView& tray = vm.tray;
    tray.icon_size = iconSize;
    tray.compare_available = true;
    tray.compare_open = true;
    TrayCompareView& compare = tray.compare;
    compare.names = {L"draft.txt", L"final.txt"};
    compare.folders = {L"C:\\Work", L"D:\\Backup"};
    compare.dates = {L"2024-05-01 09:00", L"2024-05-03 17:30"};
    compare.sizes = {L"1.5K", L"2.0K"};
    compare.newer = 1;
    compare.sizes_differ = true;
    compare.content_state = 3;
    compare.text_verdict = 1;
    return vm;
}

class TrayPanelDrawTest : public tray_test::TrayCanvasTest {
protected:
    // The frame's picture as the run writes it (into QUORL_TRAY_SHOTS when that names a folder), read
    // back and compared with the frame itself: the file shows what the assertions saw.
    test::Pixels Shot(const std::wstring& name, const test::Pixels& frame) {
        std::wstring folder = shots_.Path();
        if (const wchar_t* chosen = _wgetenv(L"QUORL_TRAY_SHOTS"); chosen && *chosen) folder = chosen;
        const std::wstring path = folder + L"\\" + name;
        EXPECT_TRUE(window_->Compositor().SaveBackBufferPng(path));
        test::Pixels picture = test::DecodePng(path);
        EXPECT_EQ(picture.width, frame.width);
        EXPECT_EQ(picture.height, frame.height);
        int differing = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                if (test::Rgb(picture.At(x, y)) != test::Rgb(frame.At(x, y))) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "the picture is the frame";
        return picture;
    }

    test::TempDir shots_;
};

// ---- Empty state ------------------------------------------------------------------------------------

TEST_F(TrayPanelDrawTest, EmptyStateOutlineAndTexts) {
    const Theme theme = BuildTheme(true, kTestAccent);
    const uint32_t bg = ToRgb(theme.background);
    WindowViewModel vm;
    vm.dark_theme = true;
    const test::Pixels frame = PaintTray(vm, kEmptyPanel, theme);
    ASSERT_FALSE(frame.Empty());
    const test::Pixels p = Shot(L"tray-empty.png", frame);

    // The outline runs 0.75 px inside (18, 56, 342, 122); dashed where dashes are drawn, solid under a
    // Direct2D without them, so at least the dashes' share of each side is ink.
    const uint32_t outline = OverRgb(Rgb(140, 160, 190, 0.35f), theme.background);
    const D2D1_RECT_F left{18, 70, 19, 110};
    const D2D1_RECT_F right{341, 70, 342, 110};
    EXPECT_GE(Matching(p, left, outline, 10), 16) << "left side";
    EXPECT_GE(Matching(p, right, outline, 10), 16) << "right side";
    EXPECT_EQ(Ink(p, D2D1_RECT_F{20, 70, 34, 108}, bg, 3), 0) << "nothing between the outline and the texts";
    EXPECT_EQ(Ink(p, D2D1_RECT_F{0, 123, 360, 260}, bg, 3), 0) << "nothing below the panel's inset, no footer";

    // "The staging tray is empty" centred over the middle (89), the drop hint under it.
    const uint32_t secondary = OverRgb(theme.textSecondary, theme.background);
    const D2D1_RECT_F title{26, 69, 334, 89};
    const D2D1_RECT_F hint{26, 90, 334, 108};
    EXPECT_GT(Ink(p, title, bg), 40);
    EXPECT_GT(Matching(p, title, secondary, 40), 5) << "in the secondary text colour";
    const auto [titleFirst, titleLast] = InkSpan(p, title, bg);
    EXPECT_NEAR((titleFirst + titleLast) / 2.0f, 180.0f, 4.0f) << "centred";
    EXPECT_GT(Ink(p, hint, bg, 24), 30);
    const auto [hintFirst, hintLast] = InkSpan(p, hint, bg, 24);
    EXPECT_NEAR((hintFirst + hintLast) / 2.0f, 180.0f, 4.0f) << "centred";
    EXPECT_GE(hintFirst, 26) << "kept inside the outline";
    EXPECT_LT(hintLast, 334);
    // The hint is fainter than the title: 75 % of its alpha.
    EXPECT_LT(Contrast(p, hint, bg), Contrast(p, title, bg));

    // While files are dragged over the tray the outline takes the accent.
    vm.tray.drop_highlight = 1.0f;
    const test::Pixels dropping = PaintTray(vm, kEmptyPanel, theme);
    EXPECT_GE(Matching(dropping, left, OverRgb(theme.accent, theme.background), 10), 16);

    // Too low a panel (24 DIP or less between the insets) shows nothing at all.
    const test::Pixels low = PaintTray(vm, D2D1_RECT_F{8, 20, 352, 90}, theme);
    EXPECT_EQ(Ink(low, D2D1_RECT_F{0, 0, 360, 260}, bg, 3), 0);
}

TEST_F(TrayPanelDrawTest, EmptyStateFadesInWhileTheLastCardIsThrown) {
    const Theme theme = BuildTheme(true, kTestAccent);
    const uint32_t bg = ToRgb(theme.background);
    WindowViewModel vm;
    vm.dark_theme = true;
    const test::Pixels full = PaintTray(vm, kEmptyPanel, theme);

    // The last card flies off to the right (out of the window) at 60 % visibility.
    TrayCardView thrown = Card(L"gone.txt", 0);
    thrown.leaving = true;
    thrown.fly = 1.2f;
    thrown.opacity = 0.6f;
    vm.tray.cards = {thrown};
    const test::Pixels fading = PaintTray(vm, kEmptyPanel, theme);
    const D2D1_RECT_F left{18, 70, 19, 110};
    EXPECT_GE(Matching(fading, left, OverRgb(Rgb(140, 160, 190, 0.35f * 0.4f), theme.background), 4), 16);
    EXPECT_EQ(Matching(fading, left, OverRgb(Rgb(140, 160, 190, 0.35f), theme.background), 4), 0);
    const D2D1_RECT_F title{26, 69, 334, 89};
    EXPECT_GT(Ink(fading, title, bg, 10), 20) << "the texts are there";
    EXPECT_LT(Contrast(fading, title, bg), Contrast(full, title, bg) * 0.6f) << "at 40 %";

    // Almost gone: 1 % and less of the empty state is not drawn.
    vm.tray.cards[0].opacity = 0.995f;
    const test::Pixels hidden = PaintTray(vm, kEmptyPanel, theme);
    EXPECT_EQ(Ink(hidden, D2D1_RECT_F{0, 0, 360, 260}, bg, 3), 0);
}

// ---- Cards -----------------------------------------------------------------------------------------

TEST_F(TrayPanelDrawTest, CardColoursInDarkLightAndHighContrast) {
    struct Row {
        const char* name;
        Theme theme;
        bool dark;
        bool contrast;
    } rows[] = {
        {"dark", BuildTheme(true, kTestAccent), true, false},
        {"light", BuildTheme(false, kTestAccent), false, false},
        {"high contrast", ContrastTheme(), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetHighContrastForTesting(row.contrast);
        TrayCardView card = Card(L"report.pdf", 0);
        card.move_group = true;
        const WindowViewModel vm = TrayWith({card}, row.dark);
        const test::Pixels p = PaintTray(vm, kPanel, row.theme);
        const TrayCardColours colours = TrayCardColoursFor(row.theme, row.dark, row.contrast);
        const uint32_t fill = ToRgb(colours.fill);
        const uint32_t bg = ToRgb(row.theme.background);

        // The card at rest over (18, 58, 342, 128): its fill, its 1 px border inside the edge.
        EXPECT_TRUE(PixelIs(p, 200, 61, fill));
        EXPECT_TRUE(PixelIs(p, 339, 93, fill));
        EXPECT_TRUE(PixelIs(p, 18, 93, OverRgb(colours.border, colours.fill)));
        EXPECT_TRUE(PixelIs(p, 200, 55, bg)) << "nothing above the card";
        // Its shadow under it, except in high contrast.
        const uint32_t below = test::Rgb(p.At(200, 131));
        if (row.contrast) {
            EXPECT_TRUE(PixelIs(p, 200, 131, bg));
            EXPECT_TRUE(PixelIs(p, 16, 93, bg));
        } else {
            EXPECT_LT(Luminance(below), Luminance(bg) - 0.5f) << "a shadow darkens the background";
        }

        // The name in the card's primary colour (the theme's text colour in high contrast), in the
        // first line right of the icon box.
        const D2D1_RECT_F name{88, 69, 332, 86};
        EXPECT_GT(Ink(p, name, fill), 30);
        EXPECT_GT(Matching(p, name, ToRgb(colours.primary), 48), 3);
        if (row.contrast) {
            EXPECT_EQ(Matching(p, name, 0xEEF3F9, 48), 0) << "not the dark card's text colour";
            EXPECT_TRUE(PixelIs(p, 200, 61, 0x000060));
        }
        // "1.5K · PDF ..." and the folder below it.
        EXPECT_GT(Ink(p, D2D1_RECT_F{88, 87, 290, 102}, fill, 24), 20);
        EXPECT_GT(Ink(p, D2D1_RECT_F{88, 103, 288, 117}, fill, 24), 10);

        // The move pill 8 DIP inside the bottom-right corner, with its label.
        const TrayPillColours pill = TrayPillColoursFor(row.theme, true, false, row.dark, row.contrast);
        const uint32_t pillFill = OverRgb(pill.fill, colours.fill);
        EXPECT_TRUE(PixelIs(p, 314, 103, pillFill));
        EXPECT_TRUE(PixelIs(p, 314, 100, fill)) << "the pill starts at 102";
        EXPECT_GT(Ink(p, D2D1_RECT_F{296, 104, 332, 119}, pillFill, 40), 8) << "Move";
    }
}

TEST_F(TrayPanelDrawTest, FourCardsStackWithTheirOffsetsAndOpacities) {
    // The most cards the stack shows, one per depth; the deepest one is also dragged 20 DIP down,
    // which would show if it were drawn.
    std::vector<TrayCardView> cards;
    for (int i = 0; i < TrayCardSlots(); ++i) {
        cards.push_back(Card(L"item.txt", static_cast<float>(i)));
    }
    cards[3].dy = 20.0f;
    const WindowViewModel vm = TrayWith(cards);
    ASSERT_EQ(vm.tray.cards.size(), 4u);
    EXPECT_EQ(TrayCardDrawOrder(vm.tray.cards), (std::vector<int32_t>{3, 2, 1, 0}));

    // Depth 1 is scaled by 0.94 about the bottom centre and lowered 9 DIP; depth 2 by 0.88 and 17 DIP;
    // depth 3 fades out completely.
    struct Placement {
        float left, bottom, opacity;
    } placements[] = {{18, 128, 1}, {27.72f, 137, 1}, {37.44f, 145, 1}, {37.44f, 165, 0}};
    for (int i = 0; i < 4; ++i) {
        const TrayCardTransform xf = TrayCardTransformFor(kCard, vm.tray.cards[i], 0.0f, 1.0f);
        const D2D1_POINT_2F corner =
            D2D1::Matrix3x2F::ReinterpretBaseType(&xf.matrix)->TransformPoint(D2D1::Point2F(kCard.left, kCard.bottom));
        EXPECT_NEAR(corner.x, placements[i].left, 0.01f) << i;
        EXPECT_NEAR(corner.y, placements[i].bottom, 0.01f) << i;
        EXPECT_NEAR(xf.opacity, placements[i].opacity, 1e-5f) << i;
    }

    // In high contrast (no shadows, no dim) each card is its plain surface, so the pixels show
    // exactly where the cards behind peek out under the front card.
    SetHighContrastForTesting(true);
    const Theme contrast = ContrastTheme();
    const uint32_t surface = ToRgb(contrast.flyoutBackground);
    const uint32_t bg = ToRgb(contrast.background);
    const test::Pixels p = PaintTray(vm, kPanel, contrast);
    EXPECT_TRUE(PixelIs(p, 200, 61, surface)) << "front card";
    EXPECT_TRUE(PixelIs(p, 200, 133, surface)) << "second card under the front card";
    EXPECT_TRUE(PixelIs(p, 34, 133, surface)) << "second card's left part, left of the third card";
    EXPECT_TRUE(PixelIs(p, 24, 133, bg)) << "left of the narrower second card";
    EXPECT_TRUE(PixelIs(p, 200, 141, surface)) << "third card under the second";
    EXPECT_TRUE(PixelIs(p, 32, 141, bg)) << "left of the third card";
    EXPECT_TRUE(PixelIs(p, 42, 141, surface));
    EXPECT_TRUE(PixelIs(p, 200, 150, bg)) << "the faded fourth card is not drawn";

    // In the dark theme the cards behind are dimmed: darker than the front card's fill.
    SetHighContrastForTesting(false);
    const Theme dark = BuildTheme(true, kTestAccent);
    const test::Pixels d = PaintTray(vm, kPanel, dark);
    const uint32_t front = test::Rgb(d.At(200, 61));
    EXPECT_TRUE(PixelIs(d, 200, 61, 0x1D2635));
    EXPECT_LT(Luminance(test::Rgb(d.At(200, 133))), Luminance(front) * 0.85f);
    EXPECT_LT(Luminance(test::Rgb(d.At(200, 141))), Luminance(test::Rgb(d.At(200, 133))));
    const test::Pixels picture = Shot(L"tray-cards.png", d);
    EXPECT_TRUE(PixelIs(picture, 200, 61, 0x1D2635)) << "the picture shows the card";
    EXPECT_GT(Ink(picture, D2D1_RECT_F{88, 69, 332, 86}, 0x1D2635), 30) << "and its name";
}

TEST_F(TrayPanelDrawTest, DepartingCardsAndOpacityLimits) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const uint32_t bg = ToRgb(dark.background);
    TrayCardView card = Card(L"note.txt", 0);
    card.leaving = true;
    card.opacity = 0.004f;  // at most 0.005: not drawn
    WindowViewModel vm = TrayWith({card});
    vm.tray.card_count = 0;
    vm.tray.item_count = 0;
    // Between the empty state's top edge (56) and its texts (from 95): only the card could draw here.
    const D2D1_RECT_F top{100, 60, 300, 66};
    EXPECT_EQ(Ink(PaintTray(vm, kPanel, dark), top, bg, 3), 0);
    vm.tray.cards[0].opacity = 0.5f;
    // Drawn, through a layer of half opacity where layers have one.
    EXPECT_GT(Ink(PaintTray(vm, kPanel, dark), top, bg, 3), 500);
}

TEST_F(TrayPanelDrawTest, FrontCardHoverPartsAndTheCardsBehind) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const TrayCardColours colours = TrayCardColoursFor(dark, true, false);
    TrayCardView front = Card(L"a_very_long_file_name_that_goes_on_and_on_and_on.txt", 0);
    front.move_group = true;
    front.highlight = 1.0f;  // hovered: lifted by 2 DIP, so the card spans 56..126
    WindowViewModel vm = TrayWith({front, Card(L"b.txt", 1)});
    vm.hover_element = Code(ElementId::TrayCardRemove);
    const test::Pixels hovered = PaintTray(vm, kPanel, dark);
    // The remove circle about (325, 73), in the danger colour while it is hovered.
    EXPECT_TRUE(PixelIs(hovered, 318, 73, ToRgb(dark.danger)));
    EXPECT_TRUE(PixelIs(hovered, 325, 65, ToRgb(dark.danger)));
    // The long name gives the button 20 DIP: it ends before x = 312.
    const auto [first, last] = InkSpan(hovered, D2D1_RECT_F{88, 67, 314, 84}, ToRgb(colours.fill), 60);
    EXPECT_GE(first, 88);
    EXPECT_LE(last, 312);
    // The pill's outline at the hover progress, 0.6 of the move outline colour, along its top edge
    // (the pill lifted with the card to 100..118).
    const TrayPillColours pill = TrayPillColoursFor(dark, true, false, true, false);
    D2D1_COLOR_F ring = pill.outline;
    ring.a *= 0.6f;
    const uint32_t pillFill = OverRgb(pill.fill, colours.fill);
    EXPECT_TRUE(PixelIs(hovered, 314, 100, OverRgb(ring, fluent::paint_test::FromRgb(pillFill)), 4));

    // Not hovered itself: the circle is white at 9 %.
    vm.hover_element = 0;
    const test::Pixels resting = PaintTray(vm, kPanel, dark);
    EXPECT_TRUE(PixelIs(resting, 318, 73, OverRgb(D2D1_COLOR_F{1, 1, 1, 0.09f}, colours.fill)));

    // High contrast keeps the button but drops the pill's outline.
    SetHighContrastForTesting(true);
    const test::Pixels contrast = PaintTray(vm, kPanel, dark);
    EXPECT_TRUE(PixelIs(contrast, 314, 100, OverRgb(pill.fill, TrayCardColoursFor(dark, true, true).fill), 4));
    EXPECT_TRUE(PixelIs(contrast, 318, 73, OverRgb(D2D1_COLOR_F{1, 1, 1, 0.09f}, dark.flyoutBackground)));
    SetHighContrastForTesting(false);

    // Without hover neither shows, and the name has its full width back.
    vm.tray.cards[0].highlight = 0.0f;
    const test::Pixels still = PaintTray(vm, kPanel, dark);
    EXPECT_TRUE(PixelIs(still, 318, 75, ToRgb(colours.fill)));
    EXPECT_TRUE(PixelIs(still, 314, 102, pillFill, 4));

    // A card behind the front one never shows them, even with a hover value of its own: here the
    // front card has flown away and the second sits at the front depth.
    vm.tray.cards[0].leaving = true;
    vm.tray.cards[0].fly = 1.2f;
    vm.tray.cards[1].depth = 0.0f;
    vm.tray.cards[1].highlight = 1.0f;
    vm.tray.cards[1].move_group = true;
    vm.hover_element = Code(ElementId::TrayCardRemove);
    const test::Pixels behind = PaintTray(vm, kPanel, dark);
    EXPECT_TRUE(PixelIs(behind, 318, 73, ToRgb(colours.fill)));
    EXPECT_TRUE(PixelIs(behind, 314, 100, pillFill, 4));
}

TEST_F(TrayPanelDrawTest, MissingCardNameInTheDisabledColour) {
    const Theme dark = BuildTheme(true, kTestAccent);
    TrayCardView card = Card(L"moved.docx", 0);
    card.missing = true;
    const test::Pixels p = PaintTray(TrayWith({card}), kPanel, dark);
    const D2D1_RECT_F name{88, 69, 332, 86};
    const uint32_t fill = ToRgb(TrayCardColoursFor(dark, true, false).fill);
    EXPECT_GT(Ink(p, name, fill, 24), 20);
    EXPECT_GT(Matching(p, name, OverRgb(dark.textTertiary, fluent::paint_test::FromRgb(fill)), 40), 3);
    EXPECT_EQ(Matching(p, name, 0xEEF3F9, 48), 0) << "not the primary colour";
}

TEST_F(TrayPanelDrawTest, ParticlesOfAThrow) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const uint32_t bg = ToRgb(dark.background);
    WindowViewModel vm;
    vm.dark_theme = true;
    TrayParticleView particle;
    particle.progress = 0.5f;
    particle.angle = std::numbers::pi_v<float>;  // to the left
    particle.distance = 40.0f;
    particle.scale = 1.0f;
    vm.tray.particles = {particle};
    // From the remove button of the card place (325, 75) to (290, 69.75), radius 8.1.
    const TrayParticleShape shape = TrayParticleShapeAt(particle, TrayParticleOrigin(kCard, 1.0f), 1.0f);
    ASSERT_TRUE(shape.drawn);
    EXPECT_NEAR(shape.centre.x, 290.0f, 0.01f);
    EXPECT_NEAR(shape.centre.y, 69.75f, 0.01f);
    const test::Pixels p = PaintTray(vm, kPanel, dark);
    EXPECT_GT(Luminance(test::Rgb(p.At(289, 69))), Luminance(bg) + 120.0f) << "a bright core";
    EXPECT_TRUE(PixelIs(p, 290, 82, bg)) << "nothing beyond its radius";

    vm.tray.particles[0].progress = 1.0f;
    EXPECT_TRUE(PixelIs(PaintTray(vm, kPanel, dark), 289, 69, bg)) << "the burst is over";
    vm.tray.particles[0].progress = 0.5f;
    SetHighContrastForTesting(true);
    EXPECT_TRUE(PixelIs(PaintTray(vm, kPanel, dark), 289, 69, bg)) << "no particles in high contrast";
}

// ---- Footer ----------------------------------------------------------------------------------------

TEST_F(TrayPanelDrawTest, FooterPagerTotalCompareAndClear) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const uint32_t bg = ToRgb(dark.background);
    WindowViewModel vm = TrayWith({Card(L"a.txt", 0), Card(L"b.txt", 1)});
    vm.tray.compare_available = true;
    // The footer row: 18..342 x 154..176. Previous from 14, the "1 / 2" text, Next; Compare over
    // 188..264; "Clear all" over 270..342.
    vm.hover_element = Code(ElementId::TrayPrevious);
    test::Pixels p = PaintTray(vm, kPanel, dark);
    EXPECT_TRUE(PixelIs(p, 16, 165, OverRgb(dark.hoverFill, dark.background)));
    EXPECT_TRUE(PixelIs(p, 16, 152, bg));
    EXPECT_GT(Ink(p, D2D1_RECT_F{36, 154, 64, 176}, bg, 24), 10) << "1 / 2";
    EXPECT_GT(Ink(p, D2D1_RECT_F{90, 154, 184, 176}, bg, 24), 20) << "the total";
    EXPECT_GT(Ink(p, D2D1_RECT_F{196, 154, 256, 176}, bg, 24), 20) << "Compare";
    EXPECT_GT(Matching(p, D2D1_RECT_F{270, 154, 342, 176}, OverRgb(dark.danger, dark.background), 60), 3) << "Clear all";
    EXPECT_TRUE(PixelIs(p, 274, 165, bg)) << "no pill while not hovered";

    vm.hover_element = Code(ElementId::TrayCompare);
    vm.hover_index = 0;
    p = PaintTray(vm, kPanel, dark);
    EXPECT_TRUE(PixelIs(p, 189, 165, OverRgb(dark.hoverFill, dark.background)));
    EXPECT_TRUE(PixelIs(p, 16, 165, bg)) << "Previous not hovered";
    EXPECT_GT(Matching(p, D2D1_RECT_F{196, 154, 256, 176}, OverRgb(dark.accent, dark.hoverFill), 60), 3)
        << "the label in the accent";
    vm.hover_index = 1;  // the table's cell, not the button
    EXPECT_TRUE(PixelIs(PaintTray(vm, kPanel, dark), 189, 165, bg));

    vm.hover_element = Code(ElementId::TrayClear);
    p = PaintTray(vm, kPanel, dark);
    D2D1_COLOR_F danger = dark.danger;
    danger.a *= 0.12f;
    EXPECT_TRUE(PixelIs(p, 274, 165, OverRgb(danger, dark.background)));

    // One item: no pager, and the total starts at the row.
    vm = TrayWith({Card(L"a.txt", 0)});
    vm.hover_element = Code(ElementId::TrayPrevious);
    p = PaintTray(vm, kPanel, dark);
    EXPECT_TRUE(PixelIs(p, 16, 165, bg));
    EXPECT_GT(Ink(p, D2D1_RECT_F{18, 154, 90, 176}, bg, 24), 20) << "1.5K total";
    EXPECT_EQ(Ink(p, D2D1_RECT_F{188, 154, 264, 176}, bg, 3), 0) << "no Compare without two files";
}

// ---- Comparison ------------------------------------------------------------------------------------

TEST_F(TrayPanelDrawTest, ComparisonTable) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const uint32_t bg = ToRgb(dark.background);
    const TrayCardColours colours = TrayCardColoursFor(dark, true, false);
    const uint32_t fill = ToRgb(colours.fill);
    WindowViewModel vm = Comparison();
    vm.hover_element = Code(ElementId::TrayCompare);
    vm.hover_index = 2;
    // The block 6 DIP taller than with cards; the table over (18, 58, 342, 156), rows of 18 DIP from 62.
    const D2D1_RECT_F panel{8, 20, 352, 190};
    const test::Pixels frame = PaintTray(vm, panel, dark);
    const test::Pixels p = Shot(L"tray-compare.png", frame);

    EXPECT_TRUE(PixelIs(p, 24, 65, fill)) << "table";
    EXPECT_TRUE(PixelIs(p, 100, 154, fill)) << "98 DIP high";
    EXPECT_TRUE(PixelIs(p, 100, 158, bg));
    EXPECT_GT(Ink(p, D2D1_RECT_F{100, 60, 300, 128}, fill, 24), 100) << "texts over the table";
    EXPECT_EQ(Matching(p, D2D1_RECT_F{0, 40, 360, 57}, fill, 2), 0) << "no card above the table";

    // Labels in the tertiary colour, rows 1 to 4, between 28 and 76.
    for (int row = 1; row <= 4; ++row) {
        const float top = 62.0f + 18.0f * row;
        EXPECT_GT(Ink(p, D2D1_RECT_F{28, top, 76, top + 18}, fill, 24), 10) << "label " << row;
    }
    // Names in both columns (76..202 and 206..332).
    EXPECT_GT(Matching(p, D2D1_RECT_F{76, 62, 202, 80}, ToRgb(colours.primary), 48), 3);
    EXPECT_GT(Matching(p, D2D1_RECT_F{206, 62, 332, 80}, ToRgb(colours.primary), 48), 3);
    // The newer second file's date in the accent with its arrow; the first in the tertiary colour.
    EXPECT_GT(Matching(p, D2D1_RECT_F{206, 98, 332, 116}, ToRgb(dark.accent), 48), 3);
    EXPECT_EQ(Matching(p, D2D1_RECT_F{76, 98, 202, 116}, ToRgb(dark.accent), 48), 0);
    // The hovered "Different · View diff ›": the hover fill over the cell, the text in the accent.
    const uint32_t hover = OverRgb(dark.hoverFill, colours.fill);
    EXPECT_TRUE(PixelIs(p, 320, 137, hover));
    EXPECT_GT(Matching(p, D2D1_RECT_F{80, 134, 336, 152}, OverRgb(dark.accent, fluent::paint_test::FromRgb(hover)), 48), 3);
    // The footer while comparing: no pager, Compare filled with the accent at 18 % (28 % hovered).
    D2D1_COLOR_F pressed = dark.accent;
    pressed.a *= 0.18f;
    EXPECT_TRUE(PixelIs(p, 189, 171, OverRgb(pressed, dark.background)));
    EXPECT_TRUE(PixelIs(p, 16, 171, bg));

    // Only the verdict whose cell was hovered reacts: "Different · binary" does not.
    vm.tray.compare.text_verdict = 0;
    EXPECT_TRUE(PixelIs(PaintTray(vm, panel, dark), 320, 137, fill));
    vm.tray.compare.text_verdict = 1;
    vm.hover_index = 1;
    EXPECT_TRUE(PixelIs(PaintTray(vm, panel, dark), 320, 137, fill)) << "index 1 is Click to compare";

    // Equal dates: both in the secondary colour, no accent.
    vm.tray.compare.newer = -1;
    const test::Pixels equal = PaintTray(vm, panel, dark);
    EXPECT_EQ(Matching(equal, D2D1_RECT_F{76, 98, 332, 116}, ToRgb(dark.accent), 48), 0);
    EXPECT_GT(Matching(equal, D2D1_RECT_F{206, 98, 332, 116}, ToRgb(colours.secondary), 40), 3);
}

TEST_F(TrayPanelDrawTest, ComparisonHeightFollowsTheIconSize) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const uint32_t bg = ToRgb(dark.background);
    const uint32_t fill = ToRgb(TrayCardColoursFor(dark, true, false).fill);
    WindowViewModel vm = Comparison(64.0f);
    const test::Pixels p = PaintTray(vm, D2D1_RECT_F{8, 20, 352, 210}, dark);
    EXPECT_TRUE(PixelIs(p, 100, 164, fill)) << "108 DIP high";
    EXPECT_TRUE(PixelIs(p, 100, 168, bg));
    // Rows of 20 DIP: the verdict's row spans 142..162, above the rounded corners.
    EXPECT_GT(Ink(p, D2D1_RECT_F{80, 142, 320, 162}, fill, 24), 20);
    EXPECT_EQ(Ink(p, D2D1_RECT_F{80, 162, 320, 166}, fill, 24), 0);
}

TEST_F(TrayPanelDrawTest, NarrowComparisonShortensInsteadOfOverlapping) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const uint32_t fill = ToRgb(TrayCardColoursFor(dark, true, false).fill);
    WindowViewModel vm = Comparison();
    vm.tray.compare.names = {L"a_rather_long_first_name.txt", L"a_rather_long_second_name.txt"};
    vm.tray.compare.folders = {L"C:\\Users\\someone\\Documents", L"D:\\Archive\\2024\\May"};
    // The table over 18..190: columns of 54 DIP, 76..126 and 130..180.
    const test::Pixels p = PaintTray(vm, D2D1_RECT_F{8, 20, 200, 190}, dark);
    for (const float top : {62.0f, 80.0f}) {
        EXPECT_GT(Ink(p, D2D1_RECT_F{76, top, 126, top + 18}, fill, 24), 10);
        EXPECT_EQ(Ink(p, D2D1_RECT_F{127, top, 130, top + 18}, fill, 24), 0) << "the gap between the columns";
        EXPECT_GT(Ink(p, D2D1_RECT_F{130, top, 180, top + 18}, fill, 24), 10);
        // Below the table's rounded corner, up to its border.
        EXPECT_EQ(Ink(p, D2D1_RECT_F{181, std::max(top, 72.0f), 188, top + 18}, fill, 24), 0)
            << "nothing past the second column";
    }
}

}  // namespace
}  // namespace quorl::ui
