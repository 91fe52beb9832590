// The window switcher's view: the centred panel and its cells, the rows shown when not all fit, the
// mouse questions, and the overlay drawn into a real window with three windows handed in, read back
// and saved as a picture.

#include "ui/renderer/window_switcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/window/window_switcher.h"
#include "tests/support/render_harness.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/renderer/overlay_test_support.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;
// Layout is checked as plain geometry first: each layout test hands entries, an area and a scale
// to SetContent, then compares the panel and cell rectangles and the answers of the two mouse
// questions. The drawing tests lay out the renderer's own view the same way, paint it over white
// and probe single pixels. Those probes are written as cell origins from the three-window layout
// plus offsets, so a change of cell size, gap or padding moves both groups. SetContent has to come
// before any change to the open flag, because it sets that flag itself.
constexpr D2D1_RECT_F kWindowSwitcherArea{0, 0, 1280, 800};

using test::ExpectRect;
using test::Over;
using test::ToRgb;

// Tab titles count from 1 while the active index counts from 0, so active 1 means "Tab 2"; -1
// stands for no active tab.
WindowSwitcherEntry Entry(const wchar_t* name, uint32_t colour, int tabs, int active) {
    WindowSwitcherEntry entry;
    entry.window_name = name;
    entry.window_color = colour;
    entry.path = L"C:\\Users\\demo\\Documents\\Projects\\" + std::wstring(name);
    entry.subtitle = tabs == 1 ? std::wstring(L"1 tab") : std::to_wstring(tabs) + L" tabs";
    for (int i = 0; i < tabs; ++i) entry.tab_titles.push_back(L"Tab " + std::to_wstring(i + 1));
    entry.active_tab = active;
    return entry;
}

// Colours repeat after six entries and tab counts run 1 to 5 and start again, so entry 5 has one
// tab. The selection is passed on unchecked, which lets a test hand in -3 or 99. The drawing test
// repeats the first two colours as literals, so change them together.
WindowSwitcherContent Windows(int count, int selected) {
    static constexpr uint32_t kColours[] = {0x4CC2FF, 0xF5A65B, 0x7FD88F, 0xC9A3FF, 0xFF7FA3, 0xE6CC5C};
    WindowSwitcherContent content;
    for (int i = 0; i < count; ++i) content.entries.push_back(Entry(L"Window", kColours[i % 6], 1 + i % 5, 0));
    content.selected = selected;
    content.hint = L"Hold Ctrl and press ` to switch windows";
    return content;
}

TEST(WindowSwitcherLayout, ThreeWindowsSitInOneCentredRow) {
    WindowSwitcherView view;
    view.SetContent(Windows(3, 1), kWindowSwitcherArea, 1.0f);
    EXPECT_TRUE(view.open);
    // Width is 3 * 208 for the cells, 2 * 10 for the gaps and 2 * 16 for the padding, 676 in all;
    // height is 128 + 32 + 30 for the hint, 190. Centred on (640, 400), that gives 302 and 305.
    ExpectRect(view.panel, {302, 305, 978, 495}, "panel");
    ASSERT_EQ(view.cells.size(), 3u);
    const float lefts[] = {318, 536, 754};
    for (size_t i = 0; i < 3; ++i) ExpectRect(view.cells[i], {lefts[i], 321, lefts[i] + 208, 449}, "cell");

    // Left and top edges belong to a rectangle, right and bottom edges do not: 525.9 still hits
    // entry 0, whose cell ends at 526. The gap between cells gives -1 yet counts as inside the
    // panel.
    const struct {
        float x, y;
        int32_t entry;
        bool panel;
    } points[] = {
        {318, 321, 0, true},   {525.9f, 448.9f, 0, true}, {526, 400, -1, true}, {530, 400, -1, true},
        {536, 400, 1, true},   {900, 448, 2, true},       {302, 305, -1, true}, {978, 400, -1, false},
        {640, 495, -1, false}, {100, 100, -1, false},
    };
    for (const auto& c : points) {
        EXPECT_EQ(view.EntryAt(c.x, c.y), c.entry) << c.x << "," << c.y;
        EXPECT_EQ(view.PanelContains(c.x, c.y), c.panel) << c.x << "," << c.y;
    }
    // The rectangles stay in place here, and (400, 400) lies in the first cell, so only the flag
    // can turn the answers negative.
    view.open = false;
    EXPECT_EQ(view.EntryAt(400, 400), -1) << "closed";
    EXPECT_FALSE(view.PanelContains(640, 400));
}

TEST(WindowSwitcherLayout, TwoWindowsAndShortLastRowsAreCentred) {
    WindowSwitcherView view;
    view.SetContent(Windows(2, 0), kWindowSwitcherArea, 1.0f);
    ExpectRect(view.cells[0], {427, 321, 635, 449}, "first of two");
    ExpectRect(view.cells[1], {645, 321, 853, 449}, "second of two");
    EXPECT_FLOAT_EQ(view.panel.right - view.panel.left, 458);

    view.SetContent(Windows(7, 0), kWindowSwitcherArea, 1.0f);
    // Five cells take 1080, so the row starts at 100. A sixth column would need 1330 with padding,
    // more than the 1280 available.
    EXPECT_FLOAT_EQ(view.cells[0].left, 640 - (4 * 10 + 5 * 208) / 2.0f) << "five in the first row";
    EXPECT_FLOAT_EQ(view.cells[5].left, 427) << "the two of the last row centred";
    EXPECT_FLOAT_EQ(view.cells[6].left, 645);
    // The row step is the cell height of 128 plus the gap of 10.
    EXPECT_FLOAT_EQ(view.cells[5].top, view.cells[0].top + 138);
}

TEST(WindowSwitcherLayout, OnlyTheRowsThatFitAreShownWithTheSelectionLast) {
    WindowSwitcherView view;
    // One row needs a panel 190 high and a second adds 138, making 328, so only one row fits in
    // 300.
    const D2D1_RECT_F shortArea{0, 0, 1280, 300};
    const struct {
        int32_t selected;
        int first, last;  // the entries that have cells
    } cases[] = {{0, 0, 4}, {4, 0, 4}, {7, 5, 9}, {-3, 0, 4}, {99, 5, 9}};
    for (const auto& c : cases) {
        view.SetContent(Windows(10, c.selected), shortArea, 1.0f);
        for (int i = 0; i < 10; ++i) {
            // Hidden entries keep their place in the list with an empty rectangle, so a cell index
            // is always the entry index.
            const bool shown = view.cells[static_cast<size_t>(i)].right > view.cells[static_cast<size_t>(i)].left;
            EXPECT_EQ(shown, i >= c.first && i <= c.last) << "selected " << c.selected << ", entry " << i;
        }
        EXPECT_FLOAT_EQ(view.panel.bottom - view.panel.top, 128 + 32 + 30) << "one row";
        // A hidden entry is never hit, even where a shown one lies.
        const D2D1_RECT_F& shownCell = view.cells[static_cast<size_t>(c.first)];
        EXPECT_EQ(view.EntryAt(shownCell.left + 1, shownCell.top + 1), c.first);
    }
    view.SetContent(Windows(10, 7), D2D1_RECT_F{0, 0, 1280, 800}, 1.0f);
    for (const D2D1_RECT_F& cell : view.cells) EXPECT_GT(cell.right, cell.left) << "both rows fit a tall window";
    view.SetContent(WindowSwitcherContent{}, kWindowSwitcherArea, 1.0f);
    EXPECT_FALSE(view.open) << "no entries, nothing shown";
    EXPECT_TRUE(view.cells.empty());
}

TEST(WindowSwitcherLayout, ANarrowWindowHasOneColumnInsideIt) {
    WindowSwitcherView view;
    // A full cell with its padding needs 240, more than the 200 here, so the panel shrinks to 184
    // and the entries stack in one column.
    view.SetContent(Windows(3, 0), D2D1_RECT_F{0, 0, 200, 800}, 1.0f);
    EXPECT_FLOAT_EQ(view.panel.left, 8) << "the panel keeps 8 DIP from the sides";
    EXPECT_FLOAT_EQ(view.panel.right, 192);
    EXPECT_FLOAT_EQ(view.cells[1].top, view.cells[0].top + 138);
    // Area and results are in pixels: the 676 by 190 panel doubles to 1352 by 380 around (1280,
    // 800).
    view.SetContent(Windows(3, 0), D2D1_RECT_F{0, 0, 2560, 1600}, 2.0f);
    ExpectRect(view.panel, {604, 610, 1956, 990}, "at twice the scale");
}

// Expected colours are computed from the same theme that is passed to the draw call, so the checks
// follow a palette change by themselves.
class WindowSwitcherDrawTest : public chrome_test::ChromeCanvasTest<1280, 800> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        theme_ = BuildTheme(false, kTestAccent);
    }
    void TearDown() override {
        renderer_.windowSwitcher.open = false;
        ChromeCanvasTest::TearDown();
    }
    // White underneath makes the scrim measurable: black at 30 % leaves about 179 in each channel.
    test::Pixels Draw() {
        Compositor& c = window_->Compositor();
        return Paint(theme_, D2D1::ColorF(1, 1, 1),
                     [&] { renderer_.DrawWindowSwitcher(c.deviceContext.Get(), c.dwriteFactory.Get(), c.bodyFormat.Get(), theme_); });
    }
    uint32_t Panel() const { return ToRgb(theme_.flyoutBackground); }
    Theme theme_{};
};

TEST_F(WindowSwitcherDrawTest, TheSwitcherOfThreeWindows) {
    WindowSwitcherContent content = Windows(3, 1);
    content.entries[0].tab_titles = {L"Only tab"};
    // Without an active tab, no bullet of this entry may take the accent.
    content.entries[0].active_tab = -1;
    content.entries[1].tab_titles = {L"One", L"Two", L"Three", L"Four", L"Five"};
    content.entries[1].active_tab = 1;
    renderer_.windowSwitcher.SetContent(std::move(content), kWindowSwitcherArea, 1.0f);
    const test::Pixels p = Draw();
    const WindowSwitcherView& view = renderer_.windowSwitcher;
    ASSERT_TRUE(view.formats[WindowSwitcherView::kName]);
    EXPECT_TRUE(test::NearRgb(p.At(5, 5), Over({0, 0, 0, 1}, 0.30f, 0xFFFFFF), 3)) << "the scrim";
    EXPECT_TRUE(test::NearRgb(p.At(640, 310), Panel(), 3)) << "the panel";
    // Cell fills are translucent, so the expected colour is blended over the panel, and anything
    // drawn on a cell is blended over that result in turn.
    const uint32_t plain = Over(theme_.text, 0.035f, Panel());
    const uint32_t chosen = Over(theme_.accent, 0.12f, Panel());
    EXPECT_TRUE(test::NearRgb(p.At(318 + 100, 321 + 120), plain, 3)) << "an entry";
    EXPECT_TRUE(test::NearRgb(p.At(536 + 100, 321 + 120), chosen, 3)) << "the selected entry";
    EXPECT_TRUE(test::NearRgb(p.At(536 + 100, 322), ToRgb(theme_.accent), 8)) << "its accent outline";
    EXPECT_TRUE(test::NearRgb(p.At(318 + 100, 322), plain, 3)) << "no outline on the others";
    // The colour bar (70 % unless selected) and the dot.
    EXPECT_TRUE(test::NearRgb(p.At(318 + 2, 321 + 64), Over(D2D1_COLOR_F{0x4C / 255.0f, 0xC2 / 255.0f, 1, 1}, 0.7f, plain), 4));
    EXPECT_TRUE(test::NearRgb(p.At(536 + 2, 321 + 64), 0xF5A65B, 4));
    // Unlike the bar, the dot has the full window colour even though this entry is not selected.
    EXPECT_TRUE(test::NearRgb(p.At(318 + 19, 321 + 21), 0x4CC2FF, 6));
    // Bullets: one line for one tab, three for five, the active tab's in the accent.
    const auto bullet = [&](float x, int line) { return p.At(static_cast<int>(x) + 17, 321 + 74 + 16 * line + 8); };
    EXPECT_TRUE(test::NearRgb(bullet(318, 0), Over(theme_.text, 0.25f, plain), 4)) << "no active tab";
    EXPECT_TRUE(test::NearRgb(bullet(318, 1), plain, 3)) << "one tab, one line";
    EXPECT_TRUE(test::NearRgb(bullet(536, 0), Over(theme_.text, 0.25f, chosen), 4));
    EXPECT_TRUE(test::NearRgb(bullet(536, 1), ToRgb(theme_.accent), 6)) << "the active tab";
    EXPECT_TRUE(test::NearRgb(bullet(536, 2), Over(theme_.text, 0.25f, chosen), 4)) << "five tabs, three lines";
    // Counts pixels clearly unlike the panel in the strip below the cells, which proves text is
    // there without depending on glyph shapes.
    int hint = 0;
    for (int y = 495 - 34; y < 495 - 4; ++y) {
        for (int x = 318; x < 962; ++x) hint += !test::NearRgb(p.At(x, y), Panel(), 40);
    }
    EXPECT_GT(hint, 50) << "the hint line";

    test::ExpectSavedPicture(*window_, L"switcher-three-windows.png", p,
                             {{5, 5}, {640, 310}, {636, 441}, {636, 322}, {337, 342}});
}

TEST_F(WindowSwitcherDrawTest, NothingIsDrawnWhileClosed) {
    renderer_.windowSwitcher.SetContent(Windows(3, 0), kWindowSwitcherArea, 1.0f);
    // SetContent has just opened the view, so closing comes after it. Both probes would change if
    // anything were drawn: one lies under the scrim, the other in the first cell.
    renderer_.windowSwitcher.open = false;
    const test::Pixels p = Draw();
    EXPECT_TRUE(test::NearRgb(p.At(5, 5), 0xFFFFFF, 1));
    EXPECT_TRUE(test::NearRgb(p.At(400, 400), 0xFFFFFF, 1));
}

}  // namespace
}  // namespace quorl::ui
