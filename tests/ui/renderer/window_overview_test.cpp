// The window overview's view: the layout of its panel and card grid, the hit test of every part, the
// scrolling of the grid, its text routines, and the overlay drawn into a real window with three
// windows handed in, read back and saved as a picture.

#include "ui/renderer/window_overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/window/window_overview.h"
#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/renderer/overlay_test_support.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/overlay_text.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;
// The same size as the canvas of the drawing tests, so places worked out in the layout tests hold
// for their pixels too.
constexpr D2D1_RECT_F kWindowOverviewArea{0, 0, 1280, 800};

using test::ExpectRect;
using test::FromRgb;
using test::Over;
using test::ToRgb;

// Names and paths count from 1 while the index in the third field and the active argument count
// from 0: with active 0, "Tab 1" is the active one.
std::vector<WindowOverviewTab> Tabs(int count, int active) {
    std::vector<WindowOverviewTab> tabs;
    for (int i = 0; i < count; ++i) {
        tabs.push_back({L"Tab " + std::to_wstring(i + 1),
                        L"C:\\Users\\demo\\Documents\\Projects\\folder " + std::to_wstring(i + 1), i, i == active});
    }
    return tabs;
}

// Three windows: this one with three tabs, a second with two and a third with twelve, of which the
// card lists ten.
WindowOverviewContent ThreeWindows() {
    WindowOverviewContent content;
    content.texts = WindowOverviewTexts({});
    content.merge_enabled = true;
    content.cards.push_back(MakeWindowOverviewCard(L"Work", 0x4CC2FF, Tabs(3, 0), false, true));
    // The fourth argument marks a minimized window and the fifth the window that shows the
    // overview: the third card's subtitle says "Minimized", and the first card gets no switch
    // button.
    content.cards.push_back(MakeWindowOverviewCard(L"Photos", 0xF5A65B, Tabs(2, 1), false, false));
    content.cards.push_back(MakeWindowOverviewCard(L"Archive", 0x7FD88F, Tabs(12, 2), true, false));
    return content;
}

// No text factory is handed in, so button widths come from the number of characters and not from a
// font. The expected places are therefore exact and the same on every machine.
class WindowOverviewLayoutTest : public ::testing::Test {
protected:
    // The language has to be set before any content is made: button widths follow the length of
    // the labels, and the tests compare the English texts.
    static void SetUpTestSuite() { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
    // Laid out before any drawing: button texts count 13 DIP a character.
    void Open(WindowOverviewContent content, const D2D1_RECT_F& area = kWindowOverviewArea, float scale = 1.0f) {
        view_.SetContent(std::move(content), area, scale);
    }
    // A fresh view for each test. Calling Open again within a test replaces the content of the
    // same open overlay, scroll included as far as it still fits.
    WindowOverviewView view_;
};

// The panel lies 14 DIP inside the window and the content 20 DIP inside the panel at the sides.
// That leaves 1212 DIP, and (1212 - 3 x 14) / 4 = 292.5 for a column. "Done" is 4 x 13 + 32 = 84
// wide, so its button starts at 1246 - 84 = 1162.
TEST_F(WindowOverviewLayoutTest, ThreeWindowsFillOneRowOfFourCells) {
    Open(ThreeWindows());
    EXPECT_TRUE(view_.open);
    ExpectRect(view_.panel, {14, 14, 1266, 786}, "panel");
    ExpectRect(view_.content, {34, 72, 1246, 776}, "content");
    ExpectRect(view_.doneButton, {1162, 27, 1246, 59}, "done: \"Done\" and 32 DIP");
    ExpectRect(view_.mergeButton, {901, 27, 1154, 59}, "merge: 8 DIP left of done");
    ASSERT_EQ(view_.cardLayouts.size(), 3u);
    // Four columns of 292.5 DIP with 14 DIP between them; the row as tall as its tallest card, the
    // one listing ten tabs and its more line.
    const float lefts[] = {34, 340.5, 647};
    for (size_t i = 0; i < 3; ++i) ExpectRect(view_.cardLayouts[i].card, {lefts[i], 76, lefts[i] + 292.5f, 506}, "card");
    ExpectRect(view_.newWindowCell, {953.5, 76, 1246, 506}, "new-window cell");
    // 4 DIP above the row, the row's 430 and 8 below it. The content area is 704 high, so nothing
    // needs to scroll.
    EXPECT_FLOAT_EQ(view_.contentHeight, 442);
    // A part that a card does not have keeps an empty rectangle, whose right edge of 0 is what
    // tells it is missing.
    EXPECT_EQ(view_.cardLayouts[0].switchButton.right, 0) << "no switch button for this window";
    // Nine characters make 9 x 13 + 24 = 141. The card ends at 633, so the button runs from 623 -
    // 141 = 482 to 623.
    ExpectRect(view_.cardLayouts[1].switchButton, {482, 88, 623, 116}, "\"Switch to\" and 24 DIP, 10 DIP from the right");
    ASSERT_EQ(view_.cardLayouts[0].tabRows.size(), 3u);
    // Rows start 58 DIP below the card's top, are 30 high and follow every 34, so the second
    // begins at 76 + 58 + 34 = 168. They keep 10 DIP from the card's sides.
    ExpectRect(view_.cardLayouts[0].tabRows[1], {44, 168, 316.5, 198}, "second tab row");
}

// The card is cut to ten tabs when it is made, and the more text counts the rest, 12 - 10. The
// subtitle still gives the full number.
TEST_F(WindowOverviewLayoutTest, AWindowOfTwelveTabsListsTenAndItsMoreLine) {
    Open(ThreeWindows());
    const WindowOverviewCard& card = view_.cards[2];
    EXPECT_EQ(card.tabs.size(), 10u);
    EXPECT_EQ(card.more_text, L"2 more tabs");
    EXPECT_EQ(card.subtitle, L"12 tabs \u00B7 Minimized");
    const OverviewCardLayout& layout = view_.cardLayouts[2];
    ASSERT_EQ(layout.tabRows.size(), 10u);
    // The tenth row begins at 76 + 58 + 9 x 34 = 440. The more line takes the place where an
    // eleventh row would start, at 474, and is 24 high.
    ExpectRect(layout.tabRows[9], {657, 440, 929.5, 470}, "the tenth row");
    ExpectRect(layout.moreLine, {659, 474, 927.5, 498}, "the more line below it");
    EXPECT_EQ(view_.cardLayouts[1].moreLine.right, 0) << "no more line when every tab is listed";
    // A card handed more than ten tabs still lays out ten rows.
    WindowOverviewContent content = ThreeWindows();
    // Assigned after the card was made, so the cut to ten has not been applied to these tabs and
    // the layout has to keep the limit by itself.
    content.cards[1].tabs = Tabs(14, 0);
    Open(std::move(content));
    EXPECT_EQ(view_.cardLayouts[1].tabRows.size(), 10u);
}

// Eight cards and the new-window cell need more than one row. The card of twelve tabs is in the
// first row and sets its height, so the second starts at 76 + 430 + 14 = 520.
TEST_F(WindowOverviewLayoutTest, TheGridHasAtMostFourColumnsAndOneInANarrowWindow) {
    WindowOverviewContent many = ThreeWindows();
    for (int i = 0; i < 5; ++i) many.cards.push_back(MakeWindowOverviewCard(L"More", 0x94A3B8, Tabs(1, 0), false, false));
    Open(std::move(many));
    int firstRow = 0;
    for (const OverviewCardLayout& layout : view_.cardLayouts) firstRow += layout.card.top == 76;
    EXPECT_EQ(firstRow, 4) << "four columns at 1280 DIP";
    EXPECT_FLOAT_EQ(view_.cardLayouts[4].card.left, 34);
    EXPECT_FLOAT_EQ(view_.cardLayouts[4].card.top, 520) << "the second row 14 DIP below the first";

    Open(ThreeWindows(), D2D1_RECT_F{0, 0, 400, 500});
    for (const OverviewCardLayout& layout : view_.cardLayouts) EXPECT_FLOAT_EQ(layout.card.left, 34);
    // In one column each card keeps its own height: 58 + 3 x 34 + 8 = 168 for three tabs, 58 + 10
    // x 34 + 24 + 8 = 430 for the long one. Two tabs would come to 134, but a card is at least 140
    // high, as is the new-window cell.
    EXPECT_FLOAT_EQ(view_.newWindowCell.top, 76 + 168 + 14 + 140 + 14 + 430 + 14);
    EXPECT_FLOAT_EQ(view_.contentHeight, 4 + 168 + 140 + 430 + 140 + 3 * 14 + 8);
}

// The points follow from the places in the first layout test. A part inside a card wins over the
// card, and window and tab are -1 where they do not apply. Left and top edges belong to a part,
// right edges do not, so a point on a border is never claimed by both sides.
TEST_F(WindowOverviewLayoutTest, EveryPartIsHitWhereItLies) {
    Open(ThreeWindows());
    const struct {
        const char* name;
        float x, y;
        OverviewHit hit;
    } cases[] = {
        {"outside the panel", 5, 5, {kOverviewOutside, -1, -1}},
        {"done", 1200, 40, {kOverviewDoneButton, -1, -1}},
        {"merge", 1000, 40, {kOverviewMergeButton, -1, -1}},
        {"the title band", 500, 40, {kOverviewPanel, -1, -1}},
        {"below the grid", 500, 700, {kOverviewPanel, -1, -1}},
        {"between two cards", 330, 100, {kOverviewPanel, -1, -1}},
        {"a card", 100, 100, {kOverviewCard, 0, -1}},
        {"a card's left top corner", 34, 76, {kOverviewCard, 0, -1}},
        {"a card's right edge is outside it", 326.5, 100, {kOverviewPanel, -1, -1}},
        {"a tab row", 100, 180, {kOverviewTabRow, 0, 1}},
        {"between two tab rows", 100, 200, {kOverviewCard, 0, -1}},
        {"a switch button", 550, 100, {kOverviewSwitchButton, 1, -1}},
        {"where this window has no switch button", 300, 100, {kOverviewCard, 0, -1}},
        {"the tenth tab row", 700, 450, {kOverviewTabRow, 2, 9}},
        {"the more line", 700, 480, {kOverviewMoreLine, 2, -1}},
        {"the new-window cell", 1000, 300, {kOverviewNewWindow, -1, -1}},
    };
    for (const auto& c : cases) {
        const OverviewHit hit = view_.HitTest(c.x, c.y);
        EXPECT_EQ(hit.kind, c.hit.kind) << c.name;
        EXPECT_EQ(hit.window, c.hit.window) << c.name;
        EXPECT_EQ(hit.tab, c.hit.tab) << c.name;
    }
    view_.Close();
    // The same point lay on a card a moment ago; once closed, the view reports no part at all, not
    // even the outside.
    EXPECT_EQ(view_.HitTest(100, 100).kind, kOverviewClosed);
}

// merge_enabled is left at its default here. The point is the one that hits the merge button with
// three windows, and now it falls through to the panel, so a click there cannot be taken for a
// merge.
TEST_F(WindowOverviewLayoutTest, OneWindowCannotMerge) {
    WindowOverviewContent content;
    content.texts = WindowOverviewTexts({});
    content.cards.push_back(MakeWindowOverviewCard(L"Work", 0x4CC2FF, Tabs(1, 0), false, true));
    Open(std::move(content));
    EXPECT_EQ(view_.HitTest(1000, 40).kind, kOverviewPanel) << "the merge button does nothing";
    EXPECT_EQ(view_.cardLayouts.size(), 1u);
    // Two columns of (1212 - 14) / 2 = 599 DIP put the second at 34 + 599 + 14 = 647.
    EXPECT_FLOAT_EQ(view_.newWindowCell.left, 647) << "one card and the new-window cell, two columns";
}

// A window of 400 x 500 leaves a content area from 72 to 476, which is 404 high, for a grid of
// 932. ScrollBy returns whether the view moved, so it is false at either end and for a step too
// small to see.
TEST_F(WindowOverviewLayoutTest, TheWheelScrollsTheGridWithinItsHeight) {
    Open(ThreeWindows(), D2D1_RECT_F{0, 0, 400, 500});
    const float viewport = view_.content.bottom - view_.content.top;
    const float limit = view_.contentHeight - viewport;
    ASSERT_FLOAT_EQ(limit, 932 - 404);
    EXPECT_FALSE(view_.ScrollBy(-64)) << "already at the top";
    EXPECT_TRUE(view_.ScrollBy(64));
    EXPECT_FLOAT_EQ(view_.scroll, 64);
    // With 64 scrolled away, the point at 110 corresponds to 174 in the unscrolled grid, inside
    // the second row's 168 to 198. The hit test must take the scroll into account just as the
    // drawing does.
    EXPECT_EQ(view_.HitTest(100, 110).kind, kOverviewTabRow) << "the second tab row moved up under the point";
    EXPECT_EQ(view_.HitTest(100, 110).tab, 1);
    EXPECT_TRUE(view_.ScrollBy(100000));
    EXPECT_FLOAT_EQ(view_.scroll, limit);
    EXPECT_FALSE(view_.ScrollBy(64)) << "clamped at the end";
    EXPECT_TRUE(view_.ScrollBy(-0.6f));
    EXPECT_FALSE(view_.ScrollBy(-0.3f)) << "less than half a pixel";
    // New content for the same overlay keeps the scroll, clamped to the new grid.
    Open(ThreeWindows(), D2D1_RECT_F{0, 0, 400, 900});
    // The taller window shows 804 of the 932, so the scroll of about 527 has to come down to 128.
    // Without the clamp the grid would end above the bottom of its area.
    EXPECT_FLOAT_EQ(view_.scroll, view_.contentHeight - (view_.content.bottom - view_.content.top));
    view_.Close();
    EXPECT_FLOAT_EQ(view_.scroll, 0);

    // 800 x 1000 pixels at scale 2 are the 400 x 500 DIP from above, so there is room to scroll.
    // ScrollBy takes DIP while the stored scroll is in pixels.
    Open(ThreeWindows(), D2D1_RECT_F{0, 0, 800, 1000}, 2.0f);
    EXPECT_TRUE(view_.ScrollBy(64));
    EXPECT_FLOAT_EQ(view_.scroll, 128) << "DIP times the scale";
}

// SetHover returns whether the hover changed, so a pointer moving within one part reports nothing
// new. EndDrag puts the target back to closed and -1, which keeps the next drag from starting with
// an old target.
TEST_F(WindowOverviewLayoutTest, HoverAndDragChangeOnlyThroughTheirCalls) {
    Open(ThreeWindows());
    EXPECT_TRUE(view_.SetHover({kOverviewTabRow, 0, 1}));
    EXPECT_FALSE(view_.SetHover({kOverviewTabRow, 0, 1}));
    view_.UpdateDrag(0, 1, 500, 300, {kOverviewCard, 1, -1});
    EXPECT_TRUE(view_.dragging);
    EXPECT_EQ(view_.dropTarget.window, 1);
    view_.EndDrag();
    EXPECT_FALSE(view_.dragging);
    EXPECT_EQ(view_.dropTarget.kind, kOverviewClosed);
    EXPECT_EQ(view_.dropTarget.window, -1);
    view_.Close();
    EXPECT_FALSE(view_.open);
    EXPECT_EQ(view_.hover.kind, kOverviewClosed);
}

// Needs DirectWrite but no window or device. A failed assertion in SetUp skips the test body, so
// the tests may use the factory and the format without checking them.
class OverlayTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        format_ = MakeOverlayTextFormat(factory_.Get(), L"Segoe UI", L"en-us", 12.0f, 400.0f, 1.5f);
        ASSERT_TRUE(format_);
    }
    // Measured with the 18 pixel format from SetUp. Real glyph widths depend on the font, so the
    // tests compare widths with each other or with a loose bound.
    float Width(const std::wstring& text) { return OverlayTextWidth(factory_.Get(), format_.Get(), text); }
    Microsoft::WRL::ComPtr<IDWriteFactory> factory_;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format_;
};

// One line, centred in its height and trimmed at a character, so a label too long for its button
// is shortened and not wrapped out of it.
TEST_F(OverlayTextTest, FormatsAreOneLineCentredAndTrimmed) {
    EXPECT_FLOAT_EQ(format_->GetFontSize(), 18.0f) << "12 DIP at the scale 1.5";
    EXPECT_EQ(format_->GetWordWrapping(), DWRITE_WORD_WRAPPING_NO_WRAP);
    EXPECT_EQ(format_->GetParagraphAlignment(), DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    DWRITE_TRIMMING trimming{};
    Microsoft::WRL::ComPtr<IDWriteInlineObject> sign;
    ASSERT_TRUE(SUCCEEDED(format_->GetTrimming(&trimming, &sign)));
    EXPECT_EQ(trimming.granularity, DWRITE_TRIMMING_GRANULARITY_CHARACTER);
    // Without a factory the result is an empty pointer and not a crash. The same goes for the
    // font: with no format to read from, OverlayFontOf falls back to fixed names.
    EXPECT_FALSE(MakeOverlayTextFormat(nullptr, L"Segoe UI", L"en-us", 12.0f, 400.0f, 1.0f));
    const OverlayFont fallback = OverlayFontOf(nullptr);
    EXPECT_EQ(fallback.family, L"Segoe UI");
    EXPECT_EQ(fallback.locale, L"zh-cn");
    EXPECT_EQ(OverlayFontOf(format_.Get()).locale, L"en-us");
}

// DirectWrite measures text with and without its trailing spaces; here they must count, as the
// second comparison shows. Empty text and a missing factory or format give 0.
TEST_F(OverlayTextTest, WidthsCountTrailingSpaceAndNothingForNothing) {
    EXPECT_GT(Width(L"Window"), 20.0f);
    EXPECT_GT(Width(L"Window  "), Width(L"Window"));
    EXPECT_EQ(Width(L""), 0.0f);
    EXPECT_EQ(OverlayTextWidth(nullptr, format_.Get(), L"Window"), 0.0f);
    EXPECT_EQ(OverlayTextWidth(factory_.Get(), nullptr, L"Window"), 0.0f);
}

// Folders are dropped from the front one after another and replaced by an ellipsis until the rest
// fits, because the end of a path tells more than its beginning.
TEST_F(OverlayTextTest, LongPathsLoseTheirLeadingFoldersFirst) {
    const std::wstring path = L"C:\\Users\\demo\\Documents\\Projects\\notes.txt";
    EXPECT_EQ(ElideLeadingFolders(factory_.Get(), format_.Get(), path, 10000), path) << "fits";
    // The limit is taken from the expected text itself, plus one pixel for rounding. The next
    // longer try would also hold "\Documents", which is far wider than that one pixel.
    const float tail = Width(L"\u2026\\Projects\\notes.txt");
    EXPECT_EQ(ElideLeadingFolders(factory_.Get(), format_.Get(), path, tail + 1), L"\u2026\\Projects\\notes.txt")
        << "the longest end that fits";
    // Nothing fits into one pixel, so the result is wider than asked for: the file name is never
    // cut here, and shortening it further is left to the trimming of the format.
    EXPECT_EQ(ElideLeadingFolders(factory_.Get(), format_.Get(), path, 1), L"\u2026\\notes.txt")
        << "the shortest try when none fits";
    // With nothing in front of a separator there is no folder to drop, so the text comes back
    // unchanged, without an ellipsis.
    EXPECT_EQ(ElideLeadingFolders(factory_.Get(), format_.Get(), L"notes.txt", 1), L"notes.txt") << "no separator";
    EXPECT_EQ(ElideLeadingFolders(factory_.Get(), format_.Get(), L"\\server", 1), L"\\server")
        << "only a leading separator";
}

// Here the view draws with a real font, so buttons have other widths than in the layout tests. The
// tests therefore read button places from the view, while the cards, which do not depend on text
// widths, may be probed at fixed pixels.
class WindowOverviewDrawTest : public chrome_test::ChromeCanvasTest<1280, 800> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        theme_ = BuildTheme(false, kTestAccent);
    }
    void TearDown() override {
        renderer_.windowOverview.Close();
        ChromeCanvasTest::TearDown();
    }
    void Open(WindowOverviewContent content, const D2D1_RECT_F& area = kWindowOverviewArea) {
        renderer_.windowOverview.SetContent(std::move(content), area, 1.0f);
    }
    test::Pixels Draw() {
        // The context, factory and body format come from the test window's compositor, so the
        // overlay is drawn with the same objects as in a running window. The canvas is cleared to
        // white, which the expected scrim colour builds on.
        Compositor& c = window_->Compositor();
        return Paint(theme_, D2D1::ColorF(1, 1, 1),
                     [&] { renderer_.DrawWindowOverview(c.deviceContext.Get(), c.dwriteFactory.Get(), c.bodyFormat.Get(), theme_); });
    }
    WindowOverviewView& View() { return renderer_.windowOverview; }
    // The panel's ground, which is opaque white in the light theme.
    uint32_t Panel() const { return ToRgb(theme_.flyoutBackground); }
    // Card fills are translucent, so the expected colour is mixed here: 3.5 % of the text colour
    // over the panel. Row and badge colours are then mixed over this result, in the order they are
    // drawn.
    uint32_t CardFill() const { return Over(theme_.text, 0.035f, Panel()); }

    Theme theme_{};
};

TEST_F(WindowOverviewDrawTest, TheOverlayOfThreeWindows) {
    Open(ThreeWindows());
    const test::Pixels p = Draw();
    ASSERT_TRUE(View().laidOut);
    ASSERT_TRUE(View().formats[WindowOverviewView::kCardName]) << "the formats were made";
    // The scrim; the panel's shadow reaches 15 DIP beyond it, and the outermost of its six layers
    // covers the client's first column.
    const uint32_t scrim = Over({0, 0, 0, 1}, 0.32f, 0xFFFFFF);
    // Black at 32 % over white gives about 173, and one layer of 4 % on top about 166.
    EXPECT_TRUE(test::NearRgb(p.At(0, 400), Over({0, 0, 0, 1}, 0.04f, scrim), 2)) << std::hex << p.At(0, 400);
    // Two pixels left of the panel the layers lie on top of each other, so the 4 % is applied six
    // times, each over the result of the one before: 173 x 0.96 to the sixth power is about 136.
    EXPECT_TRUE(test::NearRgb(p.At(12, 400), Over({0, 0, 0, 1}, 0.04f, Over({0, 0, 0, 1}, 0.04f, Over({0, 0, 0, 1}, 0.04f,
                              Over({0, 0, 0, 1}, 0.04f, Over({0, 0, 0, 1}, 0.04f, Over({0, 0, 0, 1}, 0.04f, scrim)))))), 3))
        << std::hex << p.At(12, 400) << " all six layers next to the panel";
    EXPECT_TRUE(test::NearRgb(p.At(640, 700), Panel(), 3)) << "the panel below the grid";
    for (const OverviewCardLayout& layout : View().cardLayouts) {
        // Four pixels above the card's bottom there is neither a row nor the more line, so the
        // bare fill shows. The cards share the row's height, so this holds for the shorter ones
        // too.
        const int x = static_cast<int>(layout.card.left) + 100, y = static_cast<int>(layout.card.bottom) - 4;
        EXPECT_TRUE(test::NearRgb(p.At(x, y), CardFill(), 3)) << std::hex << p.At(x, y);
    }
    // The window colour's dot and bar, the accent Done button and its white text.
    EXPECT_TRUE(test::NearRgb(p.At(34 + 19, 76 + 23), 0x4CC2FF, 8)) << std::hex << p.At(53, 99);
    EXPECT_TRUE(test::NearRgb(p.At(340 + 19, 76 + 23), 0xF5A65B, 8));
    EXPECT_TRUE(test::NearRgb(p.At(200, 78), 0x4CC2FF, 8)) << "the colour bar";
    const D2D1_RECT_F done = View().doneButton;
    // Near the left edge at half height, where the centred label does not reach, so the fill is
    // seen without any ink.
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(done.left) + 4, static_cast<int>(done.top) + 16),
                              ToRgb(theme_.accent), 4))
        << "Done";
    // This window's badge instead of a switch button; a switch button on the others.
    int badge = 0;
    // Counts the badge's tint, 14 % accent over the card, along one line instead of probing a
    // single point, because the badge's width follows its text.
    for (int x = 200; x < 314; ++x) badge += test::NearRgb(p.At(x, 91), Over(theme_.accent, 0.14f, CardFill()), 3);
    EXPECT_GT(badge, 5);
    const D2D1_RECT_F button = View().cardLayouts[1].switchButton;
    EXPECT_FALSE(test::NearRgb(p.At(static_cast<int>(button.left), static_cast<int>(button.top) + 14), CardFill(), 3))
        << "the switch button's outline";
    // The more line's ink, and the tab rows' fills: the active one stronger.
    const OverviewCardLayout& archive = View().cardLayouts[2];
    // Close to the row's top left, clear of the text. The third tab is the active one of this
    // card, as Tabs(12, 2) counts from 0, so rows 0 and 2 show the two strengths.
    const auto fillAt = [&](const D2D1_RECT_F& row) { return p.At(static_cast<int>(row.left) + 8, static_cast<int>(row.top) + 3); };
    EXPECT_TRUE(test::NearRgb(fillAt(archive.tabRows[0]), Over(theme_.text, 0.05f, CardFill()), 3));
    EXPECT_TRUE(test::NearRgb(fillAt(archive.tabRows[2]), Over(theme_.text, 0.09f, CardFill()), 3)) << "active";
    int more = 0;
    // Looks at the first 80 columns of the line. The tolerance of 40 passes over faint differences
    // in the fill, so what is counted is text.
    for (int y = static_cast<int>(archive.moreLine.top); y < archive.moreLine.bottom; ++y) {
        for (int x = static_cast<int>(archive.moreLine.left); x < archive.moreLine.left + 80; ++x) {
            more += !test::NearRgb(p.At(x, y), CardFill(), 40);
        }
    }
    EXPECT_GT(more, 10) << "\"2 more tabs\"";
    // Seven pixels inside the panel's right edge, the column in which the test of the tall grid
    // finds the scroll bar.
    EXPECT_TRUE(test::NearRgb(p.At(1259, 300), Panel(), 3)) << "no scroll bar while the grid fits";

    // The picture of the overlay, written and read back as it was drawn.
    test::ExpectSavedPicture(*window_, L"overview-three-windows.png", p,
                             {{0, 400}, {640, 700}, {53, 99}, {200, 78}, {700, 480}});
}

TEST_F(WindowOverviewDrawTest, MergingIsGreyedWithOneWindow) {
    WindowOverviewContent content;
    content.texts = WindowOverviewTexts({});
    content.cards.push_back(MakeWindowOverviewCard(L"Work", 0x4CC2FF, Tabs(1, 0), false, true));
    Open(std::move(content));
    const test::Pixels disabled = Draw();
    // Switched on in the view directly, so the two pictures differ in this flag alone: same
    // content, same places.
    View().mergeEnabled = true;
    const test::Pixels enabled = Draw();
    const D2D1_RECT_F& merge = View().mergeButton;
    // The darkest pixel of the label: full text colour when enabled, 40 % of it when not.
    const auto darkest = [&](const test::Pixels& p) {
        // Starts at the brightest value and keeps the lowest of the last colour byte. The inset of
        // 4 and 8 pixels keeps the button's outline out of the search.
        int low = 255;
        for (int y = static_cast<int>(merge.top) + 4; y < merge.bottom - 4; ++y) {
            for (int x = static_cast<int>(merge.left) + 8; x < merge.right - 8; ++x) low = std::min<int>(low, p.At(x, y) & 0xFF);
        }
        return low;
    };
    // Black at 40 % over white comes to 153, just above the limit of 150 for the greyed label,
    // while full text colour goes well below 130. The gap between the limits leaves room for the
    // smoothing of the letters.
    EXPECT_LT(darkest(enabled), 130);
    EXPECT_GT(darkest(disabled), 150);
}

TEST_F(WindowOverviewDrawTest, ADraggedTabTintsItsTargetAndFollowsThePointer) {
    Open(ThreeWindows());
    WindowOverviewView& view = View();
    // The hit test below needs the final places before anything is drawn. Factory and formats come
    // first, since Layout measures the buttons with them; otherwise the target could be found in
    // one layout and drawn in another.
    view.layoutFactory = window_->Compositor().dwriteFactory.Get();
    view.EnsureFormats(window_->Compositor().dwriteFactory.Get(), window_->Compositor().bodyFormat.Get());
    view.Layout();
    // Tab 1 of window 0 is carried to a point below the two tab rows of the second card, so the
    // hit is the card itself and not one of its rows.
    view.UpdateDrag(0, 1, 500, 300, view.HitTest(500, 300));
    ASSERT_EQ(view.dropTarget.kind, kOverviewCard);
    ASSERT_EQ(view.dropTarget.window, 1);
    const test::Pixels p = Draw();
    const D2D1_RECT_F target = view.cardLayouts[1].card;
    // The tint takes the place of the card's usual fill, so it is mixed over the panel and not
    // over CardFill.
    const uint32_t tint = Over(theme_.accent, 0.1f, Panel());
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(target.left) + 100, static_cast<int>(target.bottom) - 4), tint, 3))
        << "the target card's tint";
    // Two pixels lower than the tint's probe. The wide tolerance allows for an outline that blends
    // with what lies beside it.
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(target.left) + 100, static_cast<int>(target.bottom) - 2),
                              ToRgb(theme_.accent), 30))
        << "its accent outline";
    // The carried row fades to 35 % of its fill; its neighbour keeps the full one.
    const D2D1_RECT_F carried = view.cardLayouts[0].tabRows[1];
    const D2D1_RECT_F other = view.cardLayouts[0].tabRows[2];
    // The fade multiplies the row's own 5 %: 0.05 x 0.35 = 0.0175 of the text colour.
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(carried.left) + 8, static_cast<int>(carried.top) + 3),
                              Over(theme_.text, 0.05f * 0.35f, CardFill()), 2));
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(other.left) + 8, static_cast<int>(other.top) + 3),
                              Over(theme_.text, 0.05f, CardFill()), 2));
    // The ghost at the pointer: the window's colour dot 13 DIP in and the accent outline.
    EXPECT_TRUE(test::NearRgb(p.At(500 - 14 + 13, 300), 0x4CC2FF, 10)) << std::hex << p.At(499, 300);
    // The ghost's left edge is 14 pixels left of the pointer, at 486, with the dot 13 further in
    // at 499. On a thin outline the exact colour depends on blending, so the check asks for much
    // more blue than red.
    const uint32_t outline = test::Rgb(p.At(500 - 14, 300));
    EXPECT_GT(static_cast<int>(outline & 0xFF) - static_cast<int>(outline >> 16), 100) << std::hex << outline;

    // Moved on without an EndDrag, as a pointer does during one drag. The new target must replace
    // the old one, so the card is probed again at the end at the pixel that showed the tint.
    view.UpdateDrag(0, 1, 1000, 300, view.HitTest(1000, 300));
    ASSERT_EQ(view.dropTarget.kind, kOverviewNewWindow);
    const test::Pixels cell = Draw();
    const D2D1_RECT_F& window = view.newWindowCell;
    EXPECT_TRUE(test::NearRgb(cell.At(static_cast<int>(window.left) + 40, static_cast<int>(window.bottom) - 20),
                              Over(theme_.accent, 0.1f, Panel()), 3))
        << "the new-window cell turns accent";
    EXPECT_TRUE(test::NearRgb(cell.At(static_cast<int>(target.left) + 100, static_cast<int>(target.bottom) - 4),
                              CardFill(), 3))
        << "the card is no longer the target";
}

// The thumb has the viewport's share of the grid: 404 x 404 / 932 is about 175, well over the
// least height of 24. It starts at 72, so 5 pixels below the top is on it and 3 below its end is
// bare panel again.
TEST_F(WindowOverviewDrawTest, AGridTallerThanItsViewportHasAScrollBar) {
    Open(ThreeWindows(), D2D1_RECT_F{0, 0, 400, 500});
    const WindowOverviewView& view = View();
    const float viewport = view.content.bottom - view.content.top;
    const float thumb = std::max(24.0f, viewport * viewport / view.contentHeight);
    test::Pixels p = Draw();
    const int x = static_cast<int>(view.panel.right) - 7;
    EXPECT_TRUE(test::NearRgb(p.At(x, static_cast<int>(view.content.top) + 5), Over(theme_.text, 0.25f, Panel()), 3))
        << std::hex << p.At(x, static_cast<int>(view.content.top) + 5);
    EXPECT_TRUE(test::NearRgb(p.At(x, static_cast<int>(view.content.top + thumb) + 3), Panel(), 3));
    // Scrolled through the renderer because view is a const reference to the same object. The huge
    // step is clamped, so the thumb ends at the bottom of the content area and a probe 5 above it
    // must hit.
    renderer_.windowOverview.ScrollBy(100000);
    p = Draw();
    EXPECT_TRUE(test::NearRgb(p.At(x, static_cast<int>(view.content.bottom) - 5), Over(theme_.text, 0.25f, Panel()), 3))
        << "at the end of the track";
}

TEST_F(WindowOverviewDrawTest, FormatsFollowTheScaleAndAreMadeOnce) {
    Open(ThreeWindows());
    Draw();
    // A plain pointer that holds no reference. It serves for the comparison after the second Draw
    // and is not used once the scale has changed, when the format may have been released.
    IDWriteTextFormat* first = View().formats[WindowOverviewView::kHeading].Get();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetFontSize(), 18.0f);
    // Paths are set against the right side of their space and button labels in the middle; the
    // other formats are checked here by size.
    EXPECT_EQ(View().formats[WindowOverviewView::kPath]->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_TRAILING);
    EXPECT_EQ(View().formats[WindowOverviewView::kButton]->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_CENTER);
    Draw();
    EXPECT_EQ(View().formats[WindowOverviewView::kHeading].Get(), first) << "kept for the same scale";
    // A new scale makes the kept formats wrong, so they must be made again: 18 becomes 22.5 and 26
    // becomes 32.5. Kept as they were, the text would stay small inside a layout that has grown.
    renderer_.windowOverview.SetContent(ThreeWindows(), kWindowOverviewArea, 1.25f);
    Draw();
    EXPECT_FLOAT_EQ(View().formats[WindowOverviewView::kHeading]->GetFontSize(), 18.0f * 1.25f);
    EXPECT_FLOAT_EQ(View().formats[WindowOverviewView::kPlus]->GetFontSize(), 26.0f * 1.25f);
}

}  // namespace
}  // namespace quorl::ui
