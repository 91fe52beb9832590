// The floating elements of a frame: where the tooltip, the dragged tab's pill and drop hint and the
// info tip go near the edges of the client, and what the overlays draw into a real window, read back
// at the rectangles the layout functions give.

#include "ui/renderer/frame_overlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/support/render_harness.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/renderer/overlay_test_support.h"
#include "ui/graphics/card_colors.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;
// Checks the floating elements of a frame in two ways. The layout tests pass plain numbers to the
// functions that place the cards and compare rectangles, with no window involved. The drawing
// tests fill a view model, paint it over a magenta ground and read pixels at positions taken from
// those same functions, so a moved card moves its probes too. Magenta at a probe means that
// nothing was drawn there, which is how the rules about one overlay hiding another are tested.
constexpr D2D1_COLOR_F kMagenta{1.0f, 0.0f, 1.0f, 1.0f};
// The same colour as kMagenta in the packed form that pixels are compared in; the two have to
// change together.
constexpr uint32_t kMagentaRgb = 0xFF00FF;
// The size matches the canvas of the drawing fixture, so layout coordinates can be used directly
// as pixel positions.
constexpr D2D1_RECT_F kFrameOverlaysClient{0, 0, 800, 600};

using test::ExpectRect;
using test::ToRgb;

// `over` at its alpha on an opaque `under`.
uint32_t Over(const D2D1_COLOR_F& over, const D2D1_COLOR_F& under) { return test::Over(over, 1.0f, ToRgb(under)); }

// Pixels of the box farther than 40 from the colour in some channel.
int InkIn(const test::Pixels& p, uint32_t ground, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        // Right and bottom are exclusive, so neighbouring boxes do not count a pixel twice. The
        // tolerance of 40 keeps slight blending from counting as ink.
        for (int x = left; x < right; ++x) count += !test::NearRgb(p.At(x, y), ground, 40);
    }
    return count;
}

TEST(FrameOverlayLayout, TheTooltipSitsBesideItsAnchorAndStaysInsideTheClient) {
    // The card starts 14 right of and 16 below the anchor, is the text plus 20 wide and 24 high,
    // and keeps 4 from the edges. Anchor 60, 320 with a text of 50 gives 74 to 144 and 336 to 360.
    // Anchor x 790 would reach 874, so the card ends at 796 and starts at 726. A text of 2000 gets
    // 800 - 8 - 20 = 772.
    const struct {
        const char* name;
        float anchorX, anchorY, textWidth, s;
        D2D1_RECT_F card;
        float textBox;
        bool shortened;
    } cases[] = {
        {"beside the anchor", 60, 320, 50, 1, {74, 336, 144, 360}, 50, false},
        {"near the right edge", 790, 100, 50, 1, {726, 116, 796, 140}, 50, false},
        {"near the bottom edge", 100, 590, 50, 1, {114, 572, 184, 596}, 50, false},
        {"the top left corner is not moved", 0, 0, 50, 1, {14, 16, 84, 40}, 50, false},
        {"an anchor left of and above the client", -100, -100, 50, 1, {4, 4, 74, 28}, 50, false},
        {"a text wider than the client", 60, 320, 2000, 1, {4, 336, 796, 360}, 772, true},
        {"at twice the scale", 60, 320, 100, 2, {88, 352, 228, 400}, 100, false},
    };
    for (const auto& c : cases) {
        const TooltipLayout tip = LayoutTooltip(kFrameOverlaysClient, c.anchorX, c.anchorY, c.textWidth, c.s);
        ExpectRect(tip.card, c.card, c.name);
        EXPECT_FLOAT_EQ(tip.textWidth, c.textBox) << c.name;
        EXPECT_EQ(tip.shortened, c.shortened) << c.name;
        // The height depends on the scale alone, not on the text or on how far the card was moved.
        EXPECT_FLOAT_EQ(tip.card.bottom - tip.card.top, 24 * c.s) << c.name;
    }
}

TEST(FrameOverlayLayout, TheTabPillStaysInsideAndCountsPanesAboveOne) {
    EXPECT_EQ(PaneCountText(1), L"");
    EXPECT_EQ(PaneCountText(0), L"");
    EXPECT_EQ(PaneCountText(3), L"3 panes");
    // The card is 43 wider than the title and 28 high: 200 - 28 = 172 on the left, and 172 + 143 =
    // 315 on the right.
    const TabPillLayout plain = LayoutTabPill(kFrameOverlaysClient, 200, 200, 100, 0, 1);
    ExpectRect(plain.card, {172, 186, 315, 214}, "28 DIP left of and 14 DIP above the pointer");
    const TabPillLayout counted = LayoutTabPill(kFrameOverlaysClient, 200, 200, 100, 40, 1);
    EXPECT_FLOAT_EQ(counted.card.right - counted.card.left, plain.card.right - plain.card.left + 7 + 40)
        << "a count adds its width and a 7 DIP gap";
    // Unlike the tooltip, the pill may touch the edges: 800 - 143 = 657 and 600 - 28 = 572, with
    // no margin.
    ExpectRect(LayoutTabPill(kFrameOverlaysClient, 790, 590, 100, 0, 1).card, {657, 572, 800, 600}, "kept inside at the bottom right");
    ExpectRect(LayoutTabPill(kFrameOverlaysClient, 10, 5, 100, 0, 1).card, {0, 0, 143, 28}, "kept inside at the top left");
    EXPECT_FLOAT_EQ(LayoutTabPill(kFrameOverlaysClient, 200, 200, 900, 0, 1).titleWidth, 220) << "a long title is cut at 220 DIP";
    // Fitting the right edge alone would put the pill at 100 - 143 = -43, so the left limit has to
    // be applied after the right one, and the top after the bottom.
    ExpectRect(LayoutTabPill(D2D1_RECT_F{0, 0, 100, 20}, 50, 10, 100, 0, 1).card, {0, 0, 143, 28},
               "too small a client: the left and top edges win");
}

TEST(FrameOverlayLayout, TheDropHintFlipsToTheLeftAndAboveThePointer) {
    // The hint starts 14 right of and 22 below the pointer and is the text plus 28 wide: 114 to
    // 342.
    ExpectRect(LayoutDropHint(kFrameOverlaysClient, 100, 100, 200, false, 0, 1), {114, 122, 342, 150}, "below right");
    // On the right it would end at 714 + 228 = 942, beyond the client, so it ends 10 left of the
    // pointer instead, at 690.
    ExpectRect(LayoutDropHint(kFrameOverlaysClient, 700, 100, 200, false, 0, 1), {462, 122, 690, 150}, "left of the pointer");
    // Below, it would end at 582 + 28 = 610, so its bottom goes 22 above the pointer, at 538.
    ExpectRect(LayoutDropHint(kFrameOverlaysClient, 100, 560, 200, false, 0, 1), {114, 510, 342, 538}, "above the pointer");
    // A second text adds its own width and 17 more: 228 + 50 + 17 = 295.
    ExpectRect(LayoutDropHint(kFrameOverlaysClient, 100, 100, 200, true, 50, 1), {114, 122, 409, 150}, "with a secondary text");
    ExpectRect(LayoutDropHint(kFrameOverlaysClient, -50, -50, 200, false, 0, 1), {6, 6, 234, 34}, "6 DIP inside the top left");

    // Start and length count characters. A length that runs past the end is cut to what is left, a
    // start past the end puts the whole text in the prefix, and an empty match at 0 puts it in the
    // suffix. In each case the three parts joined give the whole text again.
    const struct {
        const wchar_t* text;
        uint64_t start, length;
        const wchar_t *prefix, *highlight, *suffix;
    } parts[] = {
        {L"Move to Documents", 8, 9, L"Move to ", L"Documents", L""},
        {L"Move to Documents now", 8, 9, L"Move to ", L"Documents", L" now"},
        {L"Move to Documents", 8, 100, L"Move to ", L"Documents", L""},
        {L"Move to Documents", 100, 5, L"Move to Documents", L"", L""},
        {L"Move", 0, 0, L"", L"", L"Move"},
    };
    for (const auto& c : parts) {
        const DropHintParts split = SplitDropHint(c.text, c.start, c.length);
        EXPECT_EQ(split.prefix, c.prefix) << c.start << " " << c.length;
        EXPECT_EQ(split.highlight, c.highlight) << c.start << " " << c.length;
        EXPECT_EQ(split.suffix, c.suffix) << c.start << " " << c.length;
    }
}

TEST(FrameOverlayLayout, TheInfoTipShowsSixLinesAndOpensAboveTheStatusBarAndFullCells) {
    EXPECT_EQ(InfoTipLines(L"one").size(), 1u);
    const auto lines = InfoTipLines(L"1\n2\n3\n4\n5\n6\n7\n8");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5], L"6") << "what follows the sixth line break is not shown";
    // Stands for a tip whose element has no placement rule of its own.
    const int32_t none = 0;
    const int32_t cancelSearch = static_cast<int32_t>(ElementId::StatusCancelSearch);
    const int32_t folderSize = static_cast<int32_t>(ElementId::ItemFolderSize);
    // The tip starts 12 right of and 18 below the anchor and is the text plus 20 wide. Its height
    // is 18 per line plus 10: 28 for one line and 64 for three.
    ExpectRect(LayoutInfoTip(kFrameOverlaysClient, 100, 100, 1, 80, none, 28, 1), {112, 118, 212, 146}, "one line");
    ExpectRect(LayoutInfoTip(kFrameOverlaysClient, 100, 100, 3, 80, none, 28, 1), {112, 118, 212, 182}, "three lines");
    // The anchor's y of 100 plays no part here: the bottom is 600 less the status bar's 28 and a
    // gap of 8, which is 564.
    ExpectRect(LayoutInfoTip(kFrameOverlaysClient, 100, 100, 1, 80, cancelSearch, 28, 1), {112, 536, 212, 564},
               "the cancel-search button's tip opens above the status bar");
    // Below the anchor the tip would end at 578 + 64 = 642. It flips so that its bottom is 18
    // above the anchor, at 542, and leaves the cell uncovered.
    ExpectRect(LayoutInfoTip(kFrameOverlaysClient, 100, 560, 3, 80, folderSize, 28, 1), {112, 478, 212, 542},
               "a folder-size cell's tip opens above its anchor when there is no room below");
    // The same anchor without the flip: the bottom stops at 600 - 8 = 592, and the tip may cover
    // the anchor.
    ExpectRect(LayoutInfoTip(kFrameOverlaysClient, 100, 560, 3, 80, none, 28, 1), {112, 528, 212, 592},
               "any other tip is pushed up only as far as the client needs");
    ExpectRect(LayoutInfoTip(kFrameOverlaysClient, 790, 100, 1, 80, none, 28, 1), {692, 118, 792, 146}, "8 DIP inside the right edge");
    const D2D1_RECT_F wide = LayoutInfoTip(kFrameOverlaysClient, 0, 0, 1, 5000, none, 28, 1);
    EXPECT_FLOAT_EQ(wide.right - wide.left, 784) << "at most the client less 16 DIP";
    EXPECT_FLOAT_EQ(wide.left, 8);
}

TEST(FrameOverlayLayout, TheChangesCardShowsEightLinesAtMost) {
    ChangesCardView card;
    card.text = L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
    // Of the twelve lines only eight count, so the height below is 8 x 24 + 54 = 246 however long
    // the text gets.
    EXPECT_EQ(card.LineCount(), 8);
    const D2D1_RECT_F rect = ChangesPopupRect(card, kFrameOverlaysClient, 1);
    EXPECT_FLOAT_EQ(rect.bottom - rect.top, 246) << "8 x 24 + 54 DIP";
    card.text = L"";
    // An empty text still counts as one line, so the card keeps room for a row.
    EXPECT_EQ(card.LineCount(), 1);
}

TEST(FrameOverlayLayout, CardTextIsDrawnAgainstTheCardOverTheBackground) {
    Theme theme = BuildTheme(false, kTestAccent);
    // White at a quarter over black gives 0.25 x 255, rounded to 64 or 0x40 in each channel.
    // Simple colours make the expected blend easy to work out by hand.
    theme.background = D2D1_COLOR_F{0, 0, 0, 1};
    theme.flyoutBackground = D2D1_COLOR_F{1, 1, 1, 0.25f};
    EXPECT_EQ(ToRgb(CardSurfaceColour(theme)), 0x404040u);
    // Unclamped, an alpha of 3 would push the blend out of range; held at 1, it gives the card's
    // own white.
    theme.flyoutBackground.a = 3.0f;
    EXPECT_EQ(ToRgb(CardSurfaceColour(theme)), 0xFFFFFFu) << "the alpha is clamped";
    EXPECT_FLOAT_EQ(CardSurfaceColour(theme).a, 1.0f);
}

// Paints overlays into a real window of the same size as the client rectangle and reads the pixels
// back. The theme is built anew for each test, so a test may change it freely.
class FrameOverlaysDrawTest : public chrome_test::ChromeCanvasTest<800, 600> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        theme_ = BuildTheme(false, kTestAccent);
    }
    test::Pixels Overlays(const WindowViewModel& vm) {
        // Calls DrawFrameOverlays directly and not DrawFrame, so whatever no overlay covers stays
        // magenta.
        return Paint(theme_, kMagenta, [&] { renderer_.DrawFrameOverlays(vm, kFrameOverlaysClient, theme_); });
    }
    float SmallWidth(const std::wstring& text) {
        Compositor& c = window_->Compositor();
        // Measures with the window's own compositor and small format, so the expected positions
        // follow the fonts in use.
        return CachedTextWidth(&c, c.smallFormat.Get(), text);
    }
    // The card colour may be translucent, so the expected fill is its blend with the magenta
    // ground.
    uint32_t Card() const { return Over(ThemeColour(theme_, 18), kMagenta); }

    Theme theme_{};
};

TEST_F(FrameOverlaysDrawTest, TheTooltipIsACard24DipHighBesideItsAnchor) {
    WindowViewModel vm;
    vm.tooltip_text = L"Project";
    vm.tooltip_x = 60;
    vm.tooltip_y = 320;
    const test::Pixels p = Overlays(vm);
    const float width = SmallWidth(vm.tooltip_text);
    // A failed measurement would give a width near zero and leave the text box below with nothing
    // to look at.
    ASSERT_GT(width, 20.0f) << "the text is measured";
    // The measured width is seldom whole, so the card's right edge can cover part of a pixel
    // column. The check outside the card therefore looks one column further on.
    const int right = static_cast<int>(std::floor(74 + width + 20));
    const uint32_t border = Over(ThemeColour(theme_, 15), ThemeColour(theme_, 18));
    // The outline is the first and last row and column of the card; outside it is the ground.
    EXPECT_TRUE(test::NearRgb(p.At(74, 348), border, 6)) << std::hex << p.At(74, 348);
    EXPECT_TRUE(test::NearRgb(p.At(100, 336), border, 6)) << std::hex << p.At(100, 336);
    // The card covers 336 up to but not including 360, so its last row is 359.
    EXPECT_TRUE(test::NearRgb(p.At(100, 359), border, 6)) << std::hex << p.At(100, 359);
    EXPECT_TRUE(test::NearRgb(p.At(73, 348), kMagentaRgb, 4)) << std::hex << p.At(73, 348);
    EXPECT_TRUE(test::NearRgb(p.At(100, 335), kMagentaRgb, 4)) << std::hex << p.At(100, 335);
    EXPECT_TRUE(test::NearRgb(p.At(100, 360), kMagentaRgb, 4)) << std::hex << p.At(100, 360);
    EXPECT_TRUE(test::NearRgb(p.At(right + 1, 348), kMagentaRgb, 4)) << std::hex << p.At(right + 1, 348);
    // Fill between the outline and the text, and the text from 10 DIP in.
    EXPECT_TRUE(test::NearRgb(p.At(78, 340), Card(), 4)) << std::hex << p.At(78, 340);
    // The text starts at 74 + 10 = 84; the box ends before that and begins past the outline.
    EXPECT_EQ(InkIn(p, Card(), 76, 338, 83, 358), 0) << "nothing left of the text";
    EXPECT_GT(InkIn(p, Card(), 84, 338, static_cast<int>(84 + width), 358), 20) << "the text";
}

TEST_F(FrameOverlaysDrawTest, AWarningTooltipHasAnAmberOutlineAndBar) {
    WindowViewModel vm;
    vm.tooltip_text = L"Folder missing";
    vm.tooltip_x = 60;
    vm.tooltip_y = 320;
    vm.tooltip_warning = true;
    const test::Pixels p = Overlays(vm);
    EXPECT_TRUE(test::NearRgb(p.At(74, 348), 0xD48A1A, 12)) << std::hex << p.At(74, 348);
    // The bar is probed at mid height, and the next check looks at the same column near the top,
    // so together they show that the bar is shorter than the card.
    EXPECT_TRUE(test::NearRgb(p.At(78, 348), 0xD48A1A, 6)) << std::hex << p.At(78, 348) << " the bar";
    EXPECT_TRUE(test::NearRgb(p.At(78, 338), Card(), 6)) << std::hex << p.At(78, 338) << " above the bar";
}

TEST_F(FrameOverlaysDrawTest, ALongTooltipIsShortenedInsideTheClient) {
    WindowViewModel vm;
    vm.tooltip_text.assign(400, L'W');
    // From this anchor the card would start at 314. To use the full width it has to move left to
    // 4.
    vm.tooltip_x = 300;
    vm.tooltip_y = 100;
    const test::Pixels p = Overlays(vm);
    // The card spans the client less 4 DIP on both sides, and the text ends inside it.
    EXPECT_TRUE(test::NearRgb(p.At(3, 128), kMagentaRgb, 4)) << std::hex << p.At(3, 128);
    EXPECT_FALSE(test::NearRgb(p.At(4, 128), kMagentaRgb, 40)) << std::hex << p.At(4, 128);
    EXPECT_FALSE(test::NearRgb(p.At(795, 128), kMagentaRgb, 40)) << std::hex << p.At(795, 128);
    EXPECT_TRUE(test::NearRgb(p.At(796, 128), kMagentaRgb, 4)) << std::hex << p.At(796, 128);
    // The text box ends at 796 - 10 = 786 and the outline is column 795, so the box from 788 to
    // 794 has to show bare fill.
    EXPECT_EQ(InkIn(p, Card(), 788, 120, 795, 136), 0) << "the shortened text leaves the last 10 DIP empty";
    EXPECT_GT(InkIn(p, Card(), 14, 120, 780, 136), 200);
}

TEST_F(FrameOverlaysDrawTest, TheChangesCardShowsEightLinesAndItsLink) {
    WindowViewModel vm;
    vm.changes_popup.visible = true;
    vm.changes_popup.anchor_x = 100;
    vm.changes_popup.anchor_y = 40;
    for (int i = 1; i <= 8; ++i) vm.changes_popup.text += std::to_wstring(i) + L"\n";
    // The ninth line is made wide on purpose: if it were drawn, its ink would reach well past the
    // short link and be seen.
    vm.changes_popup.text += L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nW\nW";
    const test::Pixels p = Overlays(vm);
    const D2D1_RECT_F card = ChangesPopupRect(vm.changes_popup, kFrameOverlaysClient, 1);
    const int left = static_cast<int>(card.left), top = static_cast<int>(card.top);
    // The card opens 10 below its anchor: 40 + 10. The probes below depend on that.
    ASSERT_EQ(top, 50);
    // Filled over its whole height, 246 DIP, and nothing below.
    EXPECT_TRUE(test::NearRgb(p.At(left + 300, top + 1), Card(), 4));
    // Row 245 is the last of the 246 and belongs to the outline, so the fill is checked one row
    // above it.
    EXPECT_TRUE(test::NearRgb(p.At(left + 300, top + 244), Card(), 4));
    EXPECT_TRUE(test::NearRgb(p.At(left + 300, top + 247), kMagentaRgb, 4));
    for (int i = 0; i < 8; ++i) {
        // Lines are 24 apart and start 10 below the top: the first takes 10 to 34, the eighth 178
        // to 202.
        EXPECT_GT(InkIn(p, Card(), left + 14, top + 10 + 24 * i, left + 40, top + 34 + 24 * i), 5) << "line " << i + 1;
    }
    // The ninth line (wide) would reach far right below the eighth; only the short link is there.
    EXPECT_EQ(InkIn(p, Card(), left + 230, top + 202, left + 306, top + 238), 0);
    int accentInk = 0;
    for (int y = top + 208; y < top + 238; ++y) {
        // The wide tolerance of 60 lets in the softened edges of the letters, which blend the
        // accent with the card.
        for (int x = left + 14; x < left + 200; ++x) accentInk += test::NearRgb(p.At(x, y), ToRgb(theme_.accent), 60);
    }
    EXPECT_GT(accentInk, 10) << "the link in the accent colour";
}

TEST_F(FrameOverlaysDrawTest, ATooltipHidesTheTipCardAndTheInfoTip) {
    WindowViewModel vm;
    vm.tip_visible = true;
    vm.tip_title = L"Tip";
    vm.tip_text = L"Drag a tab out of the strip to open it in a window of its own.";
    vm.tip_action = L"Show me";
    vm.tip_dismiss = L"Turn off tips";
    vm.info_tip_text = L"Info";
    vm.info_tip_x = 100;
    vm.info_tip_y = 100;
    // Uses the renderer's own status bar height, so the computed card is the one that gets drawn.
    const TipCardLayout tip = LayoutTipCard(kFrameOverlaysClient, renderer_.statusBarHeight, 1);
    // Two below the body the card shows plain fill, so the probe meets neither text nor outline.
    const int tipX = static_cast<int>(tip.card.left) + 20, tipY = static_cast<int>(tip.body.bottom) + 2;
    const D2D1_RECT_F info = LayoutInfoTip(kFrameOverlaysClient, 100, 100, 1, SmallWidth(L"Info"), 0, renderer_.statusBarHeight, 1);
    // Four in from the corner lies inside the outline and left of the text, which starts 10 in.
    const int infoX = static_cast<int>(info.left) + 4, infoY = static_cast<int>(info.top) + 4;

    test::Pixels p = Overlays(vm);
    EXPECT_TRUE(test::NearRgb(p.At(tipX, tipY), Card(), 4)) << "the tip card";
    EXPECT_TRUE(test::NearRgb(p.At(infoX, infoY), Card(), 4)) << "the info tip";
    EXPECT_GT(InkIn(p, Card(), static_cast<int>(tip.body.left), static_cast<int>(tip.body.top),
                    static_cast<int>(tip.body.right), static_cast<int>(tip.body.bottom)),
              50)
        << "the body";

    vm.tooltip_text = L"Project";
    // The tooltip's card starts at 414, 56, away from the info tip at 112, 118, so magenta at that
    // probe means the tip was left out and not covered.
    vm.tooltip_x = 400;
    vm.tooltip_y = 40;
    p = Overlays(vm);
    EXPECT_TRUE(test::NearRgb(p.At(tipX, tipY), kMagentaRgb, 4)) << "no tip card under a tooltip";
    EXPECT_TRUE(test::NearRgb(p.At(infoX, infoY), kMagentaRgb, 4)) << "no info tip under a tooltip";
}

TEST_F(FrameOverlaysDrawTest, TheInfoTipGivesWayToOpenPopupsAndTheChangesCard) {
    WindowViewModel vm;
    vm.info_tip_text = L"Size: 4 GB\nFolders: 12";
    vm.info_tip_x = 100;
    vm.info_tip_y = 300;
    const D2D1_RECT_F info = LayoutInfoTip(kFrameOverlaysClient, 100, 300, 2, SmallWidth(L"Folders: 12"), 0, 28, 1);
    // Three below the top is still above the first line of text, so the probe reads only fill or
    // ground.
    const int x = static_cast<int>(info.left) + 4, y = static_cast<int>(info.top) + 3;
    EXPECT_TRUE(test::NearRgb(Overlays(vm).At(x, y), Card(), 4)) << "shown";
    // The first line takes 5 to 23 below the top and the second 23 to 41; ink in this box can only
    // come from the second.
    EXPECT_GT(InkIn(Overlays(vm), Card(), static_cast<int>(info.left) + 10, static_cast<int>(info.top) + 23,
                    static_cast<int>(info.right) - 10, static_cast<int>(info.top) + 41),
              5)
        << "its second line";
    // Each popup is opened alone and closed before the next, so each check shows that this one
    // popup is enough to hide the tip.
    renderer_.windowOverview.open = true;
    EXPECT_TRUE(test::NearRgb(Overlays(vm).At(x, y), kMagentaRgb, 4)) << "under the overview";
    renderer_.windowOverview.open = false;
    renderer_.windowSwitcher.open = true;
    EXPECT_TRUE(test::NearRgb(Overlays(vm).At(x, y), kMagentaRgb, 4)) << "under the switcher";
    renderer_.windowSwitcher.open = false;
    renderer_.popupList.open = true;
    EXPECT_TRUE(test::NearRgb(Overlays(vm).At(x, y), kMagentaRgb, 4)) << "under the popup list";
    renderer_.popupList.open = false;
    vm.changes_popup.visible = true;
    // Anchored well to the right of the tip, so that the changes card does not itself cover the
    // probe.
    vm.changes_popup.anchor_x = 500;
    vm.changes_popup.anchor_y = 300;
    EXPECT_TRUE(test::NearRgb(Overlays(vm).At(x, y), kMagentaRgb, 4)) << "beside the changes card";
}

TEST_F(FrameOverlaysDrawTest, DropZonesAreTintedAndOutlinedInTheAccent) {
    WindowViewModel vm;
    vm.pane_drop_zones_visible = true;
    vm.pane_drop_zones = {D2D1_RECT_F{100, 100, 300, 300}, D2D1_RECT_F{400, 100, 600, 300}};
    const test::Pixels p = Overlays(vm);
    D2D1_COLOR_F tint = theme_.accent;
    // Sixteen percent of the accent leaves what lies under a zone visible; the outline is drawn in
    // the full colour.
    tint.a = 0.16f;
    for (int left : {100, 400}) {
        EXPECT_TRUE(test::NearRgb(p.At(left + 100, 200), Over(tint, kMagenta), 4)) << left;
        EXPECT_TRUE(test::NearRgb(p.At(left, 200), ToRgb(theme_.accent), 6)) << left << " outline";
        // The outline lies inside the rectangle, on columns 0 and 1 from the left. Column 3
        // already shows the tint, and column -1 is untouched.
        EXPECT_TRUE(test::NearRgb(p.At(left + 1, 200), ToRgb(theme_.accent), 6)) << left << " 2 DIP wide";
        EXPECT_TRUE(test::NearRgb(p.At(left + 3, 200), Over(tint, kMagenta), 4)) << left;
        EXPECT_TRUE(test::NearRgb(p.At(left - 1, 200), kMagentaRgb, 4)) << left;
    }
    // The rectangles stay in the view model; the flag alone has to keep them from being drawn.
    vm.pane_drop_zones_visible = false;
    EXPECT_TRUE(test::NearRgb(Overlays(vm).At(200, 200), kMagentaRgb, 4)) << "only while they are shown";
}

TEST_F(FrameOverlaysDrawTest, TheDraggedTabsPillAndHintFollowThePointer) {
    WindowViewModel vm;
    TabDragGhost& ghost = vm.tab_drag_ghost;
    ghost.visible = true;
    ghost.x = 300;
    ghost.y = 200;
    ghost.title = L"Documents";
    ghost.pane_count = 2;
    ghost.path = L"Move to Work";
    // The match is counted from the start of the path: "Move to " is 8 characters long and "Work"
    // has 4.
    ghost.match_start = 8;
    ghost.match_length = 4;
    ghost.hint = L"Shift: copy";
    Compositor& c = window_->Compositor();
    // The title is measured in the secondary format and the count in the small one, as they are
    // drawn; another format would shift every probe below.
    const TabPillLayout pill = LayoutTabPill(kFrameOverlaysClient, 300, 200, CachedTextWidth(&c, c.secondaryFormat.Get(), ghost.title),
                                             SmallWidth(PaneCountText(2)), 1);
    const test::Pixels p = Overlays(vm);
    const CardColors colours = MakeCardColors(theme_, false);
    const uint32_t fill = ToRgb(colours.fill);
    const int top = static_cast<int>(pill.card.top), left = static_cast<int>(pill.card.left);
    EXPECT_TRUE(test::NearRgb(p.At(left + 5, top + 14), fill, 6)) << std::hex << p.At(left + 5, top + 14);
    EXPECT_GT(InkIn(p, fill, left + 30, top + 4, left + 30 + static_cast<int>(pill.titleWidth), top + 24), 20)
        << "the title";
    // The count follows the title, which starts 30 in, after a gap of 7. A title 60 wide puts it
    // at 30 + 60 + 7 = 97 from the left edge.
    const int count = left + 30 + static_cast<int>(pill.titleWidth) + 7;
    EXPECT_GT(InkIn(p, fill, count, top + 4, count + static_cast<int>(pill.countWidth), top + 24), 10)
        << "the pane count";

    // The path is measured in the body format and the second text in the small one; the hint's
    // width depends on both.
    const D2D1_RECT_F hint = LayoutDropHint(kFrameOverlaysClient, 300, 200, CachedTextWidth(&c, c.bodyFormat.Get(), ghost.path),
                                            true, SmallWidth(ghost.hint), 1);
    const int hintTop = static_cast<int>(hint.top);
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(hint.left) + 6, hintTop + 14), fill, 6));
    const float prefix = CachedTextWidth(&c, c.bodyFormat.Get(), L"Move to ");
    int accentInk = 0;
    for (int y = hintTop + 4; y < hintTop + 24; ++y) {
        for (int x = static_cast<int>(hint.left + 14 + prefix); x < static_cast<int>(hint.right); ++x) {
            const uint32_t px = test::Rgb(p.At(x, y));
            // Letter edges mix the accent with the fill, so an exact match would miss most of
            // them. Counting pixels whose blue exceeds their red by more than 60 accepts those
            // mixtures and leaves out neutral greys.
            accentInk += (px & 0xFF) > ((px >> 16) & 0xFF) + 60;
        }
    }
    EXPECT_GT(accentInk, 5) << "the highlighted part in the accent";

    // The other fields keep their values, so the flag alone has to hide the pill.
    ghost.visible = false;
    EXPECT_TRUE(test::NearRgb(Overlays(vm).At(left + 5, top + 14), kMagentaRgb, 4)) << "nothing without a drag";
}

TEST_F(FrameOverlaysDrawTest, TheFrameDrawsTheOverlaysUnderTheSwitcher) {
    WindowViewModel vm;
    vm.tooltip_text = L"Project";
    vm.tooltip_x = 60;
    vm.tooltip_y = 320;
    renderer_.SetDpiScale(1.0f);
    const auto frame = [&] {
        // Draws the whole frame, so the order of its layers is tested, which the direct calls of
        // the other tests cannot show.
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext*) { renderer_.DrawFrame(vm, kFrameOverlaysClient, theme_); });
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        return window_->ReadBack();
    };
    // Under the tooltip lies the frame's own background and not magenta, so the card's colour is
    // compared without blending.
    const uint32_t card = ToRgb(ThemeColour(theme_, 18));
    EXPECT_TRUE(test::NearRgb(frame().At(78, 340), card, 4)) << "the tooltip over the frame";
    WindowSwitcherContent content;
    content.entries.resize(2);
    // Setting the content also opens the switcher, so the next frame includes it with no separate
    // step.
    renderer_.windowSwitcher.SetContent(std::move(content), kFrameOverlaysClient, 1.0f);
    // The switcher's scrim (black at 30 %) lies over the tooltip.
    D2D1_COLOR_F scrim{0, 0, 0, 0.30f};
    // A channel of 200 in the card becomes 200 x 0.7 = 140 under the scrim. An unchanged card
    // colour would mean that the tooltip was drawn on top.
    EXPECT_TRUE(test::NearRgb(frame().At(78, 340), Over(scrim, ThemeColour(theme_, 18)), 4));
    renderer_.windowSwitcher.open = false;
}

}  // namespace
}  // namespace quorl::ui
