// The pane body drawn into a real window's compositor and read back: row backgrounds, selection,
// the Size and Type cells, group headers, the hover highlight, the rubber band and the states a row
// takes from its pane; and the body's helpers (the label palette, item keys, cut rows, counts).
// Animations are off unless a test turns them on; every frame is drawn at scale 1.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "fs/path_forms.h"
#include "tests/ui/chrome_canvas.h"
#include "ui/view_model/file_kind.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/badges_and_chips.h"
#include "ui/renderer/pane_body.h"
#include "ui/renderer/row_backgrounds.h"
#include "ui/renderer/row_cells.h"
#include "ui/graphics/gradient_stops.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;
// The window's client size and the body's size are the same, and at scale 1 one DIP is one pixel.
// Fixed coordinates further down, such as the plate's right end at 614 and the header's at 618,
// rest on this width, so changing it means working them out again.
constexpr int kPaneBodyWidth = 640;
constexpr int kPaneBodyHeight = 420;
// Rows of the default 34 DIP setting, and the details rows' left gutter.
constexpr int kPaneBodyRow = 34;
// Samples at kGutter + 5, which is x 13, fall inside a row's plate (from x 12) and left of its
// icon (from x 16), so they read the row's background without any ink.
constexpr int kGutter = 8;

using quorl::test::ToRgb;

// `top` at its own alpha over the opaque colour `under`, as 0xRRGGBB.
uint32_t Over(const D2D1_COLOR_F& top, const D2D1_COLOR_F& under) {
    // The channels are taken as straight, not premultiplied, and `under` is treated as opaque
    // whatever its own alpha says. Black at alpha 0.025 over white gives 1 - 0.025 = 0.975 in each
    // channel.
    const float a = top.a;
    return ToRgb(D2D1_COLOR_F{top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
                              top.b * a + under.b * (1 - a), 1.0f});
}

// The colour comes in by value, so a theme colour passed here keeps its own alpha.
D2D1_COLOR_F WithAlpha(D2D1_COLOR_F c, float a) {
    c.a = a;
    return c;
}

// Brightness from 0 to 255 with the Rec. 709 weights in ten-thousandths, which add up to 10000.
// They are applied to the stored bytes without linearising, and the division rounds down: 0x16A34A
// gives (22 * 2126 + 163 * 7152 + 74 * 722) / 10000 = 126.
int Luma(uint32_t p) {
    return (static_cast<int>((p >> 16) & 0xFF) * 2126 + static_cast<int>((p >> 8) & 0xFF) * 7152 +
            static_cast<int>(p & 0xFF) * 722) /
           10000;
}

// The pixels of [x0, x1) x [y0, y1) that are darker than the background by more than `margin`.
struct PaneBodyInk {
    // The start values lie outside any picture, so the first pixel found replaces them through min
    // and max. With a count of 0 the edges mean nothing, which is why tests assert the count
    // before they read `left`, `right` or `darkest`.
    int left = 1 << 20;
    int right = -1;
    int count = 0;
    int darkest = 255;
};
// The box is clipped to the picture, so a caller may let it reach past an edge. `right` is the
// last column with ink, not one past it.
PaneBodyInk PaneBodyInkIn(const test::Pixels& p, uint32_t background, int x0, int y0, int x1, int y1, int margin = 40) {
    PaneBodyInk ink;
    const int base = Luma(background);
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) {
            const int luma = Luma(p.At(x, y));
            // The margin itself is not enough: with a background of 250 and a margin of 40 a pixel
            // counts from 209 down. A pixel lighter than the background gives a negative
            // difference and is skipped.
            if (base - luma <= margin) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.darkest = std::min(ink.darkest, luma);
        }
    }
    return ink;
}

// The smallest largest-channel distance to `rgb` of any pixel in the box.
int BestMatch(const test::Pixels& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
    // 255 is the largest distance there can be, so an empty box returns it and passes no closeness
    // check. Unlike the ink search, this one does not clip, so callers keep the box inside the
    // picture.
    int best = 255;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t q = p.At(x, y);
            int d = 0;
            // Shifts 0, 8 and 16 compare blue, green and red and leave the top byte out. A pixel's
            // distance is its worst channel, so 0x102030 against 0x122530 is 5 apart.
            for (int shift = 0; shift <= 16; shift += 8) {
                d = std::max(d, std::abs(static_cast<int>((q >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)));
            }
            best = std::min(best, d);
        }
    }
    return best;
}

// No path is set here; a test that depends on which folder a row belongs to fills it in
// afterwards.
fs::DirEntry PaneBodyFile(const std::wstring& name, uint64_t size = 0) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

// The entries move into a shared vector of const entries, so an entry has to be changed before it
// is handed over, as the cut-row test does with its paths.
PaneView PaneBodyFolder(std::vector<fs::DirEntry> entries, ViewMode mode = ViewMode::kDetails) {
    PaneView view;
    view.address = L"C:\\Quorl test";
    view.is_real_folder = true;
    view.has_location = true;
    view.view_mode = mode;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
    return view;
}

std::vector<fs::DirEntry> PaneBodyFiles(int count) {
    std::vector<fs::DirEntry> entries;
    // Each name is distinct and the sizes stay 0, so the rows differ in nothing but the number in
    // the name.
    for (int i = 0; i < count; ++i) entries.push_back(PaneBodyFile(L"file " + std::to_wstring(i) + L".txt"));
    return entries;
}

using quorl::test::AnimationsOff;
using quorl::test::AnimationsOn;

// Base of the drawing tests. A test changes the view, `renderer_` or `theme_`, calls `Body` to
// draw one frame and get its pixels, and compares them with colours worked out from the same
// theme. `Cell` finds where a details column lies, so that no column position has to be written
// down.
class PaneBodyTest : public chrome_test::ChromeCanvasTest<kPaneBodyWidth, kPaneBodyHeight> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        // Without animations a frame shows its final state at once, so one call of `Body` is
        // enough. The slide test puts the other function in here.
        renderer_.animationsQuery = &AnimationsOff;
        // The time is a fixed number and not a clock. It stands still between frames unless a test
        // moves it, which keeps the pictures repeatable.
        renderer_.frameTimeMs = 1000;
        theme_ = BuildTheme(false, kTestAccent);
    }

    // One frame of the body over the whole window in slot 0; the frame id moves on by `frames`.
    test::Pixels Body(const PaneView& view, bool active = true, int hoverElement = 0, int hoverIndex = -1,
                      int slot = 0, uint64_t frames = 1) {
        // The id goes up before the draw, so with the default step two calls of `Body` in a row
        // are consecutive frames. The hover slide depends on that. `theme_` is read at the time of
        // the call, so a theme swapped by the test takes effect in the next frame.
        return Paint(theme_, theme_.background, [&] {
            renderer_.frameId += frames;
            renderer_.DrawPaneBody(view, 0, 0, kPaneBodyWidth, kPaneBodyHeight, theme_, hoverElement, hoverIndex, active, slot);
        });
    }

    // The same rectangle that `Body` hands to the renderer; columns and rows measured from it
    // therefore match what is drawn.
    D2D1_RECT_F BodyRect() const { return D2D1_RECT_F{0, 0, static_cast<float>(kPaneBodyWidth), static_cast<float>(kPaneBodyHeight)}; }

    // The cell of the first details column of that kind: its text's left edge and width.
    bool Cell(const PaneView& view, DetailsColumnKind kind, float* x, float* width) {
        // The layout comes from the renderer itself, so column settings and saved widths must be
        // in place before the call. When the kind is not laid out the function returns false and
        // leaves both outputs alone, so callers assert the result.
        const DetailsColumns columns = renderer_.LayoutDetailsColumns(BodyRect(), view);
        float left = columns.left;
        for (int32_t c = 0; c < columns.count; ++c) {
            // A column pads its text by 8 DIP on each side: a column 60 wide starting at 100 gives
            // a cell from 108 that is 44 wide.
            const float w = columns.widths[static_cast<size_t>(c)];
            if (columns.kinds[static_cast<size_t>(c)] == kind) {
                *x = left + 8.0f;
                *width = w - 16.0f;
                return true;
            }
            // Columns stand side by side without gaps, so the next one starts where this one ends.
            left += w;
        }
        return false;
    }

    // Computed on each call, so after a test has replaced `theme_` it gives the new theme's
    // colour.
    uint32_t Background() const { return ToRgb(theme_.background); }

    Theme theme_{};
};

// ---- The helpers --------------------------------------------------------------------------------

TEST(ColourLabels, ByteNPicksEntryNMinusOneOfSixAndDarkensOnLightBackgrounds) {
    // The last three cases show that bytes past six wrap round as (label - 1) % 6. For 255 that is
    // 254 % 6 = 2, the third entry. For the light column 0x4C is 76, and 76 * 0.7 = 53.2 gives
    // 0x35.
    const struct {
        uint8_t label;
        uint32_t dark;
        uint32_t light;
    } cases[] = {
        // The light colours are the dark ones times 0.7, rounded.
        {1, 0x4CC2FF, 0x3588B3}, {2, 0xF5A65B, 0xAC7440}, {3, 0x7FD88F, 0x599764}, {4, 0xC9A3FF, 0x8D72B3},
        {5, 0xFF7FA3, 0xB35972}, {6, 0xE6CC5C, 0xA18F40}, {7, 0x4CC2FF, 0x3588B3}, {12, 0xE6CC5C, 0xA18F40},
        {255, 0x7FD88F, 0x599764},
    };
    for (const auto& c : cases) {
        D2D1_COLOR_F colour{};
        // An assert and not an expect: `colour` is reused, so after a failed call the checks below
        // would read a value from the step before.
        ASSERT_TRUE(ColourLabelColour(c.label, true, &colour)) << int{c.label};
        EXPECT_EQ(ToRgb(colour), c.dark) << int{c.label};
        EXPECT_EQ(colour.a, 1.0f);
        ASSERT_TRUE(ColourLabelColour(c.label, false, &colour)) << int{c.label};
        EXPECT_TRUE(test::NearRgb(ToRgb(colour), c.light, 1)) << int{c.label} << std::hex << " " << ToRgb(colour);
    }
    // A recognisable value goes in, so the check below can tell that a refused label leaves the
    // output as it was.
    D2D1_COLOR_F untouched{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_FALSE(ColourLabelColour(0, true, &untouched)) << "0 is no label";
    EXPECT_EQ(untouched.r, 0.5f);
}

TEST(BodyItems, ItemsAreKeyedByTheirPathAndRowsWithoutOneByTheirName) {
    RowPresentation x;
    x.name = L"a.txt";
    x.path = L"C:\\X\\a.txt";
    RowPresentation y = x;
    y.path = L"C:\\Y\\a.txt";
    RowPresentation bare;
    bare.name = L"a.txt";
    RowPresentation named;
    // This row has no path, and its name is the very text of x's path. Equal keys therefore show
    // that the path alone is hashed, with neither the name nor a marker of its source mixed in.
    named.name = L"C:\\X\\a.txt";
    EXPECT_NE(BodyItemKey(x), BodyItemKey(y)) << "one name in two folders";
    EXPECT_EQ(BodyItemKey(x), BodyItemKey(named)) << "the key is the path's hash";
    EXPECT_NE(BodyItemKey(bare), BodyItemKey(x));
    // 64-bit FNV-1a over the UTF-16 bytes of "a".
    RowPresentation a;
    a.name = L"a";
    // The letter goes in as the bytes 0x61 and 0x00. The zero byte still costs a multiplication,
    // so the result differs from the hash of the single byte 0x61, 0xAF63DC4C8601EC8C. The fixed
    // number pins both the algorithm and the character width.
    EXPECT_EQ(BodyItemKey(a), 0x089BE207B544F1E4ull);
}

TEST(BodyItems, ARowIsCutWhenItsOwnPathWasCut) {
    PaneView view;
    view.address = L"quorl:search:a";
    view.is_search_like = true;
    // The set holds paths in their extended form, so a row's path has to be brought to that form
    // before it is looked up.
    view.cut_paths = {fs::ToExtendedPath(L"C:\\X\\a.txt"), fs::ToExtendedPath(L"C:\\Plain\\b.txt")};
    RowPresentation x;
    x.name = L"a.txt";
    x.path = L"C:\\X\\a.txt";
    RowPresentation y = x;
    y.path = L"C:\\Y\\a.txt";
    RowPresentation plain;
    plain.name = L"b.txt";
    plain.path = L"C:\\Plain\\b.txt";
    RowPresentation extended = plain;
    // This path already carries the extended prefix, so converting it must not add a second one.
    extended.path = L"\\\\?\\C:\\Plain\\b.txt";
    RowPresentation pathless;
    pathless.name = L"a.txt";
    EXPECT_TRUE(IsCutRow(view, x));
    EXPECT_FALSE(IsCutRow(view, y)) << "the same name in another folder";
    EXPECT_TRUE(IsCutRow(view, plain)) << "a row of a plain folder";
    EXPECT_TRUE(IsCutRow(view, extended)) << "whatever form the row's path takes";
    // The row shares its name with a cut file but has no path in this search view, and a name
    // alone must not match.
    EXPECT_FALSE(IsCutRow(view, pathless));
    view.cut_paths.clear();
    EXPECT_FALSE(IsCutRow(view, x));
}

TEST(BodyItems, CountTextsAreBounded) {
    EXPECT_EQ(FormatCountText(L"%d items", 12), L"12 items");
    // A negative count is shown as zero, not with a minus sign.
    EXPECT_EQ(FormatCountText(L"%d items", -4), L"0 items");
    const std::wstring longFormat = std::wstring(100, L'x') + L" %d";
    const std::wstring cut = FormatCountText(longFormat, 7);
    // The format alone is longer than the limit, so the number is lost and what remains is the
    // first kCountTextLimit - 1 characters of the format.
    EXPECT_EQ(cut.size(), kCountTextLimit - 1);
    EXPECT_EQ(cut, std::wstring(kCountTextLimit - 1, L'x'));
    // A surrogate pair that would straddle the end is left out whole.
    const std::wstring pairs = std::wstring(62, L'y') + L"\U0001F600 %d";
    // The 62 letters put the two halves of the pair at units 62 and 63. A text of 63 units would
    // keep just the first half, so the cut moves back to 62. The example is built for exactly that
    // length and must move along with the limit.
    const std::wstring kept = FormatCountText(pairs, 1);
    EXPECT_EQ(kept, std::wstring(62, L'y'));
}

TEST(BodyItems, TheRenameFrameNeedsTheRowInTheView) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(3));
    // A fresh view has no row being renamed.
    EXPECT_FALSE(RenameFrameShown(view));
    view.rename_row = 2;
    EXPECT_TRUE(RenameFrameShown(view));
    // The filter's result lists the rows that stay by their index in the listing. Row 2 is missing
    // from it, though it still exists in the listing.
    view.visible_rows = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{0, 1});
    EXPECT_FALSE(RenameFrameShown(view)) << "a row the filter leaves out";
    view.rename_row = 1;
    EXPECT_TRUE(RenameFrameShown(view));
}

TEST_F(PaneBodyTest, GroupHeaderCountsNameOneItemAndManyItems) {
    EXPECT_EQ(GroupCountText(1), L"1 item");
    EXPECT_EQ(GroupCountText(0), L"0 items");
    EXPECT_EQ(GroupCountText(2), L"2 items");
}

// ---- Backgrounds and selection ------------------------------------------------------------------

TEST_F(PaneBodyTest, StripesLieOnOddRowsThatAreNeitherSelectedNorHovered) {
    for (const bool dark : {false, true}) {
        theme_ = BuildTheme(dark, kTestAccent);
        PaneView view = PaneBodyFolder(PaneBodyFiles(8));
        // With no selected set given, one selected item means the caret's row. Rows 3 and 5 then
        // drop out of the odd rows, which leaves 1 and 7 to carry a stripe.
        view.caret = 3;
        view.selected_count = 1;
        view.hover_row = 5;
        const test::Pixels p = Body(view);
        // A stripe is the text colour at a very low alpha, a little stronger on the dark theme.
        const uint32_t stripe = Over(WithAlpha(theme_.text, dark ? 0.035f : 0.025f), theme_.background);
        const int x = kGutter + 5;
        for (int row = 0; row < 8; ++row) {
            const uint32_t pixel = p.At(x, row * kPaneBodyRow + kPaneBodyRow / 2);
            if (row == 1 || row == 7) {
                EXPECT_TRUE(test::NearRgb(pixel, stripe, 1)) << "row " << row << " dark " << dark << std::hex << pixel;
            } else if (row % 2 == 0) {
                EXPECT_TRUE(test::NearRgb(pixel, Background(), 1)) << "row " << row << " dark " << dark;
            } else {
                // The tolerance is 0 because any difference from the stripe will do here; how
                // selected rows look is tested further down.
                EXPECT_FALSE(test::NearRgb(pixel, stripe, 0)) << "a selected or hovered row has no stripe: " << row;
            }
        }
    }
    PaneView list = PaneBodyFolder(PaneBodyFiles(8), ViewMode::kList);
    renderer_.listZebraRows = true;
    const test::Pixels p = Body(list);
    EXPECT_EQ(PaneBodyInkIn(p, Background(), 0, 0, 6, kPaneBodyHeight, 2).count, 0) << "no stripes outside details view";
}

TEST_F(PaneBodyTest, StripesGoWithTheirSetting) {
    renderer_.listZebraRows = false;
    const test::Pixels p = Body(PaneBodyFolder(PaneBodyFiles(4)));
    // Row 1 is odd and would have its stripe if the setting were on.
    EXPECT_TRUE(test::NearRgb(p.At(kGutter + 5, kPaneBodyRow + kPaneBodyRow / 2), Background(), 1));
}

TEST_F(PaneBodyTest, OnlyTheActivePaneHasTheGradientAndTheAccentBar) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(3));
    view.caret = 0;
    view.selected_count = 1;
    renderer_.listZebraRows = false;
    // The plate of row 0 runs from x 12 to 614 and y 1 to 33; names start at 40, icons at 16.
    const int middle = kPaneBodyRow / 2;
    // y 30 is still on the plate, which ends at 33, but low enough to stay clear of the name and
    // icon, so the samples there read the plate's fill.
    const int low = kPaneBodyRow - 4;
    const uint32_t inactive = Over(theme_.selectionFillInactive, theme_.background);

    const test::Pixels active = Body(view, true);
    // The bar is 18 DIP high and centred in the 34 DIP row, so it covers y 8 to 26. The middle
    // sample at y 17 hits it, and the sample at y 6 in the same column shows the plate beside it.
    EXPECT_TRUE(test::NearRgb(active.At(13, middle), ToRgb(kTestAccent), 3)) << "the accent bar";
    EXPECT_TRUE(test::NearRgb(active.At(14, middle), ToRgb(kTestAccent), 3));
    // Whether translucent gradient stops come out as given depends on the device, so the test asks
    // the same question as the drawing code and checks the fill that belongs to the answer.
    if (GradientStopsDrawStraight(window_->Compositor().deviceContext.Get())) {
        const uint32_t strong = Over(theme_.selectionFillStrong, theme_.background);
        const uint32_t subtle = Over(theme_.selectionFillSubtle, theme_.background);
        EXPECT_TRUE(test::NearRgb(active.At(13, 6), strong, 4)) << "no bar beyond its 18 DIP";
        // The sample is 10 DIP into a plate about 600 DIP wide, and the one at 608 is 6 DIP from
        // its end. The gradient has moved less than 2 % from its end colours there, which the
        // tolerance of 4 absorbs.
        EXPECT_TRUE(test::NearRgb(active.At(22, low), strong, 4)) << "the gradient's start";
        EXPECT_TRUE(test::NearRgb(active.At(608, low), subtle, 4)) << "the gradient's end";
    } else {
        // A device that would wash the translucent stops out to white fills the plate plainly.
        const uint32_t fill = Over(theme_.selectionFill, theme_.background);
        EXPECT_TRUE(test::NearRgb(active.At(13, 6), fill, 3)) << "no bar beyond its 18 DIP";
        EXPECT_TRUE(test::NearRgb(active.At(22, low), fill, 3)) << "the plain fill at the start";
        EXPECT_TRUE(test::NearRgb(active.At(608, low), fill, 3)) << "and at the end";
    }
    // Between the icon and the name, so that whatever icon the system has for the file stays out.
    EXPECT_TRUE(test::NearRgb(active.At(36, kPaneBodyRow + middle), Background(), 2)) << "an unselected row";

    // The same view without the active flag. The two points that showed the bar and the gradient
    // must now both show one plain colour.
    const test::Pixels other = Body(view, false);
    EXPECT_TRUE(test::NearRgb(other.At(13, middle), inactive, 3)) << "no accent bar";
    EXPECT_TRUE(test::NearRgb(other.At(22, low), inactive, 3)) << "a plain fill";
    EXPECT_TRUE(test::NearRgb(other.At(608, low), inactive, 3));
}

TEST_F(PaneBodyTest, SelectAllAndTheSelectedSetSelectRows) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(4));
    // The view keeps a plain pointer to this set, so the set has to live until the last frame that
    // uses it has been drawn.
    const std::unordered_set<int32_t> chosen = {2};
    view.selected_set = &chosen;
    view.selected_count = 1;
    const uint32_t inactive = Over(theme_.selectionFillInactive, theme_.background);
    // Drawn as an inactive pane, because its selected rows have one plain fill that can be
    // compared without regard to the gradient.
    test::Pixels p = Body(view, false);
    EXPECT_TRUE(test::NearRgb(p.At(22, 2 * kPaneBodyRow + kPaneBodyRow - 4), inactive, 3));
    EXPECT_TRUE(test::NearRgb(p.At(22, kPaneBodyRow - 4), Background(), 2));
    // With the set gone, the four rows can be selected through the select-all flag alone.
    view.selected_set = nullptr;
    view.select_all = true;
    p = Body(view, false);
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(test::NearRgb(p.At(22, row * kPaneBodyRow + kPaneBodyRow - 4), inactive, 3)) << row;
}

TEST_F(PaneBodyTest, ColourLabelsTintTheRowAndMarkItsLeftEdge) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(3));
    // One byte for each entry of the listing, in its order, with 0 for a row without a label. The
    // unlabelled middle row shows that neighbouring labels do not spill over.
    view.colour_labels = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 0, 3});
    renderer_.listZebraRows = false;
    const test::Pixels p = Body(view);
    D2D1_COLOR_F first{};
    D2D1_COLOR_F third{};
    ASSERT_TRUE(ColourLabelColour(1, false, &first));
    ASSERT_TRUE(ColourLabelColour(3, false, &third));
    // The bar from 8.5 to 11 DIP, the tint over the plate from 12.
    EXPECT_TRUE(test::NearRgb(p.At(9, kPaneBodyRow / 2), ToRgb(first), 3)) << std::hex << p.At(9, kPaneBodyRow / 2);
    EXPECT_TRUE(test::NearRgb(p.At(14, kPaneBodyRow / 2), Over(WithAlpha(first, 0.08f), theme_.background), 2));
    EXPECT_TRUE(test::NearRgb(p.At(9, kPaneBodyRow + kPaneBodyRow / 2), Background(), 2)) << "a row without a label";
    EXPECT_TRUE(test::NearRgb(p.At(9, 2 * kPaneBodyRow + kPaneBodyRow / 2), ToRgb(third), 3));
}

TEST_F(PaneBodyTest, TheFocusRingAndTheFirstItemCue) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(4));
    view.focus_ring_row = 2;
    view.caret_pending = true;
    renderer_.listZebraRows = false;
    test::Pixels p = Body(view, true);
    // Both outline the plate from x 12; the ring is 2 DIP wide in the accent.
    EXPECT_LE(BestMatch(p, 11, 2 * kPaneBodyRow + 12, 14, 2 * kPaneBodyRow + 22, ToRgb(kTestAccent)), 12) << "the focus ring";
    EXPECT_GT(PaneBodyInkIn(p, Background(), 11, 12, 14, 22, 20).count, 0) << "the first item's cue";
    p = Body(view, false);
    // The margin drops from 20 to 4 for the negative checks, so that even a faint outline would be
    // found.
    EXPECT_EQ(PaneBodyInkIn(p, Background(), 11, 12, 14, 22, 4).count, 0) << "no cue in an inactive pane";
    view.caret_pending = false;
    p = Body(view, true);
    EXPECT_EQ(PaneBodyInkIn(p, Background(), 11, 12, 14, 22, 4).count, 0) << "no cue once the pane has a caret";
}

// ---- Cells ----------------------------------------------------------------------------------------

TEST_F(PaneBodyTest, ASizeShowsItsNumberBeforeTheLast28DipAndItsUnitDimmerInThem) {
    PaneView view = PaneBodyFolder({PaneBodyFile(L"report.xlsx", 12897485)});
    // 12897485 / 1048576 is 12.3. The text needs a number and a unit separated by a space for the
    // split that is tested below.
    ASSERT_EQ(view.RowPresentation(0).size_text, L"12.3 MB");
    float x = 0;
    float width = 0;
    ASSERT_TRUE(Cell(view, DetailsColumnKind::kSize, &x, &width));
    // A cell of more than 1.8 * 28 = 50.4 DIP has its unit split off; the next test covers a
    // narrower one.
    ASSERT_GT(width, 1.8f * 28.0f);
    const int right = static_cast<int>(std::lround(x + width));
    const test::Pixels p = Body(view);
    // The boxes meet at 26 DIP before the edge, in the middle of the gap between the number, which
    // ends at 28, and the unit, which starts at 24. Neither part can put ink into the other's box
    // unless it is out of place.
    const PaneBodyInk number = PaneBodyInkIn(p, Background(), static_cast<int>(x), 1, right - 26, kPaneBodyRow - 1);
    // This box reaches 8 DIP past the cell, so a unit that ran over the edge would show up in
    // `unit.right`.
    const PaneBodyInk unit = PaneBodyInkIn(p, Background(), right - 26, 1, right + 8, kPaneBodyRow - 1);
    ASSERT_GT(number.count, 0);
    ASSERT_GT(unit.count, 0);
    EXPECT_LE(number.right, right - 28) << "the number ends 28 DIP before the cell's edge";
    // The last digit's glyph may have a little blank space at its right side, hence the 3 pixels.
    EXPECT_GE(number.right, right - 28 - 3);
    EXPECT_GE(unit.left, right - 24) << "the unit in the last 24 DIP";
    EXPECT_LE(unit.right, right);
    EXPECT_GT(unit.darkest, number.darkest + 15) << "the unit is dimmer";
}

TEST_F(PaneBodyTest, ANarrowSizeCellShowsTheWholeTextRightAligned) {
    PaneView view = PaneBodyFolder({PaneBodyFile(L"report.xlsx", 1000)});
    ASSERT_EQ(view.RowPresentation(0).size_text, L"1000 B");
    // A saved Size width of 60 DIP leaves a cell of 44 DIP, below 1.8 x 28.
    view.column_layout.fractions = {0, 0, 60, 0, 0};
    float x = 0;
    float width = 0;
    ASSERT_TRUE(Cell(view, DetailsColumnKind::kSize, &x, &width));
    ASSERT_NEAR(width, 44.0f, 0.01f);
    const int right = static_cast<int>(std::lround(x + width));
    const test::Pixels p = Body(view);
    const PaneBodyInk ink = PaneBodyInkIn(p, Background(), static_cast<int>(x) - 4, 1, right + 8, kPaneBodyRow - 1);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, static_cast<int>(x));
    EXPECT_LE(ink.right, right);
    EXPECT_GE(ink.right, right - 4) << "right-aligned in the whole cell";
    const PaneBodyInk end = PaneBodyInkIn(p, Background(), right - 10, 1, right + 1, kPaneBodyRow - 1);
    const PaneBodyInk start = PaneBodyInkIn(p, Background(), static_cast<int>(x) - 4, 1, right - 10, kPaneBodyRow - 1);
    ASSERT_GT(end.count, 0);
    ASSERT_GT(start.count, 0);
    // Both halves must reach about the same darkness. The split test asks for a difference of more
    // than 15, so the two tests cannot both accept the same drawing.
    EXPECT_LT(std::abs(end.darkest - start.darkest), 15) << "one colour: no unit split off";
}

TEST_F(PaneBodyTest, TheXlsxTypeLabelStandsOnItsPillInTheKindColour) {
    // The measured natural widths leave no room for Type beside Name and the date at this body
    // width: without the date column it stays.
    renderer_.detailsColumns = 24;
    PaneView view = PaneBodyFolder({PaneBodyFile(L"report.xlsx", 1000)});
    float x = 0;
    float width = 0;
    ASSERT_TRUE(Cell(view, DetailsColumnKind::kType, &x, &width));
    const float labelWidth = renderer_.TypeChipWidth(L"XLSX");
    // The pill needs a label narrower than 60 % of the cell. Asserting it first makes a changed
    // column width fail here and not in the colour checks below.
    ASSERT_GT(width * 0.6f, labelWidth);
    const D2D1_COLOR_F kind{0x16 / 255.0f, 0xA3 / 255.0f, 0x4A / 255.0f, 1.0f};
    // Ties the float colour above to the table the renderer's colours come from: 0x16, 0xA3 and
    // 0x4A are the same three channels.
    ASSERT_EQ(KindColorForExtension(L"XLSX"), 0x16A34Au);
    const test::Pixels p = Body(view);
    const int left = static_cast<int>(x);
    // The label's width includes 6 DIP that lie beyond the pill, so they come off again to find
    // the pill's right edge.
    const int pillRight = static_cast<int>(x + labelWidth - 6.0f);
    // 17 DIP high, centred on the row: from y 9 to 26.
    EXPECT_TRUE(test::NearRgb(p.At(left + 2, kPaneBodyRow / 2), Over(WithAlpha(kind, 0.09f), theme_.background), 3))
        << std::hex << p.At(left + 2, kPaneBodyRow / 2);
    // Past the rounded corner (radius 4), the row under the 1-pixel outline is filled.
    const int pastCorner = static_cast<int>(std::ceil(x)) + 5;
    EXPECT_TRUE(test::NearRgb(p.At(pastCorner, 10), Over(WithAlpha(kind, 0.09f), theme_.background), 3))
        << std::hex << p.At(pastCorner, 10);
    EXPECT_TRUE(test::NearRgb(p.At(left + 2, 5), Background(), 2)) << "above the pill";
    // The strokes are thin and antialiased, so few pixels reach the full text colour. The closest
    // one may be 40 off, while the box stays 3 DIP inside the pill's ends.
    EXPECT_LE(BestMatch(p, left + 3, 10, pillRight - 3, 25, ToRgb(D2D1_COLOR_F{0.7f * kind.r, 0.7f * kind.g, 0.7f * kind.b, 1})),
              40)
        << "the label in 70 % of the kind colour";
    EXPECT_TRUE(test::NearRgb(p.At(pillRight + 2, kPaneBodyRow / 2), Background(), 2)) << "the pill's end";
}

TEST_F(PaneBodyTest, NoPillWhenTheLabelTakesMostOfTheColumnOrInHighContrast) {
    // The measured natural widths leave no room for Type beside Name and the date at this body
    // width: without the date column it stays.
    renderer_.detailsColumns = 24;
    PaneView view = PaneBodyFolder({PaneBodyFile(L"report.xlsx", 1000)});
    float x = 0;
    float width = 0;
    ASSERT_TRUE(Cell(view, DetailsColumnKind::kType, &x, &width));
    // Left of the label's text inside the pill, and above any text.
    const int py = 10;
    test::Pixels p = Body(view);
    EXPECT_FALSE(test::NearRgb(p.At(static_cast<int>(x) + 2, kPaneBodyRow / 2), Background(), 2)) << "a pill in a wide column";

    // The second saved width belongs to Type. 60 DIP leave a cell of 44, and 60 % of that is 26.4,
    // which the XLSX label exceeds.
    view.column_layout.fractions = {0, 60, 0, 0, 0};
    ASSERT_TRUE(Cell(view, DetailsColumnKind::kType, &x, &width));
    ASSERT_LE(width * 0.6f, renderer_.TypeChipWidth(L"XLSX"));
    p = Body(view);
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(x) + 2, py), Background(), 2)) << "no pill in a narrow column";

    // Back to the wide column, where a pill was drawn above, so that high contrast is the one
    // reason left for it to be missing.
    view.column_layout.fractions = {};
    ASSERT_TRUE(Cell(view, DetailsColumnKind::kType, &x, &width));
    theme_ = BuildHighContrastTheme();
    renderer_.highContrast = true;
    p = Body(view);
    renderer_.highContrast = false;
    EXPECT_TRUE(test::NearRgb(p.At(static_cast<int>(x) + 2, py), Background(), 2)) << "no pill in high contrast";
}

// ---- Names ----------------------------------------------------------------------------------------

TEST_F(PaneBodyTest, ACutRowIsDimmedByItsPathNotByItsName) {
    // Name and size are the same in both rows, so a difference in darkness can come from the path
    // alone.
    std::vector<fs::DirEntry> entries = {PaneBodyFile(L"a.txt", 10), PaneBodyFile(L"a.txt", 10)};
    entries[0].path = L"C:\\X\\a.txt";
    entries[1].path = L"C:\\Y\\a.txt";
    PaneView view = PaneBodyFolder(std::move(entries));
    view.address = L"quorl:search:a.txt";
    view.is_real_folder = false;
    view.is_search_like = true;
    view.is_search = true;
    view.cut_paths = {fs::ToExtendedPath(L"C:\\X\\a.txt")};
    renderer_.listZebraRows = false;
    const D2D1_RECT_F body = BodyRect();
    // The layout is built from the same mode, body and row height as the drawn frame, so its name
    // rectangles tell where the two names were painted.
    const ItemLayout layout = BuildItemLayout(view.view_mode, body, 2, 0, 0, 1.0f, renderer_.PaneRowHeight(view, body),
                                              nullptr);
    const test::Pixels p = Body(view);
    // The box starts 2 DIP under the row's top and ends at 16, with a margin of 30 so that dimmed
    // ink still counts as ink.
    const auto nameInk = [&](int i) {
        const D2D1_RECT_F name = layout.NameRect(i);
        const D2D1_RECT_F item = layout.ItemRect(i);
        // The first line of the row only: the folder below it is drawn undimmed.
        return PaneBodyInkIn(p, Background(), static_cast<int>(name.left), static_cast<int>(item.top) + 2,
                     static_cast<int>(name.left) + 60, static_cast<int>(item.top) + 16, 30);
    };
    const PaneBodyInk cut = nameInk(0);
    const PaneBodyInk kept = nameInk(1);
    ASSERT_GT(cut.count, 0);
    ASSERT_GT(kept.count, 0);
    // Dimmed text is lighter, so its darkest pixel has the higher brightness value.
    EXPECT_GT(cut.darkest, kept.darkest + 30) << "only the row whose path was cut is dimmed";
}

TEST_F(PaneBodyTest, TheHoveredRowReportsWhetherItsNameWasCut) {
    PaneView view = PaneBodyFolder({PaneBodyFile(L"short.txt"), PaneBodyFile(std::wstring(120, L'w') + L".txt")});
    view.hover_row = 0;
    Body(view);
    EXPECT_EQ(renderer_.drawnHoverNames[0].row, 0);
    EXPECT_FALSE(renderer_.drawnHoverNames[0].cut);
    view.hover_row = 1;
    Body(view);
    EXPECT_EQ(renderer_.drawnHoverNames[0].row, 1);
    EXPECT_TRUE(renderer_.drawnHoverNames[0].cut) << "a name too long for its column";
    // With no row hovered the record's row becomes -1, while `cut` keeps the value from the frame
    // before. A reader must check the row before trusting the flag.
    view.hover_row = -1;
    Body(view);
    EXPECT_EQ(renderer_.drawnHoverNames[0].row, -1);
    EXPECT_TRUE(renderer_.drawnHoverNames[0].cut);
    // A pane from the ninth on keeps no record.
    view.hover_row = 0;
    // The marker 7 is no row of this view. If slot 8 wrote into the first record, it would be
    // replaced by 0.
    renderer_.drawnHoverNames[0] = {7, false};
    Body(view, true, 0, -1, 8);
    EXPECT_EQ(renderer_.drawnHoverNames[0].row, 7);
}

// ---- Group headers --------------------------------------------------------------------------------

TEST_F(PaneBodyTest, GroupHeadersLabelTheirGroupsInTheAccent) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(4));
    view.group_mode = 2;
    ListGroup today;
    today.first_row = 0;
    today.row_count = 2;
    today.group_index = 1;
    today.header_text = L"Today";
    // A copy, so the second group keeps the count of 2; the groups cover rows 0 to 1 and 2 to 3
    // and leave no row out.
    ListGroup earlier = today;
    earlier.first_row = 2;
    earlier.group_index = 3;
    earlier.header_text = L"Earlier this week";
    view.list_groups = std::make_shared<const std::vector<ListGroup>>(std::vector<ListGroup>{today, earlier});
    // Without group bands the view would be drawn as plain rows, and the header positions below
    // would be wrong.
    ASSERT_NE(PaneViewGroupBands(view), nullptr);
    renderer_.listZebraRows = false;
    const test::Pixels p = Body(view);
    // Each header is 34 DIP over its rows; its label starts 26 DIP into the rows' area.
    const int headerTop[2] = {0, 34 + 2 * kPaneBodyRow};
    for (const int top : headerTop) {
        EXPECT_LE(BestMatch(p, kGutter + 26, top, kGutter + 160, top + 34, ToRgb(kTestAccent)), 40) << top;
        EXPECT_GT(PaneBodyInkIn(p, Background(), kGutter + 26, top, kGutter + 160, top + 34).count, 0) << top;
    }
    // The counterpart to the check above: a header's ink comes within 40 of the accent, and the
    // rows must stay more than 60 away, so names cannot pass for headers.
    EXPECT_GT(BestMatch(p, kGutter + 26, 34, kGutter + 160, 34 + 2 * kPaneBodyRow, ToRgb(kTestAccent)), 60)
        << "the rows carry no accent ink";
}

// ---- What lies over the rows --------------------------------------------------------------------

TEST_F(PaneBodyTest, APaneWithoutRowsDrawsNothing) {
    // The band and the hovered row are both set although there are no rows, so a draw that skipped
    // the test for an empty list would leave pixels behind.
    PaneView view = PaneBodyFolder({});
    view.marquee_visible = true;
    view.marquee_rect = D2D1_RECT_F{20, 20, 200, 200};
    view.hover_row = 0;
    for (const ViewMode mode : {ViewMode::kDetails, ViewMode::kList}) {
        view.view_mode = mode;
        const test::Pixels p = Body(view);
        EXPECT_EQ(p.Count([&](uint32_t pixel) { return test::Rgb(pixel) != Background(); }), 0);
    }
}

// Pixels that differ between two pictures right of x.
int DifferingRight(const test::Pixels& a, const test::Pixels& b, int x) {
    // The pixels must be identical to count as equal, with no tolerance. If the pictures differ in
    // size, just the area they share is compared.
    int count = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y) {
        for (int column = x; column < std::min(a.width, b.width); ++column) count += a.At(column, y) != b.At(column, y);
    }
    return count;
}

// Details rows draw their icon left of this x.
constexpr int kIconColumnEnd = 48;

TEST_F(PaneBodyTest, ARubberBandOfNoWidthOrHeightDrawsNothing) {
    renderer_.listZebraRows = false;
    PaneView view = PaneBodyFolder(PaneBodyFiles(3));
    const test::Pixels plain = Body(view);
    view.marquee_visible = true;
    // No width, no height, and a band whose right and bottom lie before its left and top. The last
    // one must not be turned round and drawn.
    for (const D2D1_RECT_F band : {D2D1_RECT_F{100, 50, 100, 150}, D2D1_RECT_F{100, 50, 300, 50},
                                   D2D1_RECT_F{300, 150, 100, 50}}) {
        view.marquee_rect = band;
        const test::Pixels p = Body(view);
        // Right of the icons, which the shell icon cache may deliver between two frames.
        EXPECT_EQ(DifferingRight(p, plain, kIconColumnEnd), 0) << band.left << "," << band.top << "," << band.right << "," << band.bottom;
    }
    view.marquee_rect = D2D1_RECT_F{100, 50, 300, 150};
    const test::Pixels drawn = Body(view);

    // Three rows end at y 102, so this point lies below them and the fill is seen over the bare
    // background.
    EXPECT_TRUE(test::NearRgb(drawn.At(200, 120), Over(WithAlpha(kTestAccent, 0.16f), theme_.background), 3))
        << "a band with room is filled";
    // The frame draws aliased: the outline's pixels lie on one side of the band's edge.
    EXPECT_LE(BestMatch(drawn, 98, 100, 102, 110, ToRgb(kTestAccent)), 10) << "and outlined";
    EXPECT_TRUE(test::NearRgb(drawn.At(96, 104), Background(), 1)) << "nothing outside it";
}

TEST_F(PaneBodyTest, TheHoverHighlightSlidesOnlyBetweenConsecutiveFrames) {
    renderer_.animationsQuery = &AnimationsOn;
    renderer_.listZebraRows = false;
    PaneView view = PaneBodyFolder(PaneBodyFiles(8));
    const uint32_t hover = Over(theme_.hoverFill, theme_.background);
    const int x = kGutter + 5;
    const int row4 = 4 * kPaneBodyRow + kPaneBodyRow / 2;
    // 20 ms into a 100 ms slide from row 0 to row 4 the highlight is 48.8 % of the way: from y 67.
    const int between = 84;

    view.hover_row = 0;
    renderer_.frameTimeMs = 1000;
    test::Pixels p = Body(view);
    // The first frame has no earlier highlight to slide from, so it stands at its row straight
    // away.
    EXPECT_TRUE(test::NearRgb(p.At(x, kPaneBodyRow / 2), hover, 1));

    view.hover_row = 4;
    // The slide's time counts from this frame, the first to see row 4, and not from the last one
    // at row 0.
    renderer_.frameTimeMs = 1010;
    p = Body(view);
    EXPECT_TRUE(test::NearRgb(p.At(x, kPaneBodyRow / 2), hover, 1)) << "the slide sets out from row 0";
    // 20 of 100 ms give 1 - 0.8 * 0.8 * 0.8 = 0.488 of the 136 DIP between the rows, about 66,
    // plus the plate's inset of 1. The highlight then covers about y 67 to 99, which holds the
    // sample at 84 and leaves out row 4's middle at 153.
    renderer_.frameTimeMs = 1030;
    p = Body(view);
    EXPECT_TRUE(test::NearRgb(p.At(x, between), hover, 1)) << "between the rows";
    EXPECT_TRUE(test::NearRgb(p.At(x, row4), Background(), 1)) << "still on its way";

    // A frame without a hovered row, then row 4 again: drawn there at once.
    view.hover_row = -1;
    // This single frame breaks the chain. The margin of 0 in the check finds even the weakest
    // trace of a highlight, in a strip that ends before the icons.
    renderer_.frameTimeMs = 1040;
    p = Body(view);
    EXPECT_EQ(PaneBodyInkIn(p, Background(), 0, 0, 14, kPaneBodyHeight, 0).count, 0) << "nothing hovered";
    view.hover_row = 4;
    // Just 10 ms later a slide would still be on its way, so the full highlight at row 4 shows
    // that none was started.
    renderer_.frameTimeMs = 1050;
    p = Body(view);
    EXPECT_TRUE(test::NearRgb(p.At(x, row4), hover, 1)) << "at the row at once";
    EXPECT_TRUE(test::NearRgb(p.At(x, between), Background(), 1)) << "not sliding";
}

TEST_F(PaneBodyTest, APaneFromTheNinthOnHasNoHoverHighlight) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(3));
    view.hover_row = 1;
    // Row 1 is odd, and its stripe would hide whether the row is free of a highlight.
    renderer_.listZebraRows = false;
    const test::Pixels p = Body(view, true, 0, -1, 8);
    EXPECT_TRUE(test::NearRgb(p.At(kGutter + 5, kPaneBodyRow + kPaneBodyRow / 2), Background(), 1));
}


TEST_F(PaneBodyTest, AHoveredWideHeaderOffersSelectGroupInsteadOfItsSize) {
    PaneView view = PaneBodyFolder(PaneBodyFiles(2));
    view.group_mode = 2;
    ListGroup today;
    today.row_count = 2;
    today.group_index = 1;
    today.header_text = L"Today";
    // Gives the header a size text at its right end, the ink the first frame looks for in the
    // place the button takes when hovered.
    today.total_bytes = 5 * 1024 * 1024;
    view.list_groups = std::make_shared<const std::vector<ListGroup>>(std::vector<ListGroup>{today});
    renderer_.listZebraRows = false;
    // The header spans the rows' area, x 8 to 618; the button 94 to 10 DIP before its right end.
    const int buttonX = 618 - 52;
    // The button is filled over the hover fill of the header.
    const D2D1_COLOR_F& bg = theme_.background;
    const D2D1_COLOR_F& h = theme_.hoverFill;
    // Two layers lie under the label, so the lower blend is kept as an opaque float colour that
    // `Over` can take as its `under`; a packed pixel could not be passed on.
    const D2D1_COLOR_F hovered{h.r * h.a + bg.r * (1 - h.a), h.g * h.a + bg.g * (1 - h.a), h.b * h.a + bg.b * (1 - h.a),
                               1.0f};
    const uint32_t button = Over(WithAlpha(kTestAccent, 0.1f), hovered);
    // The hovered element counts for the pane in this slot. It stays 0 to the end, so the last
    // frame, drawn in slot 1, gets the same element and index but must ignore them.
    renderer_.hoveredPaneSlot = 0;
    test::Pixels p = Body(view, true, 0, -1);
    EXPECT_GT(PaneBodyInkIn(p, Background(), 618 - 90, 0, 618 - 8, 34).count, 0) << "the group's size at the right";
    EXPECT_FALSE(test::NearRgb(p.At(buttonX, 8), button, 2)) << "no button while not hovered";

    p = Body(view, true, static_cast<int>(ElementId::GroupHeader), 0);
    // x 526 is 2 DIP inside the button's left end and y 8 is near its top, clear of the label's
    // text.
    EXPECT_TRUE(test::NearRgb(p.At(618 - 92, 8), button, 2)) << "the button's fill";
    EXPECT_LE(BestMatch(p, 618 - 94, 5, 618 - 10, 29, ToRgb(kTestAccent)), 60) << "its label in the accent";

    p = Body(view, true, static_cast<int>(ElementId::GroupHeader), 0, 1);
    EXPECT_FALSE(test::NearRgb(p.At(618 - 92, 8), button, 2)) << "the mouse is over another pane";
}

TEST_F(PaneBodyTest, AWrappedNameIsCentredOnItsLinesAndShortenedToThem) {
    const D2D1_RECT_F box{100, 40, 200, 120};
    // Both flags start as true, the opposite of what the first call should report, so a call that
    // left them alone would fail.
    bool shortened = true;
    float height = 0;
    bool result = true;
    test::Pixels p = Paint(theme_, theme_.background, [&] {
        result = renderer_.DrawWrappedName(L"Project notes 2024.txt", box, theme_.text, theme_, {}, 2, &shortened,
                                           &height);
    });
    EXPECT_FALSE(result);
    EXPECT_FALSE(shortened);
    const PaneBodyInk ink = PaneBodyInkIn(p, Background(), 90, 30, 210, 130);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 100);
    EXPECT_LE(ink.right, 200);
    // The free space left and right of the ink may differ by 4 pixels, since glyphs do not fill
    // their advance widths evenly.
    EXPECT_LE(std::abs((ink.left - 100) - (200 - ink.right)), 4) << "centred";
    // Two lines: ink in the first line's band and in the second's, none below.
    const float line = height / 2.0f;
    EXPECT_GT(height, 20.0f);
    EXPECT_LT(height, 45.0f);
    EXPECT_GT(PaneBodyInkIn(p, Background(), 100, 40, 200, static_cast<int>(40 + line)).count, 0);
    EXPECT_GT(PaneBodyInkIn(p, Background(), 100, static_cast<int>(40 + line), 200, static_cast<int>(40 + height) + 2).count, 0);
    EXPECT_EQ(PaneBodyInkIn(p, Background(), 90, static_cast<int>(40 + height) + 3, 210, 130).count, 0);

    p = Paint(theme_, theme_.background, [&] {
        // The same box with room for one line. The name is much wider than 100 DIP, so it has to
        // be shortened, and the return value reports that just as the flag does.
        result = renderer_.DrawWrappedName(L"A name far too long to be shown whole on a single line.txt", box,
                                           theme_.text, theme_, {}, 1, &shortened, &height);
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(shortened);
    EXPECT_LT(height, 25.0f) << "the shortened text's one line";
    // A second line would put ink below y 62; none may appear there although the box goes on to
    // 120.
    EXPECT_EQ(PaneBodyInkIn(p, Background(), 90, 40 + 22, 210, 130).count, 0);
}

}  // namespace
}  // namespace quorl::ui
