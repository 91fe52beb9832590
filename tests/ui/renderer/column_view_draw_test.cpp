// The column view drawn into a real window's compositor and read back: a column's selected and
// hovered rows where its scroll puts them, its scroll thumb, the texts of empty and failed columns,
// the dividers and the strip's scroll bar; and the helpers that name a column's entries and say how
// they look.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "ui/view_model/column_view_layout.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/column_view_draw.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using fluent::paint_test::CountDiffering;
using fluent::paint_test::OverRgb;
using fluent::paint_test::ToRgb;

using quorl::test::kTestAccent;
// Draws hand-built column views into a window's surface and compares single pixels with theme
// colours blended over the background. Entry, Column and ColumnPane build the view, and the
// fixture's Draw paints it and returns the pixels. Hover lives in the fixture's vm_ while scroll
// and drag live in the PaneView, so a test changes either one and draws again to see the effect.
// Layout asserts come before pixel checks because the sampled coordinates rest on those numbers.
// The last tests run tables of names, paths and attributes through the text and look helpers
// without a window.
constexpr int kColumnViewDrawWidth = 800;
// A column below the 40 DIP pane header whose list, below its 28 DIP title and above its 6 DIP
// padding, is 300 DIP high.
constexpr int kColumnViewDrawHeight = 40 + 28 + 300 + 6;
// The 40 DIP pane header plus the 28 DIP column title. With rows of 34 DIP, row k starts at 68 +
// 34 * k minus the scroll offset.
constexpr int kListTop = 68;

// A folder gets FILE_ATTRIBUTE_DIRECTORY alone and the attributes argument is dropped, so a hidden
// or system entry has to be made as a file. Fields not set here keep DirEntry's defaults.
fs::DirEntry Entry(const std::wstring& name, bool folder = false, uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE) {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = folder;
    entry.attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : attributes;
    return entry;
}

// listing owns the entries and rows holds indices into it in display order, here simply 0 to rows
// - 1. Column(0) gives pointers that are set but lead to empty vectors, unlike the loading and
// failed columns below, which have neither.
ColumnView Column(int rows, const std::wstring& path = L"C:\\Quorl") {
    std::vector<fs::DirEntry> entries;
    for (int k = 0; k < rows; ++k) entries.push_back(Entry(L"f" + std::to_wstring(k) + L".txt"));
    auto order = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(rows));
    std::iota(order->begin(), order->end(), 0);
    ColumnView column;
    column.path = path;
    column.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
    column.rows = std::move(order);
    return column;
}

// Sets both column view flags and the column set together. The columns are taken by value, so
// setting a flag or selected row on a ColumnView after this call does not reach the pane.
PaneView ColumnPane(std::vector<ColumnView> columns) {
    PaneView view;
    view.column_view = true;
    view.column_view_ready = true;
    auto set = std::make_shared<ColumnViewColumns>();
    set->columns = std::move(columns);
    view.column_set = std::move(set);
    return view;
}

class ColumnViewDrawTest : public chrome_test::ChromeCanvasTest<kColumnViewDrawWidth, kColumnViewDrawHeight> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        theme_ = BuildTheme(false, kTestAccent);
    }

    // Fills the surface with the theme's background first, so a pixel nothing was drawn on equals
    // Background(). The pane is drawn as pane 0, which hover_pane has to match for hover to show.
    test::Pixels Draw(const PaneView& view, const D2D1_RECT_F& pane = kPane) {
        return Paint(theme_, theme_.background, [&] { renderer_.DrawColumnView(vm_, view, pane, 0, theme_); });
    }
    uint32_t Background() const { return ToRgb(theme_.background); }
    static bool Near(uint32_t pixel, uint32_t rgb) { return test::NearRgb(test::Rgb(pixel), rgb, 3); }

    static constexpr D2D1_RECT_F kPane{0, 0, kColumnViewDrawWidth, kColumnViewDrawHeight};
    WindowViewModel vm_;
    Theme theme_{};
};

TEST_F(ColumnViewDrawTest, TheSelectedRowOfAFollowingColumnIsCentredAndHoverLightsItsRow) {
    ColumnView column = Column(100);
    // The 100 rows make 3400 DIP of content in a 300 DIP viewport. Centring row 10 puts its
    // middle, 340 + 17 = 357, at 150, hence the offset of 207 out of a possible 3100.
    column.follow_selection = true;
    column.selected_row = 10;
    PaneView view = ColumnPane({column});
    const ColumnViewLayout layout = renderer_.LayoutColumnView(view, kPane);
    ASSERT_EQ(layout.slots.size(), 1u);
    ASSERT_FLOAT_EQ(layout.slots[0].right, 200.0f);
    ASSERT_FLOAT_EQ(renderer_.ColumnListViewport(D2D1_RECT_F{0, 40, 200, kColumnViewDrawHeight}), 300.0f);
    ASSERT_FLOAT_EQ(renderer_.ColumnScrollOffset(*view.ColumnAt(0), 300.0f), 207.0f);

    // Row 10 starts at 68 + 340 - 207 = 201; its box runs from 202 to 234, 6 DIP inside the column.
    vm_.hover_element = static_cast<int32_t>(ElementId::ColumnViewEntry);
    vm_.hover_pane = 0;
    vm_.hover_sub_index = 0;
    vm_.hover_index = 12;
    const test::Pixels p = Draw(view);
    D2D1_COLOR_F selection = kTestAccent;
    selection.a = 0.26f;
    EXPECT_TRUE(Near(p.At(150, 231), OverRgb(selection, theme_.background))) << "the selected row's box";
    EXPECT_TRUE(Near(p.At(150, 200), Background())) << "above it";
    EXPECT_TRUE(Near(p.At(150, 236), Background())) << "below it";
    // The mark is 16 high, half of the box's 32, and centred on 218, so it runs from 210 to 226.
    // The probes at 206 and 209 lie above it and must show the plain selection fill.
    EXPECT_TRUE(Near(p.At(8, 218), ToRgb(kTestAccent))) << "its mark";
    EXPECT_TRUE(Near(p.At(12, 206), OverRgb(selection, theme_.background))) << "the mark is half as high as the box";
    EXPECT_TRUE(Near(p.At(8, 209), OverRgb(selection, theme_.background)));
    // Row 12 starts at 269.
    EXPECT_TRUE(Near(p.At(150, 299), OverRgb(theme_.hoverFill, theme_.background))) << "the hovered row";
    EXPECT_TRUE(Near(p.At(3, 299), Background())) << "6 DIP inside the column";

    // The thumb of 300 x 300 / 3400 = 26.5 pixels, 207 / 3100 of the way down, 3 DIP from the edge.
    const float top = 207.0f / 3100.0f * (300.0f - 300.0f * 300.0f / 3400.0f) + kListTop;
    // The thumb runs from 194 to 197, so 195 is its middle pixel. Row boxes stop at 194, 6 DIP
    // inside the column, and do not tint this probe.
    const int x = 200 - 2 - 3;
    // top is about 86.3 and the thumb ends near 112.7, so y 90 lies on it, 84 above it and 115
    // below it.
    EXPECT_TRUE(Near(p.At(x, static_cast<int>(top) + 4), OverRgb(theme_.scrollThumb, theme_.background)));
    EXPECT_TRUE(Near(p.At(x, static_cast<int>(top) - 2), Background()));
    EXPECT_TRUE(Near(p.At(x, static_cast<int>(top) + 29), Background()));

    // Hover over another column, or another pane, lights nothing.
    vm_.hover_sub_index = 1;
    EXPECT_TRUE(Near(Draw(view).At(150, 299), Background()));
    vm_.hover_sub_index = 0;
    vm_.hover_pane = 1;
    EXPECT_TRUE(Near(Draw(view).At(150, 299), Background()));
}

TEST_F(ColumnViewDrawTest, AnEmptyColumnSaysWhyAndAWaitingOneSaysNothing) {
    // Counts text pixels in the first row's band, y 68 to 102. Stopping at x 190 keeps the divider
    // near 199 out of the count, so a column without text gives exactly 0.
    const auto textInk = [&](const ColumnView& column) {
        const test::Pixels p = Draw(ColumnPane({column}));
        return CountDiffering(p, Background(), 6, kListTop, 190, kListTop + 34, true, 40);
    };
    ColumnView failed;
    failed.path = L"C:\\Locked";
    failed.failed = true;
    ColumnView empty = Column(0);
    ColumnView loading;
    loading.path = L"C:\\Slow";
    loading.loading = true;
    const int couldNotOpen = textInk(failed);
    const int folderEmpty = textInk(empty);
    EXPECT_GT(couldNotOpen, 20);
    EXPECT_GT(folderEmpty, 20);
    EXPECT_NE(couldNotOpen, folderEmpty) << "two different texts";
    EXPECT_EQ(textInk(loading), 0);
    // The title names the folder from its path.
    const test::Pixels p = Draw(ColumnPane({loading}));
    // Ink in the title band, y 40 to 68, proves that the loading column was drawn, so the 0 above
    // means a blank list and not a blank column.
    EXPECT_GT(CountDiffering(p, Background(), 6, 40, 190, kListTop, true, 40), 10);
}

TEST_F(ColumnViewDrawTest, ADividerLightsWhileDraggedOrHovered) {
    PaneView view = ColumnPane({Column(3)});
    // At rest: 1 DIP from 6 DIP below the column's top.
    test::Pixels p = Draw(view);
    // The column's top is 40, so the resting line begins at 46: y 42 is bare, while y 200, below
    // the three rows that end at 170, shows the line.
    EXPECT_TRUE(Near(p.At(199, 42), Background()));
    EXPECT_FALSE(Near(p.At(199, 200), Background()));
    // aux_index holds the divider being dragged. The 2 DIP line is centred on the column's edge at
    // 200, so pixels 199 and 200 both turn accent.
    view.aux_index = 0;
    p = Draw(view);
    EXPECT_TRUE(Near(p.At(199, 42), ToRgb(kTestAccent))) << "dragged: 2 DIP of accent, full height";
    EXPECT_TRUE(Near(p.At(200, 42), ToRgb(kTestAccent)));
    view.aux_index = -1;
    vm_.hover_element = static_cast<int32_t>(ElementId::ColumnViewDivider);
    vm_.hover_pane = 0;
    vm_.hover_sub_index = 0;
    EXPECT_TRUE(Near(Draw(view).At(199, 42), ToRgb(kTestAccent))) << "hovered";
}

TEST_F(ColumnViewDrawTest, TheStripsScrollBarAndTheColumnsBeyondIt) {
    // Five ancestors of 200 in an 800 pixel pane: a strip of half the pane that scrolls by 600;
    // 100 DIP from its right end the parent runs from 300 to 500, cut at the strip's edge.
    const D2D1_RECT_F pane = kPane;
    std::vector<ColumnView> columns;
    for (int k = 0; k < 5; ++k) columns.push_back(Column(3, L"C:\\" + std::wstring(static_cast<size_t>(k), L'a')));
    PaneView view = ColumnPane(std::move(columns));
    // column_scroll counts from the strip's right end: the columns are 1000 wide in a strip of
    // 400, so 600 - 100 gives an offset of 500 from the left.
    view.column_scroll = 100;
    const ColumnViewLayout layout = renderer_.LayoutColumnView(view, pane);
    ASSERT_FLOAT_EQ(layout.strip_rect.right, 400.0f);
    ASSERT_FLOAT_EQ(layout.scroll_offset, 500.0f);
    ASSERT_FLOAT_EQ(layout.slots.back().right, 500.0f);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    ASSERT_TRUE(renderer_.ColumnStripScrollbar(layout, track, thumb));
    const int bottom = kColumnViewDrawHeight;
    const int middle = static_cast<int>((thumb.left + thumb.right) / 2);
    const uint32_t grip = OverRgb(theme_.scrollThumb, theme_.background);

    test::Pixels p = Draw(view, pane);
    EXPECT_TRUE(Near(p.At(middle, bottom - 7), grip)) << "3 DIP thick, centred 7 DIP above the bottom";
    // This pixel row tells the two thicknesses apart: a 3 DIP bar centred 7 above the bottom
    // reaches up to 8.5, a 6 DIP bar up to 10.
    EXPECT_TRUE(Near(p.At(middle, bottom - 10), Background()));
    EXPECT_TRUE(Near(p.At(static_cast<int>(thumb.left) - 3, bottom - 7), Background())) << "only the thumb";
    // The parent's right divider lies beyond the strip and is not drawn; a line at the strip's
    // edge says that more columns lie to the right.
    EXPECT_TRUE(Near(p.At(500, 200), Background()));
    EXPECT_TRUE(Near(p.At(499, 200), Background()));
    // The 1 DIP line straddles the edge at 400 and may land on either pixel, so it is enough that
    // one of the two differs.
    EXPECT_FALSE(Near(p.At(400, 200), Background()) && Near(p.At(399, 200), Background()));

    vm_.hover_element = static_cast<int32_t>(ElementId::ColumnViewStrip);
    vm_.hover_pane = 0;
    p = Draw(view, pane);
    EXPECT_TRUE(Near(p.At(middle, bottom - 10), grip)) << "6 DIP thick under the pointer";
    vm_.hover_element = 0;
    view.aux_flag = true;
    EXPECT_TRUE(Near(Draw(view, pane).At(middle, bottom - 10), grip)) << "and while dragged";
}

TEST_F(ColumnViewDrawTest, AStripTooNarrowFor32DipKeepsItsThumbInsideTheTrack) {
    // A pane of 260: the strip is 20 wide, its track 12; scrolled to the root-most column, where
    // a thumb of 32 would reach 20 pixels past the track's end.
    const D2D1_RECT_F pane{0, 0, 260, kColumnViewDrawHeight};
    PaneView view = ColumnPane({Column(3), Column(3)});
    view.column_scroll = 1000;
    const ColumnViewLayout layout = renderer_.LayoutColumnView(view, pane);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    ASSERT_TRUE(renderer_.ColumnStripScrollbar(layout, track, thumb));
    EXPECT_FLOAT_EQ(track.right - track.left, 12.0f);
    // The thumb gives up its 32 DIP and shrinks to the whole track of 12, so both pairs of edges
    // coincide at any scroll position.
    EXPECT_FLOAT_EQ(thumb.left, track.left);
    EXPECT_FLOAT_EQ(thumb.right, track.right);
    const test::Pixels p = Draw(view, pane);
    EXPECT_FALSE(Near(p.At(10, kColumnViewDrawHeight - 7), Background())) << "the thumb is drawn";
    // Right of the track up to the line at the strip's edge (19.5 to 20.5) the bar's band is empty.
    EXPECT_EQ(CountDiffering(p, Background(), static_cast<int>(track.right), kColumnViewDrawHeight - 12, 19, kColumnViewDrawHeight, true, 8), 0);
}

TEST_F(ColumnViewDrawTest, AHiddenSystemEntryIsDimmedAndShielded) {
    ColumnView column = Column(0);
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    entries->push_back(Entry(L"pagefile.sys", false, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    entries->push_back(Entry(L"plain.txt"));
    column.listing = entries;
    column.rows = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 1});
    const test::Pixels p = Draw(ColumnPane({column}));
    // The shield's disc of 11 DIP centred near the icon's lower right corner (30, 93).
    const int shield = CountDiffering(p, Background(), 26, 88, 36, 98, true, 8);
    const int plain = CountDiffering(p, Background(), 26, 88 + 34, 36, 98 + 34, true, 8);
    // Dimming alone cannot add ink to an icon, so more ink than in the same square of the plain
    // file, one row lower, shows the shield.
    EXPECT_GT(shield, plain);
}

TEST(ColumnViewTextsTest, AnEntrysPath) {
    const struct {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* path;
    } rows[] = {
        {L"C:\\Users", L"a.txt", L"C:\\Users\\a.txt"}, {L"C:\\", L"a.txt", L"C:\\a.txt"},
        {L"\\\\srv/share/", L"a", L"\\\\srv/share/a"}, {L"", L"a.txt", L"a.txt"},
        {L"C:\\Users", L"", L"C:\\Users"},
    };
    // A backslash joins folder and name unless the folder already ends in a backslash or slash. An
    // empty folder gives the name alone, and an empty name gives the folder with nothing appended.
    for (const auto& row : rows) {
        ColumnView column;
        column.path = row.folder;
        EXPECT_EQ(JoinColumnPath(column, Entry(row.name)), row.path) << row.folder << " + " << row.name;
    }
}

TEST(ColumnViewTextsTest, AColumnsTitleFromItsPath) {
    const struct {
        const wchar_t* path;
        const wchar_t* title;
    } rows[] = {
        {L"C:\\Users\\me", L"me"}, {L"C:\\Users\\me\\\\", L"me"}, {L"C:\\", L"C:\\"},
        {L"C:/", L"C:/"},          {L"\\\\srv\\share", L"share"}, {L"plain", L"plain"},
        {L"", L""},
    };
    for (const auto& row : rows) {
        ColumnView column;
        column.path = row.path;
        EXPECT_EQ(ColumnTitleFromPath(column), row.title) << row.path;
    }
}

TEST(ColumnViewTextsTest, WhichEntriesShowTheLinkMark) {
    fs::DirEntry symlink = Entry(L"target", true);
    symlink.is_reparse_point = true;
    symlink.reparse_tag = IO_REPARSE_TAG_SYMLINK;
    fs::DirEntry junction = Entry(L"Docs", true);
    junction.is_reparse_point = true;
    junction.reparse_tag = IO_REPARSE_TAG_MOUNT_POINT;
    fs::DirEntry cloud = Entry(L"OneDrive file.txt");
    cloud.is_reparse_point = true;
    cloud.reparse_tag = 0x9000001A;
    const struct {
        const char* name;
        fs::DirEntry entry;
        bool mark;
    } rows[] = {
        {"a shortcut in capitals", Entry(L"Shortcut.LNK"), true},
        {"an internet shortcut", Entry(L"site.url"), true},
        {"a folder named like a shortcut", Entry(L"x.lnk", true), false},
        {"only the extension", Entry(L".lnk"), true},
        {"too short", Entry(L"lnk"), false},
        {"a symbolic link", symlink, true},
        {"a junction", junction, true},
        {"another reparse point", cloud, false},
        {"a plain file", Entry(L"notes.txt"), false},
    };
    // A file earns the mark by a .lnk or .url ending in any case, a reparse point by its symbolic
    // link or mount point tag. A folder's name does not count, nor does a reparse point with
    // another tag.
    for (const auto& row : rows) EXPECT_EQ(ColumnEntryShowsLinkMark(row.entry), row.mark) << row.name;
}

TEST(ColumnViewTextsTest, HiddenAndSystemEntriesAreDimmed) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const struct {
        const char* name;
        uint32_t attributes;
        float opacity;
        size_t colour;
        float alpha;
    } rows[] = {
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0.42f, 2, 0.78f},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, 0.5f, 2, 1.0f},
        {"system alone", FILE_ATTRIBUTE_SYSTEM, 1.0f, 1, 1.0f},
        {"plain", FILE_ATTRIBUTE_ARCHIVE, 1.0f, 1, 1.0f},
    };
    // colour is an index for ThemeColour: hidden entries take 2, the others 1, and alpha
    // multiplies that colour's own. System alone changes nothing, but together with hidden it
    // lowers the icon from 0.5 to 0.42 and the name's alpha to 0.78.
    for (const auto& row : rows) {
        const fs::DirEntry entry = Entry(L"x", false, row.attributes);
        EXPECT_FLOAT_EQ(ColumnEntryIconOpacity(entry), row.opacity) << row.name;
        const D2D1_COLOR_F colour = ColumnEntryNameColour(theme, entry, false);
        const D2D1_COLOR_F& expected = ThemeColour(theme, row.colour);
        EXPECT_FLOAT_EQ(colour.r, expected.r) << row.name;
        EXPECT_FLOAT_EQ(colour.a, expected.a * row.alpha) << row.name;
        const D2D1_COLOR_F contrast = ColumnEntryNameColour(theme, entry, true);
        EXPECT_FLOAT_EQ(contrast.r, theme.text.r) << row.name << " in high contrast";
        EXPECT_FLOAT_EQ(contrast.a, theme.text.a) << row.name << " in high contrast";
    }
}

}  // namespace
}  // namespace quorl::ui
